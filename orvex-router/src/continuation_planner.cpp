#include "orvex_router/continuation_planner.hpp"

#include "continuation_response.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "common/haversine.hpp"
#include "common/logging.hpp"
#include "orvex_router/charge_pin.hpp"
#include "orvex_router/charger_projection.hpp"
#include "orvex_router/multi_leg_route.hpp"
#include "orvex_router/next_stop.hpp"
#include "orvex_router/plug_rules.hpp"
#include "orvex_router/route_positions.hpp"
#include "orvex_router/sim_edges.hpp"
#include "orvex_router/soc_forecast.hpp"
#include "orvex_router/unicode_space.hpp"
#include "spine_overlay/path_join.hpp"
#include "spine_overlay/route.hpp"

namespace orvex_router {
namespace {

using routing_store::ChargerRecord;
using tarnvel_routing::MappedGraph;
using Clock = std::chrono::steady_clock;

const std::shared_ptr<spdlog::logger>& planner_log() {
  static const std::shared_ptr<spdlog::logger> logger = common::logging::logger("orvex_router::grpc_service");
  return logger;
}

// Adds the time until its end to one stage of the timings, when there are any.
class StageTimer {
 public:
  StageTimer(ContinuationTimings* timings, std::chrono::nanoseconds ContinuationTimings::*stage)
      : total_(timings != nullptr ? &(timings->*stage) : nullptr),
        begin_(total_ != nullptr ? Clock::now() : Clock::time_point{}) {}
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;
  ~StageTimer() {
    if (total_ != nullptr) {
      *total_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin_);
    }
  }

 private:
  std::chrono::nanoseconds* total_;
  Clock::time_point begin_;
};

std::string hint_text(const std::optional<std::uint32_t>& hint) {
  return hint ? fmt::format("Some({})", *hint) : std::string("None");
}

LegEndpoint endpoint_of(const TripWaypoint& waypoint) {
  return LegEndpoint{waypoint.latitude, waypoint.longitude, std::nullopt};
}

GeoPoint node_point(const MappedGraph& graph, std::uint32_t node) {
  const tarnvel_routing::NodePosition position = graph.node_lat_lon(node);
  return {static_cast<double>(position.lat), static_cast<double>(position.lon)};
}

double total_energy_wh(std::span<const SimEdge> edges) {
  double energy = 0.0;
  for (const SimEdge& edge : edges) {
    energy += edge.energy_wh;
  }
  return energy;
}

// The rest of the trip from the current point, as routed in one iteration.
struct Remainder {
  MultiLegRoute route;
  std::vector<SimEdge> edges;
  // Where each leg ends, from the current point: entry k for the k-th
  // remaining waypoint, the last for the destination.
  std::vector<double> leg_end_m;
};

// A station a charge-here pin asks for, and that pin.
struct RequestedStation {
  RouteStation station;
  std::size_t waypoint = 0;  // index into the request's waypoints
};

// One planning call: the working state of the iterations.
class ContinuationPlanner {
 public:
  ContinuationPlanner(const SpineRoutingContext& context, const PreparedTrip& trip,
                      const TripRequest& request, double spine_min_trip_km, ContinuationTimings* timings)
      : context_(context),
        graph_(context.graph()),
        trip_(trip),
        request_(request),
        spine_min_trip_km_(spine_min_trip_km),
        timings_(timings),
        vehicle_max_kw_(trip.max_charge_power_kw ? std::optional<double>(*trip.max_charge_power_kw)
                                                 : std::nullopt),
        current_{request.current_position->latitude, request.current_position->longitude, std::nullopt},
        soc_percent_(trip.initial_soc_percent),
        remaining_(request.waypoints.size()) {
    std::iota(remaining_.begin(), remaining_.end(), std::size_t{0});
  }

  common::Result<TripPlan> run() {
    for (int iteration = 1;; ++iteration) {
      if (timings_ != nullptr) {
        timings_->iterations = iteration;
      }
      auto step = iterate(iteration);
      if (!step.ok()) {
        return std::move(step).error();
      }
      if (*step == Step::finished) {
        break;
      }
      if (iteration == kMaxContinuationIterations) {
        warnings_.push_back(
            fmt::format("Charging stop limit of {} reached before the destination: the route ends at '{}'",
                        kMaxContinuationIterations, stops_.back().name));
        break;
      }
    }
    return finish();
  }

