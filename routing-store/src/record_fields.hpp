#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "json_scalar.hpp"
#include "routing_store/charger_overlay_record.hpp"
#include "routing_store/connector_offer.hpp"

namespace routing_store {

// One key of a charger or offer object: whether it must be present, the
// JSON it takes (for error texts) and how a scalar value is stored.
template <typename Record>
struct FieldSpec {
  std::string_view key;
  bool required = false;
  std::string_view expected;
  bool (*store)(Record& record, const JsonScalar& value) = nullptr;  // false: the value does not fit
};

// The key of a charger object whose value is the array of offer objects.
inline constexpr std::string_view kConnectorOffersKey = "connector_offers";

// The keys of a charger object and of an offer object, in record order.
std::span<const FieldSpec<ChargerOverlayRecord>> charger_fields();
std::span<const FieldSpec<ConnectorOffer>> offer_fields();

// The spec of `key`, or null for a key the format does not know.
template <typename Record>
const FieldSpec<Record>* find_field(std::span<const FieldSpec<Record>> fields, std::string_view key) {
  const auto found = std::ranges::find(fields, key, &FieldSpec<Record>::key);
  return found == fields.end() ? nullptr : &*found;
}

using KeySet = std::set<std::string, std::less<>>;

// The first required key, in record order, that `seen` lacks.
template <typename Record>
std::optional<std::string_view> first_missing_key(std::span<const FieldSpec<Record>> fields,
                                                  const KeySet& seen) {
  for (const FieldSpec<Record>& field : fields) {
    if (field.required && !seen.contains(field.key)) {
      return field.key;
    }
  }
  return std::nullopt;
}

}  // namespace routing_store
