/*
 * Replays a route edge by edge against planned charge stops to build per-leg figures, a
 * state-of-charge profile and totals. Before each edge, assemble_committed_forecast applies every
 * stop whose distance_along_m has been reached. A stop closes the current leg, resets energy to
 * the stop's departure SOC and starts a new leg, then driving resumes. Stops are applied in the
 * given order, and the loop halts at the first one not yet reached, so they must be sorted by
 * distance. A final close_leg ends the last leg.
 */
#include "orvex_router/soc_forecast.hpp"

#include <fmt/format.h>

namespace orvex_router {
namespace {

// The running state of the replay.
class Replay {
 public:
  // Energy follows from the SOC percent: 75 kWh at 80% starts at 60000 Wh.
  Replay(double capacity_wh, double initial_soc_percent)
      : capacity_wh_(capacity_wh),
        energy_wh_(capacity_wh * initial_soc_percent / 100.0),
        leg_departure_soc_(initial_soc_percent) {
    profile_.push_back({0.0, initial_soc_percent});
  }

  // Two samples at one distance, arrival SOC then departure SOC, form a vertical step in the
  // profile.
  void charge_at(const PlannedChargeStop& stop) {
    profile_.push_back({distance_m_, soc()});
    close_leg();
    profile_.push_back({distance_m_, stop.departure_soc_percent});
    time_s_ += stop.charge_time_s;
    // Energy is set from the departure SOC rather than added to, so charged energy never enters
    // total_energy_wh_.
    energy_wh_ = capacity_wh_ * stop.departure_soc_percent / 100.0;
    leg_start_m_ = distance_m_;
    // The new leg starts after the charge time, so the next leg's time_s excludes charging.
    leg_start_s_ = time_s_;
    leg_energy_wh_ = 0.0;
    leg_departure_soc_ = stop.departure_soc_percent;
  }

  void drive(const SimEdge& edge) {
    distance_m_ += edge.distance_m;
    energy_wh_ -= edge.energy_wh;
    time_s_ += edge.time_s;
    leg_energy_wh_ += edge.energy_wh;
    total_energy_wh_ += edge.energy_wh;
    profile_.push_back({distance_m_, soc()});
  }

  void close_leg() {
    legs_.push_back({.distance_m = distance_m_ - leg_start_m_,
                     .time_s = time_s_ - leg_start_s_,
                     .energy_wh = leg_energy_wh_,
                     .departure_soc_percent = leg_departure_soc_,
                     .arrival_soc_percent = soc()});
  }

  double soc() const { return energy_wh_ / capacity_wh_ * 100.0; }
  double distance_m() const { return distance_m_; }

  // Rvalue-qualified because it moves the legs and profile out.
  SocForecastResult result(double arrival_soc_percent) && {
    SocForecastResult result;
    result.legs = std::move(legs_);
    result.soc_profile = std::move(profile_);
    result.arrival_soc_percent = arrival_soc_percent;
    result.total_energy_wh = total_energy_wh_;
    result.total_time_s = time_s_;
    result.total_distance_m = distance_m_;
    return result;
  }

 private:
  double capacity_wh_;
  double energy_wh_;
  double distance_m_ = 0.0;
  double time_s_ = 0.0;  // driving and charging
  double total_energy_wh_ = 0.0;
  double leg_start_m_ = 0.0;
  double leg_start_s_ = 0.0;
  double leg_energy_wh_ = 0.0;
  double leg_departure_soc_;
  std::vector<ForecastLeg> legs_;
  std::vector<SocSample> profile_;
};

}  // namespace

SocForecastResult assemble_committed_forecast(const ChargePlanParams& params, std::span<const SimEdge> edges,
                                              std::span<const PlannedChargeStop> stops,
                                              std::vector<std::string> warnings) {
  Replay replay(params.capacity_kwh * kWhPerKwh, params.initial_soc_percent);
  std::size_t next_stop = 0;
  for (const SimEdge& edge : edges) {
    // Because of <=, a stop at distance 0 applies before the first edge; stops past the last
    // edge's start are never applied.
    while (next_stop < stops.size() && stops[next_stop].distance_along_m <= replay.distance_m()) {
      replay.charge_at(stops[next_stop]);
      ++next_stop;
    }
    replay.drive(edge);
  }
  replay.close_leg();
  // With no edges no stop is applied, and arrival is the initial SOC.
  const double arrival = edges.empty() ? params.initial_soc_percent : replay.soc();

  SocForecastResult result = std::move(replay).result(arrival);
  // All stops are copied, including any the replay never reached.
  result.stops.assign(stops.begin(), stops.end());
  result.warnings = std::move(warnings);
  // An arrival of 8.4% against a 10% reserve adds "Arrival SOC 8.4% is below threshold 10.0%".
  if (params.reserve_percent > arrival) {
    result.warnings.push_back(
        fmt::format("Arrival SOC {:.1f}% is below threshold {:.1f}%", arrival, params.reserve_percent));
  }
  return result;
}

}  // namespace orvex_router