 private:
  enum class Step { go_on, finished };

  ChargePlanParams params() const {
    return {.capacity_kwh = trip_.capacity_kwh,
            .initial_soc_percent = trip_.initial_soc_percent,
            .reserve_percent = trip_.reserve_percent,
            .target_percent = trip_.target_percent};
  }

  const TripWaypoint& waypoint(std::size_t index) const { return request_.waypoints[index]; }

  common::Result<Step> iterate(int iteration) {
    const TripWaypoint& destination = *request_.destination;
    planner_log()->info(
        "Continuation iter {}: routing from ({:.4f},{:.4f})[node={}] \u2192 ({:.4f},{:.4f}) "
        "through {} waypoints, current_soc={:.1f}%",
        iteration, current_.lat, current_.lon, hint_text(current_.node_hint), destination.latitude,
        destination.longitude, remaining_.size(), soc_percent_);
    auto routed = route_remainder();
    if (!routed.ok()) {
      return std::move(routed).error();
    }
    Remainder remainder = std::move(routed).value();
    {
      const StageTimer timer(timings_, &ContinuationTimings::forecast);
      remainder.edges = build_sim_edges(graph_, remainder.route.path, trip_.forecast_profile);
      remainder.leg_end_m = leg_end_positions(remainder.route, remainder.edges);
    }
    // A remainder of one node (the car is already there) has no edges and
    // is driven as it is; a profile without a forecast has none at all.
    if (remainder.edges.empty() && remainder.route.path.size() >= 2) {
      warnings_.push_back(fmt::format(
          "Continuation iter {}: no sim edges on remainder; stopping with what we have", iteration));
      planner_log()->warn("{}", warnings_.back());
      append_segment(remainder.route, {});
      return Step::finished;
    }

    ProjectedStations stations = stations_along(remainder);
    const std::vector<RequestedStation> requested = requested_stations(remainder);
    planner_log()->info("  remainder: {:.1f} km, {} sim edges, {} corridor stations, {} forced stops",
                        remainder.route.distance_m / 1000.0, remainder.edges.size(), stations.merged.size(),
                        requested.size());

    const NextStop next = choose_stop(remainder, stations, requested);
    if (std::holds_alternative<NoStopNeeded>(next)) {
      drive_to_destination(std::move(remainder));
      return Step::finished;
    }
    if (const auto* unreachable = std::get_if<NoReachableStation>(&next)) {
      drive_without_stop(std::move(remainder), unreachable->message);
      return Step::finished;
    }
    const ChosenStop& stop = std::get<ChosenStop>(next);
    planner_log()->info("  \u2192 Commit ({}): '{}' @ {:.1f} km in remainder, arrival {:.1f}%",
                        stop.reached_requested ? "forced" : "auto", stop.station.name,
                        stop.station.along_m / 1000.0, stop.arrival_soc_percent);
    const RequestedStation* pin = stop.reached_requested ? &requested.front() : nullptr;
    if (auto committed = commit(stop, pin, remainder); !committed.ok()) {
      return std::move(committed).error();
    }
    return Step::go_on;
  }

  // The route from the current point through every remaining waypoint to
  // the destination.
  common::Result<Remainder> route_remainder() {
    std::vector<LegEndpoint> through;
    through.reserve(remaining_.size());
    for (const std::size_t index : remaining_) {
      through.push_back(endpoint_of(waypoint(index)));
    }
    const StageTimer timer(timings_, &ContinuationTimings::routing);
    auto route = route_multi_leg(&context_, current_, through, endpoint_of(*request_.destination),
                                 spine_min_trip_km_, trip_.routing_profile);
    if (!route.ok()) {
      return std::move(route).error();
    }
    return Remainder{std::move(route).value(), {}, {}};
  }

