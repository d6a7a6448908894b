#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/result.hpp"
#include "routing_store/charger_record.hpp"
#include "spine_overlay/leg_cache.hpp"
#include "spine_overlay/loop_removal.hpp"
#include "spine_overlay/overlay.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace orvex_router {

// Everything the planners route over: the global road graph, the spine
// overlay built for it, and the charger records. Loaded once at start and
// shared read-only.
class SpineRoutingContext {
 public:
  // Opens the graph and the overlay; without a charger file the context
  // has no chargers and charging stops are not planned. The loop-removal
  // switch is read from the environment here, once.
  static common::Result<SpineRoutingContext> load(const std::filesystem::path& graph_path,
                                                  const std::filesystem::path& overlay_path);
  static common::Result<SpineRoutingContext> load_with_chargers(
      const std::filesystem::path& graph_path, const std::filesystem::path& overlay_path,
      const std::optional<std::filesystem::path>& charger_path);

  SpineRoutingContext(tarnvel_routing::MappedGraph graph, spine_overlay::SpineOverlay overlay,
                      std::vector<routing_store::ChargerRecord> chargers,
                      spine_overlay::LoopRemoval loop_removal = spine_overlay::LoopRemoval::enabled)
      : graph_(std::move(graph)),
        overlay_(std::move(overlay)),
        chargers_(std::move(chargers)),
        loop_removal_(loop_removal),
        leg_cache_(std::make_unique<spine_overlay::LegCache>()) {}

  const tarnvel_routing::MappedGraph& graph() const noexcept { return graph_; }
  const spine_overlay::SpineOverlay& overlay() const noexcept { return overlay_; }
  const std::vector<routing_store::ChargerRecord>& chargers() const noexcept { return chargers_; }
  // Whether spine routes have their loops removed: the switch
  // ORVEX_DISABLE_LOOP_REMOVAL as it was when the context was loaded.
  spine_overlay::LoopRemoval loop_removal() const noexcept { return loop_removal_; }
  // The legs over the overlay searched so far, shared by every plan over
  // this context (thread-safe, bounded in memory).
  spine_overlay::LegCache& leg_cache() const noexcept { return *leg_cache_; }

 private:
  tarnvel_routing::MappedGraph graph_;
  spine_overlay::SpineOverlay overlay_;
  std::vector<routing_store::ChargerRecord> chargers_;
  spine_overlay::LoopRemoval loop_removal_;
  std::unique_ptr<spine_overlay::LegCache> leg_cache_;
};

}  // namespace orvex_router
