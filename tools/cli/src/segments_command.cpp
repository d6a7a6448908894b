/*
 * Runs the segments command. It takes the map box from --box, or builds a tile box at the chosen
 * zoom around the --around point. It then fetches the road segments in that box, optionally writes
 * them as GeoJSON, and prints the summary table. It returns 0 on success, or 1 after writing the
 * formatted error to err.
 */
#include "orvex_cli/segments_command.hpp"

#include <ostream>

#include "common/error.hpp"
#include "orvex_cli/map_box.hpp"
#include "orvex_cli/map_query_client.hpp"
#include "orvex_cli/output_file.hpp"
#include "orvex_cli/segment_summary.hpp"
#include "orvex_cli/segments_geojson.hpp"

namespace orvex_cli {
namespace {

common::Result<MapBox> requested_box(const SegmentsOptions& options) {
  if (options.box) return parse_map_box(*options.box);
  // Without --box, the point comes from --around; if that is absent, an empty string is parsed
  // instead.
  const auto centre = parse_map_point(options.around.value_or(""));
  if (!centre.ok()) return centre.error();
  return tile_box_around(*centre, options.zoom);
}

int fail(std::ostream& err, const common::Error& error) {
  err << common::format_for_terminal(error) << std::flush;
  return 1;
}

}  // namespace

int run_segments(const ServerOptions& server, const SegmentsOptions& options, std::ostream& out,
                 std::ostream& err) {
  const auto box = requested_box(options);
  if (!box.ok()) return fail(err, box.error());
  const auto response =
      get_road_segments(server.address, road_segments_request(*box, options.zoom), server.timeout);
  if (!response.ok()) return fail(err, response.error());

  // A GeoJSON path of "-" writes the JSON to out. The summary then moves to err, so standard
  // output holds nothing but the JSON document. An absent path compares unequal to "-".
  const bool geojson_to_stdout = options.geojson_path == "-";
  if (options.geojson_path) {
    // A failed write ends the command before any summary is printed.
    const common::Status written =
        write_output(*options.geojson_path, segments_geojson(*response), out, "GeoJSON");
    if (!written.ok()) return fail(err, written.error());
  }
  (geojson_to_stdout ? err : out) << format_segment_summary(summarize_segments(*response)) << std::flush;
  return 0;
}

}  // namespace orvex_cli
