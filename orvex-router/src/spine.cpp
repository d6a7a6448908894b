/*
 * Builds a SpineRoutingContext from files. It opens the mapped global graph, opens the spine
 * overlay against that graph and, when a path is given, loads charger records. Loop-removal
 * settings come from the environment. Each failing step returns its error with the file path added
 * as context. load is load_with_chargers without a charger file.
 */
#include "orvex_router/spine.hpp"

#include "common/logging.hpp"
#include "routing_store/charger_overlay_reader.hpp"

namespace orvex_router {

common::Result<SpineRoutingContext> SpineRoutingContext::load(const std::filesystem::path& graph_path,
                                                              const std::filesystem::path& overlay_path) {
  return load_with_chargers(graph_path, overlay_path, std::nullopt);
}

common::Result<SpineRoutingContext> SpineRoutingContext::load_with_chargers(
    const std::filesystem::path& graph_path, const std::filesystem::path& overlay_path,
    const std::optional<std::filesystem::path>& charger_path) {
  const auto log = common::logging::logger("orvex_router::spine");
  auto graph = tarnvel_routing::MappedGraph::open(graph_path);
  if (!graph.ok()) {
    return std::move(graph).error().with_context("open global graph " + graph_path.string());
  }
  // The overlay is opened against the graph, so this step must follow the graph open.
  auto overlay = spine_overlay::SpineOverlay::open(overlay_path, *graph);
  if (!overlay.ok()) {
    return std::move(overlay).error().with_context("open spine overlay " + overlay_path.string());
  }
  std::vector<routing_store::ChargerRecord> chargers;
  if (charger_path) {
    auto records = routing_store::load_charger_overlay_records(*charger_path);
    if (!records.ok()) {
      return std::move(records).error().with_context("load charger overlay " + charger_path->string());
    }
    chargers = routing_store::to_charger_records(std::move(records).value());
    log->info("Loaded {} charger records", chargers.size());
  } else {
    // Without a charger file the context holds no chargers, and TripPlanner::plan_route_v2 then
    // uses plan_without_chargers.
    log->info("No charger overlay file specified; charge stop planning disabled");
  }
  return SpineRoutingContext(std::move(graph).value(), std::move(overlay).value(), std::move(chargers),
                             spine_overlay::loop_removal_from_environment());
}

}  // namespace orvex_router