  // The chargers along the remainder, without those the plan already
  // stopped at: a station the car has just left can lie ahead of its own
  // road node on the next remainder and would be chosen again and again.
  ProjectedStations stations_along(const Remainder& remainder) const {
    const StageTimer timer(timings_, &ContinuationTimings::projection);
    ProjectedStations stations =
        project_chargers_onto_route(graph_, remainder.route.path, context_.chargers(), trip_.plug_types,
                                    vehicle_max_kw_, kChargerCorridorM);
    const auto committed = [this](const RouteStation& station) {
      return std::any_of(stops_.begin(), stops_.end(),
                         [&](const PlannedChargeStop& stop) { return stop.id == station.id; });
    };
    std::erase_if(stations.unmerged, committed);
    std::erase_if(stations.merged, committed);
    return stations;
  }

  // The stations the remaining charge-here pins ask for, ordered by their
  // distance along the remainder.
  std::vector<RequestedStation> requested_stations(const Remainder& remainder) const {
    const StageTimer timer(timings_, &ContinuationTimings::projection);
    std::vector<RequestedStation> requested;
    for (std::size_t k = 0; k < remaining_.size(); ++k) {
      const TripWaypoint& pin = waypoint(remaining_[k]);
      if (!pin.is_charge_pin()) {
        continue;
      }
      if (auto station = requested_station(pin, remainder.leg_end_m[k])) {
        requested.push_back({std::move(*station), remaining_[k]});
      }
    }
    std::stable_sort(requested.begin(), requested.end(),
                     [](const RequestedStation& a, const RequestedStation& b) {
                       return a.station.along_m < b.station.along_m;
                     });
    return requested;
  }

  std::optional<RouteStation> requested_station(const TripWaypoint& pin, double along_m) const {
    const ChargerRecord* charger =
        find_pin_charger(context_.chargers(), pin, trip_.plug_types, vehicle_max_kw_);
    if (charger == nullptr) {
      planner_log()->warn(
          "Forced charge stop '{}' at ({:.4f},{:.4f}) station_id={}: no compatible charger found (id miss + "
          "nothing within {} m matches plugs)",
          pin.label, pin.latitude, pin.longitude, pin.station_id, kPinChargerRadiusM);
      return std::nullopt;
    }
    std::optional<ChargerPower> power =
        charger_effective_kw_and_display(*charger, trip_.plug_types, vehicle_max_kw_);
    if (!power) {
      planner_log()->warn("Forced charge stop '{}' skipped: no resolvable power for charger id {}", pin.label,
                          charger->id);
      return std::nullopt;
    }
    const std::string_view label = trim_unicode_space(pin.label);
    return RouteStation{
        .name = label.empty() ? charger_station_name(*charger) : std::string(label),
        .display = std::move(power->display),
        .snap_node = spine_overlay::snap_charger_local(graph_, charger->lat, charger->lon, kPinSnapRadiusM),
        .along_m = along_m,
        .lat = charger->lat,
        .lon = charger->lon,
        .id = charger->id,
        .effective_kw = power->effective_kw,
        .off_route_m = 0.0,
        .forced = true,
    };
  }

  // The stop choice over the merged stations; when that finds no station
  // in reach, once more over all of them: the merge may have dropped the
  // only station before the critical point for a stronger one after it.
  NextStop choose_stop(const Remainder& remainder, const ProjectedStations& stations,
                       const std::vector<RequestedStation>& requested) const {
    const StageTimer timer(timings_, &ContinuationTimings::forecast);
    const RouteStation* wanted = requested.empty() ? nullptr : &requested.front().station;
    NextStop next = pick_next_stop(params(), remainder.edges, stations.merged, wanted, soc_percent_);
    if (std::holds_alternative<NoReachableStation>(next)) {
      next = pick_next_stop(params(), remainder.edges, stations.unmerged, wanted, soc_percent_);
    }
    return next;
  }

  // The battery lasts: the rest of the trip is driven as routed.
  void drive_to_destination(Remainder remainder) {
    planner_log()->info("  \u2192 Reached: appending final remainder ({:.1f} km)",
                        remainder.route.distance_m / 1000.0);
    add_remaining_to_via(remainder, true);
    append_segment(remainder.route, std::move(remainder.edges));
  }

