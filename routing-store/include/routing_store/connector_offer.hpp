#pragma once

#include <cstdint>
#include <string>

namespace routing_store {

// One kind of plug a charger offers: the plug kind ("ccs", "type2",
// "type2_cable", ...), how many such connectors there are and their power.
struct ConnectorOffer {
  std::string plug;
  std::uint32_t count = 0;
  float power_kw = 0.0F;

  friend bool operator==(const ConnectorOffer&, const ConnectorOffer&) = default;
};

}  // namespace routing_store
