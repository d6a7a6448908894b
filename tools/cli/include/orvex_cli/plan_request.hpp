#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "orvex_cli/map_box.hpp"
#include "orvex_router.pb.h"

namespace orvex_cli {

// One intermediate stop as written on the command line: an ordinary via
// point ("LAT,LON") or a charge-here pin ("LAT,LON[,STATION_ID]").
struct PlanStop {
  enum class Kind { via, charge_pin };
  Kind kind = Kind::via;
  std::string text;

  friend bool operator==(const PlanStop&, const PlanStop&) = default;
};

// What the `plan` command asks for.
struct PlanOptions {
  std::string from;             // "LAT,LON"
  std::string to;               // "LAT,LON"
  std::vector<PlanStop> stops;  // in driving order
  std::optional<double> soc_percent;
  std::vector<std::string> avoid_tolls;     // two-letter country codes, any case
  bool simple = false;                      // PlanRoute instead of PlanRouteV2
  std::optional<std::string> geojson_path;  // "-" for standard output
  std::optional<std::string> svg_path;
  std::optional<std::string> save_plan_path;  // the answer, for navigate --plan-from
};

// A charge-here pin: where the user wants to charge, and the charger record
// picked there (0 when none).
struct ChargePin {
  MapPoint point;
  std::int64_t station_id = 0;
};

// Reads "LAT,LON" or "LAT,LON,STATION_ID" (a whole number ≥ 0).
common::Result<ChargePin> parse_charge_pin(std::string_view text);

// Whether `code` is two ASCII letters (a country code in any case).
bool is_country_code(std::string_view code);

// An intermediate stop, read.
struct StopPoint {
  PlanStop::Kind kind = PlanStop::Kind::via;
  MapPoint point;
  std::int64_t station_id = 0;  // pins only
};

// The points of a plan as the command line gives them, checked.
struct PlanPoints {
  MapPoint from;
  MapPoint to;
  std::vector<StopPoint> stops;  // every via point and pin, in driving order
};
common::Result<PlanPoints> plan_points(const PlanOptions& options);

// The PlanRouteV2 request: the start as a fix taken at `now_unix_ms`, the
// stops as waypoints labelled "via N" (type 0) and "pin N" (type 1 with the
// station id), the destination labelled "destination", the state of charge
// when given and toll avoidance per upper-cased country code.
common::Result<orvex_router::PlanRouteRequest> plan_route_request(const PlanOptions& options,
                                                                  std::int64_t now_unix_ms);

// The PlanRoute request: the start as a fix taken at `now_unix_ms`, the
// destination as the one waypoint, and vehicle data stamped `now_unix_ms`,
// so that the server's freshness check passes.
common::Result<orvex_router::OrvexEvRouteRequest> simple_route_request(const PlanOptions& options,
                                                                       std::int64_t now_unix_ms);

}  // namespace orvex_cli
