/*
 * Runs the plan subcommand. It first rejects output choices that would mix two outputs on standard
 * output. With --simple it sends one PlanRoute request and prints a one-line summary. Otherwise it
 * requests the full plan by PlanRouteV2, writes the picture, the GeoJSON and the saved plan in
 * that order, and then prints the summary. Every failure is printed to err and gives exit status
 * 1; success gives 0.
 */
#include "orvex_cli/plan_command.hpp"

#include <ostream>

#include "common/error.hpp"
#include "orvex_cli/ev_routing_client.hpp"
#include "orvex_cli/map_query_client.hpp"
#include "orvex_cli/output_file.hpp"
#include "orvex_cli/plan_geojson.hpp"
#include "orvex_cli/plan_summary.hpp"
#include "orvex_cli/plan_svg.hpp"
#include "orvex_cli/saved_plan.hpp"

namespace orvex_cli {
namespace {

int fail(std::ostream& err, const common::Error& error) {
  err << common::format_for_terminal(error) << std::flush;
  return 1;
}

// The server's message becomes the reason, and an empty message is replaced so the error never
// reads blank.
common::Error no_route(std::string_view method, const std::string& message) {
  return common::Error(message.empty() ? "no reason given" : message)
      .with_context(std::string(method) + " found no route");
}

int run_simple(const ServerOptions& server, const PlanOptions& options, std::int64_t now_unix_ms,
               std::ostream& out, std::ostream& err) {
  // The picture and the GeoJSON are made from a PlanRouteResponse, which only the full plan
  // produces.
  if (options.geojson_path || options.svg_path) {
    return fail(err, common::Error("GeoJSON and pictures need the full plan: leave out --simple"));
  }
  const auto request = simple_route_request(options, now_unix_ms);
  if (!request.ok()) return fail(err, request.error());
  const auto route = plan_route(server.address, *request, server.timeout);
  if (!route.ok()) return fail(err, route.error());
  if (!route->success()) return fail(err, no_route("PlanRoute", route->message()));
  out << format_simple_route_summary(*route) << std::flush;
  return 0;
}

common::Result<std::string> picture(const ServerOptions& server, const PlanOptions& options,
                                    const orvex_router::PlanRouteResponse& plan) {
  const auto points = plan_points(options);
  if (!points.ok()) return points.error();
  // Every stop, charge pins included, is marked as a numbered via point in the picture.
  TripMarks marks{points->from, points->to, {}};
  for (const StopPoint& stop : points->stops) marks.vias.push_back(stop.point);
  const MapBox box = plan_picture_box(plan, marks);
  // Roads are fetched for the same box the picture is drawn with, at a zoom taken from the box's
  // width.
  const auto roads =
      get_road_segments(server.address, road_segments_request(box, picture_zoom(box)), server.timeout);
  if (!roads.ok()) return roads.error().with_context("fetch the roads around the route");
  return plan_svg(plan, marks, *roads);
}

}  // namespace

int run_plan(const ServerOptions& server, const PlanOptions& options, std::int64_t now_unix_ms,
             std::ostream& out, std::ostream& err) {
  const bool geojson_on_stdout = options.geojson_path == "-";
  const bool svg_on_stdout = options.svg_path == "-";
  const bool plan_on_stdout = options.save_plan_path == "-";
  // Standard output can carry at most one of the three outputs.
  if (geojson_on_stdout && svg_on_stdout) {
    return fail(err, common::Error("GeoJSON and the picture cannot both go to standard output"));
  }
  if (plan_on_stdout && (geojson_on_stdout || svg_on_stdout)) {
    return fail(err,
                common::Error("the saved plan cannot share standard output with GeoJSON or the picture"));
  }
  if (options.simple) return run_simple(server, options, now_unix_ms, out, err);

  const auto request = plan_route_request(options, now_unix_ms);
  if (!request.ok()) return fail(err, request.error());
  const auto plan = plan_route_v2(server.address, *request, server.timeout);
  if (!plan.ok()) return fail(err, plan.error());
  if (!plan->success()) return fail(err, no_route("PlanRouteV2", plan->message()));

  // The outputs are written one after another, and a failed write stops the rest; any files
  // written before it stay on disk.
  if (options.svg_path) {
    const auto svg = picture(server, options, *plan);
    if (!svg.ok()) return fail(err, svg.error());
    const common::Status written = write_output(*options.svg_path, *svg, out, "picture");
    if (!written.ok()) return fail(err, written.error());
  }
  if (options.geojson_path) {
    const common::Status written = write_output(*options.geojson_path, plan_geojson(*plan), out, "GeoJSON");
    if (!written.ok()) return fail(err, written.error());
  }
  if (options.save_plan_path) {
    const common::Status written = write_output(*options.save_plan_path, saved_plan_json(*plan), out, "plan");
    if (!written.ok()) return fail(err, written.error());
  }
  const bool file_on_stdout = geojson_on_stdout || svg_on_stdout || plan_on_stdout;
  (file_on_stdout ? err : out) << format_plan_summary(*plan) << std::flush;
  return 0;
}

}  // namespace orvex_cli