  // No station lies in reach: the rest of the trip is driven without stops.
  void drive_without_stop(Remainder remainder, const std::string& message) {
    planner_log()->warn("  \u2192 Unreachable: {}", message);
    warnings_.push_back(message);
    add_remaining_to_via(remainder, false);
    append_segment(remainder.route, std::move(remainder.edges));
  }

  void add_remaining_to_via(const Remainder& remainder, bool warn_for_pins) {
    const std::vector<double> along_m = leg_end_positions(remainder.route, remainder.edges, offset_m_);
    for (std::size_t k = 0; k < remaining_.size(); ++k) {
      const TripWaypoint& point = waypoint(remaining_[k]);
      via_.push_back({point.label, along_m[k], point.latitude, point.longitude});
      if (warn_for_pins && point.is_charge_pin()) {
        warnings_.push_back(
            fmt::format("Manual charge-here pin '{}' at ({:.4f},{:.4f}) was reached without committing "
                        "a charge stop (route had enough SOC); shown only as via waypoint",
                        point.label, point.latitude, point.longitude));
      }
    }
    remaining_.clear();
  }

  // Routes to the chosen station through the waypoints before it, charges
  // there and goes on from there.
  common::Status commit(const ChosenStop& chosen, const RequestedStation* pin, const Remainder& remainder) {
    const RouteStation& station = chosen.station;
    std::vector<std::size_t> passed;
    std::vector<LegEndpoint> through;
    for (std::size_t k = 0; k < remaining_.size(); ++k) {
      if (remainder.leg_end_m[k] < station.along_m) {
        passed.push_back(remaining_[k]);
        through.push_back(endpoint_of(waypoint(remaining_[k])));
      }
    }
    const GeoPoint stop_point =
        station.snap_node ? node_point(graph_, *station.snap_node) : GeoPoint{station.lat, station.lon};
    const LegEndpoint stop_end{stop_point.latitude, stop_point.longitude, station.snap_node};

    common::Result<MultiLegRoute> segment = [&] {
      const StageTimer timer(timings_, &ContinuationTimings::routing);
      return route_multi_leg(&context_, current_, through, stop_end, spine_min_trip_km_,
                             trip_.routing_profile);
    }();
    if (!segment.ok()) {
      return std::move(segment).error();
    }
    std::vector<SimEdge> edges;
    {
      const StageTimer timer(timings_, &ContinuationTimings::forecast);
      edges = build_sim_edges(graph_, segment->path, trip_.forecast_profile);
    }
    const std::vector<double> leg_ends = leg_end_positions(*segment, edges, offset_m_);
    for (std::size_t j = 0; j < passed.size(); ++j) {
      const TripWaypoint& point = waypoint(passed[j]);
      via_.push_back({point.label, leg_ends[j], point.latitude, point.longitude});
    }
    const double segment_energy_wh = total_energy_wh(edges);
    append_segment(*segment, std::move(edges));

    stops_.push_back(charge_at(chosen, segment_energy_wh));
    const PlannedChargeStop& stop = stops_.back();
    planner_log()->info(
        "  Charge commit #{}: '{}' @ {:.1f} km (full route), arrival {:.1f}% "
        "(planner predicted {:.1f}%), dep {:.1f}%, {:.1f} kW, {:.0f}s",
        stops_.size(), stop.name, stop.distance_along_m / 1000.0, stop.arrival_soc_percent,
        chosen.arrival_soc_percent, stop.departure_soc_percent, stop.power_kw, stop.charge_time_s);

    consume(passed, pin, station);
    current_ = stop_end;
    soc_percent_ = stop.departure_soc_percent;
    return {};
  }

