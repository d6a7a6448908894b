/*
 * Builds plain-text summaries of a trip. format_plan_summary joins the headline, legs, charging
 * stops, warnings and the first maneuvers. Each section returns an empty string when it has
 * nothing to list, so that section simply does not appear. format_duration is also used by the
 * navigation view.
 */
#include "orvex_cli/plan_summary.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/thousands.hpp"
#include "orvex_cli/maneuver_wording.hpp"

namespace orvex_cli {
namespace {

std::string km(double metres) { return fmt::format("{:.1f} km", metres / 1000.0); }
std::string kwh(double watt_hours) { return fmt::format("{:.2f} kWh", watt_hours / 1000.0); }
std::string percent(double value) { return fmt::format("{:.1f} %", value); }

// The legs hold the driving time; the rest of the trip's time is charging.
// A stop where the plan ends (the destination, or the last stop the plan
// may make) is listed but is not part of the trip's time.
double driving_time_s(const orvex_router::PlanRouteResponse& plan) {
  double total = 0.0;
  for (const orvex_router::RouteLeg& leg : plan.legs()) total += leg.time_s();
  return total;
}

std::string headline(const orvex_router::PlanRouteResponse& plan) {
  std::string time;
  if (plan.charge_stops_size() == 0) {
    time = format_duration(plan.total_time_s()) + " driving";
  } else {
    const double driving_s = driving_time_s(plan);
    // Charging time is the total time minus the sum of the legs: a 3 h 20 min trip whose legs add
    // up to 2 h 50 min shows "30 min charging".
    time = fmt::format("{} ({} driving, {} charging)", format_duration(plan.total_time_s()),
                       format_duration(driving_s), format_duration(plan.total_time_s() - driving_s));
  }
  return fmt::format("Route: {}, {}, {}, arriving with {} charge\n", km(plan.total_distance_m()), time,
                     kwh(plan.total_energy_wh()), percent(plan.arrival_soc_percent()));
}

std::string legs(const orvex_router::PlanRouteResponse& plan) {
  if (plan.legs_size() == 0) return {};
  std::string text = "Legs:\n";
  int number = 0;
  for (const orvex_router::RouteLeg& leg : plan.legs()) {
    text += fmt::format("  {}. {}, {}, {}, {} -> {}", ++number, km(leg.distance_m()),
                        format_duration(leg.time_s()), kwh(leg.energy_wh()),
                        percent(leg.departure_soc_percent()), percent(leg.arrival_soc_percent()));
    if (!leg.end_label().empty()) text += ", to " + leg.end_label();
    text += "\n";
  }
  return text;
}

std::string charge_stop_line(const orvex_router::ChargeStop& stop) {
  std::string text = stop.station_label().empty() ? "charger" : stop.station_label();
  // A station id of 0 is treated as no station and is not printed.
  if (stop.station_id() != 0) text += fmt::format(" (station {})", stop.station_id());
  text += fmt::format(" at {}: {} -> {}, {} charging, {:.2f} kWh", km(stop.distance_along_m()),
                      percent(stop.arrival_soc_percent()), percent(stop.departure_soc_percent()),
                      format_duration(stop.charge_time_s()), stop.charge_energy_kwh());
  // The plug's display text is preferred; the power is shown only when there is no text and the
  // power is above zero.
  if (!stop.station_plug_display().empty()) {
    text += ", " + stop.station_plug_display();
  } else if (stop.station_plug_power_kw() > 0.0) {
    text += fmt::format(", {:.0f} kW", stop.station_plug_power_kw());
  }
  if (stop.is_user_requested()) text += ", requested";
  return text;
}

std::string charge_stops(const orvex_router::PlanRouteResponse& plan) {
  if (plan.charge_stops_size() == 0) return {};
  std::string text = "Charging stops:\n";
  int number = 0;
  for (const orvex_router::ChargeStop& stop : plan.charge_stops()) {
    text += fmt::format("  {}. {}\n", ++number, charge_stop_line(stop));
  }
  return text;
}

std::string warnings(const orvex_router::PlanRouteResponse& plan) {
  if (plan.warnings_size() == 0) return {};
  std::string text = "Warnings:\n";
  for (const std::string& warning : plan.warnings()) text += "  - " + warning + "\n";
  return text;
}

std::string maneuvers(const orvex_router::PlanRouteResponse& plan, std::size_t max_maneuvers) {
  const auto total = static_cast<std::size_t>(plan.maneuvers_size());
  const std::size_t shown = std::min(total, max_maneuvers);
  if (shown == 0) return {};
  std::string text =
      shown < total ? fmt::format("Maneuvers (first {} of {}):\n", shown, total) : "Maneuvers:\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const orvex_router::ManeuverInstruction& maneuver = plan.maneuvers(static_cast<int>(i));
    // The distance is right-aligned in nine characters so the kilometre values line up.
    text += fmt::format("  {:>2}. {:>9}  {}\n", i + 1, km(maneuver.distance_along_route_m()),
                        maneuver_wording(maneuver));
  }
  return text;
}

}  // namespace

std::string format_duration(double seconds) {
  // Negative, NaN and infinite values are printed as they are.
  if (!std::isfinite(seconds) || seconds < 0.0) return fmt::format("{} s", seconds);
  // Below 59.5 s the rounded value is at most 59 s; 59.5 s would print as "60 s", so it goes to
  // minutes instead.
  if (seconds < 59.5) return fmt::format("{:.0f} s", seconds);
  // Rounding to whole minutes happens before the hour split: 5370 s is 89.5 min, which rounds to
  // 90 and prints as "1 h 30 min", and 3599 s rounds to 60 and prints as "1 h".
  const auto minutes = static_cast<long long>(std::llround(seconds / 60.0));
  if (minutes < 60) return fmt::format("{} min", minutes);
  if (minutes % 60 == 0) return fmt::format("{} h", minutes / 60);
  return fmt::format("{} h {} min", minutes / 60, minutes % 60);
}

std::string format_plan_summary(const orvex_router::PlanRouteResponse& plan, std::size_t max_maneuvers) {
  return headline(plan) + legs(plan) + charge_stops(plan) + warnings(plan) + maneuvers(plan, max_maneuvers);
}

std::string format_simple_route_summary(const orvex_router::OrvexEvRouteResponse& route) {
  return fmt::format("Route: {}, {}, search cost {:.1f}, {} nodes\n", km(route.total_distance_m()),
                     kwh(route.total_energy_wh()), route.total_cost(),
                     common::group_thousands(static_cast<std::uint64_t>(route.osm_node_ids_size())));
}

}  // namespace orvex_cli
