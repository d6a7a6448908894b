/*
 * Parses the command-line text for a plan and builds the two router requests. plan_points is the
 * shared first step: it parses the start, the destination and every stop in order, and it stops at
 * the first error. plan_route_request turns the stops into waypoints labelled "via N" and "pin N",
 * each kind counted on its own. simple_route_request sends only the destination. The same
 * now_unix_ms stamps the position's fix time, and the simple request's CAN snapshot time as well.
 */
#include "orvex_cli/plan_request.hpp"

#include <cctype>
#include <charconv>

namespace orvex_cli {
namespace {

common::Result<MapPoint> parse_point(const std::string& text, std::string_view what) {
  auto point = parse_map_point(text);
  // The context names which point failed, such as "invalid start".
  if (!point.ok()) return std::move(point).error().with_context("invalid " + std::string(what));
  return point;
}

common::Result<std::int64_t> parse_station_id(std::string_view text) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Empty text, text with characters left after the digits, values that overflow int64 and
  // negative values are all rejected; "12x" fails because parsing stops before the "x".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || id < 0) {
    return common::Error("not a station id: \"" + std::string(text) + "\"");
  }
  return id;
}

void set_position(orvex_router::OrvexCurrentPosition& position, const MapPoint& point,
                  std::int64_t now_unix_ms) {
  position.set_latitude(point.latitude);
  position.set_longitude(point.longitude);
  position.set_fix_time_unix_ms(now_unix_ms);
}

void set_waypoint(orvex_router::PlanRouteWaypoint& waypoint, const MapPoint& point, std::string label) {
  waypoint.set_latitude(point.latitude);
  waypoint.set_longitude(point.longitude);
  waypoint.set_label(std::move(label));
}

std::string upper_case(std::string_view code) {
  std::string upper(code);
  // The cast to unsigned char is needed because std::toupper is undefined for negative char values
  // other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

common::Result<ChargePin> parse_charge_pin(std::string_view text) {
  const auto first_comma = text.find(',');
  // Only text after a second comma is a station id: "48.1,11.5,42" gives the point "48.1,11.5" and
  // id 42. With one comma or none, the whole text is parsed as the point.
  const auto second_comma =
      first_comma == std::string_view::npos ? first_comma : text.find(',', first_comma + 1);
  const std::string_view point_text = text.substr(0, second_comma);
  auto point = parse_map_point(point_text);
  if (!point.ok()) return std::move(point).error().with_context("invalid pin \"" + std::string(text) + "\"");
  // A station id of 0 stands for a pin without a given charger.
  ChargePin pin{*point, 0};
  if (second_comma != std::string_view::npos) {
    auto id = parse_station_id(text.substr(second_comma + 1));
    if (!id.ok()) return std::move(id).error().with_context("invalid pin \"" + std::string(text) + "\"");
    pin.station_id = *id;
  }
  return pin;
}

bool is_country_code(std::string_view code) {
  const auto ascii_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return code.size() == 2 && ascii_letter(code[0]) && ascii_letter(code[1]);
}

common::Result<PlanPoints> plan_points(const PlanOptions& options) {
  auto from = parse_point(options.from, "start");
  if (!from.ok()) return std::move(from).error();
  auto to = parse_point(options.to, "destination");
  if (!to.ok()) return std::move(to).error();
  PlanPoints points{*from, *to, {}};
  for (const PlanStop& stop : options.stops) {
    if (stop.kind == PlanStop::Kind::charge_pin) {
      auto pin = parse_charge_pin(stop.text);
      if (!pin.ok()) return std::move(pin).error();
      points.stops.push_back({stop.kind, pin->point, pin->station_id});
    } else {
      auto via = parse_point(stop.text, "via point");
      if (!via.ok()) return std::move(via).error();
      points.stops.push_back({stop.kind, *via, 0});
    }
  }
  return points;
}

common::Result<orvex_router::PlanRouteRequest> plan_route_request(const PlanOptions& options,
                                                                  std::int64_t now_unix_ms) {
  auto points = plan_points(options);
  if (!points.ok()) return std::move(points).error();
  orvex_router::PlanRouteRequest request;
  set_position(*request.mutable_current_position(), points->from, now_unix_ms);
  set_waypoint(*request.mutable_destination(), points->to, "destination");
  int vias = 0;
  int pins = 0;
  for (const StopPoint& stop : points->stops) {
    orvex_router::PlanRouteWaypoint& waypoint = *request.add_waypoints();
    if (stop.kind == PlanStop::Kind::charge_pin) {
      set_waypoint(waypoint, stop.point, "pin " + std::to_string(++pins));
      // Pins get type 1 and carry their station id; via waypoints keep the default type.
      waypoint.set_type(1);
      waypoint.set_station_id(stop.station_id);
    } else {
      set_waypoint(waypoint, stop.point, "via " + std::to_string(++vias));
    }
  }
  if (options.soc_percent) request.set_initial_soc_percent(*options.soc_percent);
  for (const std::string& code : options.avoid_tolls) {
    // Codes are checked again here because this function does not rely on the command-line
    // validator.
    if (!is_country_code(code)) {
      return common::Error("invalid country code \"" + code + "\": expected two letters");
    }
    (*request.mutable_toll_avoidance()->mutable_avoid_tolls())[upper_case(code)] = true;
  }
  return request;
}

common::Result<orvex_router::OrvexEvRouteRequest> simple_route_request(const PlanOptions& options,
                                                                       std::int64_t now_unix_ms) {
  // The stops are still parsed, so a bad via or pin fails here, but only the destination is sent.
  auto points = plan_points(options);
  if (!points.ok()) return std::move(points).error();
  orvex_router::OrvexEvRouteRequest request;
  set_position(*request.mutable_current_position(), points->from, now_unix_ms);
  orvex_router::OrvexWaypoint& destination = *request.add_waypoints();
  destination.set_latitude(points->to.latitude);
  destination.set_longitude(points->to.longitude);
  destination.set_label("destination");
  request.set_vehicle_can_snapshot_unix_ms(now_unix_ms);
  return request;
}

}  // namespace orvex_cli