  // The stop at `station` after driving `segment_energy_wh` from the
  // current point. A stop never lowers the state of charge: the car leaves
  // with the target, or with what it arrived with when that is more.
  PlannedChargeStop charge_at(const ChosenStop& chosen, double segment_energy_wh) const {
    const RouteStation& station = chosen.station;
    const double capacity_wh = trip_.capacity_kwh * kWhPerKwh;
    const double arrival_wh = soc_percent_ * capacity_wh / 100.0 - segment_energy_wh;
    const double arrival_soc = arrival_wh / capacity_wh * 100.0;
    const double target_wh = capacity_wh * trip_.target_percent / 100.0;
    const double charged_kwh = std::max(target_wh - arrival_wh, 0.0) / kWhPerKwh;
    const double power_kw = std::max(station.effective_kw, kMinimumUsablePowerKw);
    return PlannedChargeStop{
        .name = station.name,
        .display = station.display,
        .snap_node = station.snap_node,
        .lat = station.lat,
        .lon = station.lon,
        .id = station.id,
        .distance_along_m = offset_m_,
        .arrival_soc_percent = arrival_soc,
        .departure_soc_percent = std::max(arrival_soc, trip_.target_percent),
        .charge_time_s = charged_kwh / power_kw * 3600.0 + kChargeStopFixedTimeS,
        .charge_energy_kwh = charged_kwh,
        .power_kw = power_kw,
        .is_user_requested = chosen.reached_requested,
    };
  }

  // Drops the waypoints the car passed on its way to a stop; a stop at the
  // driver's requested station also serves the pin that asked for it, and
  // the first other pin within 100 m of the station.
  void consume(const std::vector<std::size_t>& passed, const RequestedStation* pin,
               const RouteStation& station) {
    const auto drop = [this](std::size_t index) { std::erase(remaining_, index); };
    for (const std::size_t index : passed) {
      drop(index);
    }
    if (pin == nullptr) {
      return;
    }
    drop(pin->waypoint);
    const common::HaversineTo to_station(station.lat, station.lon);
    for (const std::size_t index : remaining_) {
      const TripWaypoint& other = waypoint(index);
      if (other.is_charge_pin() && to_station.from(other.latitude, other.longitude) <= kPinServedByStopM) {
        drop(index);
        return;
      }
    }
  }

  // Joins a routed segment and its simulation edges to the route so far.
  // Distances along the whole route add up the edges one by one, exactly
  // as the final replay does, so a stop made at the end of a segment lies
  // exactly at the start of the next segment's first edge.
  void append_segment(const MultiLegRoute& segment, std::vector<SimEdge> edges) {
    spine_overlay::concat_osm(osm_ids_, segment.osm_ids);
    spine_overlay::concat_u32(path_, segment.path);
    for (const SimEdge& edge : edges) {
      offset_m_ += edge.distance_m;
    }
    edges_.insert(edges_.end(), edges.begin(), edges.end());
  }

  TripPlan finish() {
    SocForecastResult forecast = [&] {
      const StageTimer timer(timings_, &ContinuationTimings::forecast);
      return assemble_committed_forecast(params(), edges_, stops_, std::move(warnings_));
    }();
    planner_log()->info("Continuation done: {:.1f} km, {} committed stops, arrival {:.1f}%",
                        forecast.total_distance_m / 1000.0, stops_.size(), forecast.arrival_soc_percent);
    const StageTimer timer(timings_, &ContinuationTimings::response);
    TripPlan plan =
        continuation_response(graph_, path_, std::move(osm_ids_), std::move(forecast), std::move(via_));
    log_polyline_checks(graph_, plan, stops_, *planner_log());
    return plan;
  }

  const SpineRoutingContext& context_;
  const MappedGraph& graph_;
  const PreparedTrip& trip_;
  const TripRequest& request_;
  double spine_min_trip_km_;
  ContinuationTimings* timings_;
  std::optional<double> vehicle_max_kw_;

  LegEndpoint current_;
  double soc_percent_;
  // Distance of the current point from the trip start: the lengths of the
  // simulation edges driven so far.
  double offset_m_ = 0.0;
  std::vector<std::size_t> remaining_;  // indices into the request's waypoints, in order
  std::vector<std::int64_t> osm_ids_;
  std::vector<std::uint32_t> path_;
  std::vector<SimEdge> edges_;
  std::vector<PlannedChargeStop> stops_;
  std::vector<ViaWaypoint> via_;
  std::vector<std::string> warnings_;
};

}  // namespace

common::Result<TripPlan> plan_continuation(const SpineRoutingContext& context, const PreparedTrip& trip,
                                           const TripRequest& request, double spine_min_trip_km,
                                           ContinuationTimings* timings) {
  return ContinuationPlanner(context, trip, request, spine_min_trip_km, timings).run();
}

}  // namespace orvex_router
