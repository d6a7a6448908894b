/*
 * Draws a full plan as a standalone SVG. From top to bottom it has a title, a map, a legend and
 * two line charts for elevation and state of charge. The map shows roads grouped into three
 * classes, the route as a white casing under a coloured line, markers and a scale bar, all clipped
 * to the map rectangle. plan_picture_box fixes the map area, and plan_command fetches roads for
 * that box. plan_svg works out the box again from the same plan and marks, so the roads and the
 * drawing agree.
 */
#include "orvex_cli/plan_svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "orvex_cli/map_projection.hpp"
#include "orvex_cli/plan_summary.hpp"
#include "orvex_cli/svg_chart.hpp"

namespace orvex_cli {
namespace {

// Layout sizes in pixels; the map's height is fitted to the box between kMapMinHeight and
// kMapMaxHeight.
constexpr double kWidth = 960.0;
constexpr double kPadding = 20.0;
constexpr double kMapTop = 44.0;
constexpr double kMapWidth = kWidth - 2.0 * kPadding;
constexpr double kMapMinHeight = 320.0;
constexpr double kMapMaxHeight = 760.0;
constexpr double kLegendHeight = 34.0;
constexpr double kChartHeight = 190.0;
constexpr double kChartGap = 12.0;

// Margin arguments passed to bounding_box in plan_picture_box.
constexpr double kBoxMargin = 0.1;
constexpr double kBoxMinMarginDeg = 0.003;

constexpr const char* kRouteColour = "#1a66d6";
constexpr const char* kStartColour = "#2e9e44";
constexpr const char* kViaColour = "#7b3fb5";
constexpr const char* kChargeColour = "#f29900";
constexpr const char* kDestinationColour = "#d93025";

// How roads of a class are drawn; later entries are drawn on top.
struct RoadStyle {
  const char* name;
  const char* colour;
  double width;
};
// road_style returns an index into this table, and roads_svg emits one path per entry in this
// order.
constexpr std::array<RoadStyle, 3> kRoadStyles = {{
    {"minor", "#d2d2d2", 0.9},
    {"medium", "#b4b4b4", 1.6},
    {"major", "#d9a441", 2.8},
}};

std::size_t road_style(std::string_view highway) {
  // The "_link" suffix is five characters; removing it styles "motorway_link" like "motorway".
  if (highway.ends_with("_link")) highway.remove_suffix(5);
  if (highway == "motorway" || highway == "trunk" || highway == "primary") return 2;
  if (highway == "secondary" || highway == "tertiary") return 1;
  return 0;
}

// Maps positions to picture pixels.
class MapArea {
 public:
  // The projection covers the map area alone; at() shifts its output by the padding and the map's
  // top offset.
  MapArea(const MapBox& box, double height) : projection_(box, kMapWidth, height), height_(height) {}

  PicturePoint at(const MapPoint& point) const {
    const PicturePoint inside = projection_.project(point);
    return {kPadding + inside.x, kMapTop + inside.y};
  }
  double height() const noexcept { return height_; }
  double pixels_per_metre() const noexcept { return projection_.pixels_per_metre(); }

 private:
  MapProjection projection_;
  double height_;
};

double map_height(const MapBox& box) {
  return MapProjection::fitted_height(box, kMapWidth, kMapMinHeight, kMapMaxHeight);
}

std::string title(const orvex_router::PlanRouteResponse& plan) {
  return fmt::format(
      "<text id=\"title\" x=\"{:.1f}\" y=\"28\" font-size=\"18\" font-weight=\"bold\" fill=\"#222\">"
      "{:.1f} km, {}, {:.2f} kWh, arrival at {:.1f} %</text>",
      kPadding, plan.total_distance_m() / 1000.0, xml_escape(format_duration(plan.total_time_s())),
      plan.total_energy_wh() / 1000.0, plan.arrival_soc_percent());
}

std::string roads_svg(const MapArea& map, const routing::GetRoadSegmentsResponse& roads) {
  std::array<std::string, kRoadStyles.size()> paths;
  for (const routing::RoadSegment& segment : roads.segments()) {
    const auto& values = segment.coordinates();
    // Coordinates come as flat longitude, latitude pairs, so fewer than four values means fewer
    // than two points and no line to draw.
    if (values.size() < 4) continue;
    // All segments of a class are added to one path string, with each segment starting at its own
    // "M".
    std::string& path = paths[road_style(segment.highway())];
    const char* command = "M";
    // A trailing odd value is ignored, since the loop reads whole pairs only.
    for (int i = 0; i + 1 < values.size(); i += 2) {
      const PicturePoint p = map.at({values[i + 1], values[i]});
      // Points that project to non-finite pixels are skipped; if the first point is skipped, the
      // next one still starts with "M".
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      path += fmt::format("{}{:.1f} {:.1f}", command, p.x, p.y);
      command = "L";
    }
  }
  std::string svg;
  for (std::size_t style = 0; style < kRoadStyles.size(); ++style) {
    if (paths[style].empty()) continue;
    svg += fmt::format(
        "<path class=\"roads-{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{:.1f}\" "
        "stroke-linecap=\"round\" "
        "d=\"{}\"/>",
        kRoadStyles[style].name, kRoadStyles[style].colour, kRoadStyles[style].width, paths[style]);
  }
  return svg;
}

std::string route_svg(const MapArea& map, const orvex_router::PlanRouteResponse& plan) {
  std::string points;
  for (const orvex_router::LatLon& vertex : plan.route_polyline()) {
    const PicturePoint p = map.at({vertex.latitude(), vertex.longitude()});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!points.empty()) points += ' ';
    points += fmt::format("{:.1f},{:.1f}", p.x, p.y);
  }
  const char* line = "fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
  // The same points are drawn twice: a wider white casing first, then the narrower route line on
  // top of it.
  return fmt::format(
      "<polyline class=\"route-casing\" {} stroke=\"#ffffff\" stroke-width=\"8\" points=\"{}\"/>"
      "<polyline id=\"route\" {} stroke=\"{}\" stroke-width=\"4.5\" points=\"{}\"/>",
      line, points, line, kRouteColour, points);
}

std::string round_marker(const std::string& id, PicturePoint at, const char* colour, std::string_view text,
                         double radius) {
  return fmt::format(
      "<g id=\"{}\"><circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{:.1f}\" fill=\"{}\" stroke=\"#fff\" "
      "stroke-width=\"2\"/><text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"11\" "
      "font-weight=\"bold\" fill=\"#fff\">{}</text></g>",
      id, at.x, at.y, radius, colour, at.x, at.y + 4.0, xml_escape(text));
}

std::string charge_marker(const std::string& id, PicturePoint at, std::string_view text,
                          const orvex_router::ChargeStop& stop) {
  return fmt::format(
      "<g id=\"{}\"><title>{}</title><rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"20\" height=\"20\" rx=\"4\" "
      "fill=\"{}\" stroke=\"#fff\" stroke-width=\"2\"/><text x=\"{:.1f}\" y=\"{:.1f}\" "
      "text-anchor=\"middle\" "
      "font-size=\"11\" font-weight=\"bold\" fill=\"#fff\">{}</text></g>",
      id,
      xml_escape(fmt::format("{}: {:.1f} % to {:.1f} %, {}", stop.station_label(), stop.arrival_soc_percent(),
                             stop.departure_soc_percent(), format_duration(stop.charge_time_s()))),
      at.x - 10.0, at.y - 10.0, kChargeColour, at.x, at.y + 4.0, xml_escape(text));
}

std::string markers_svg(const MapArea& map, const orvex_router::PlanRouteResponse& plan,
                        const TripMarks& marks) {
  // Markers are drawn in the order start, vias, charging stops and destination, so the destination
  // sits on top.
  std::string svg = round_marker("start", map.at(marks.start), kStartColour, "S", 9.0);
  for (std::size_t i = 0; i < marks.vias.size(); ++i) {
    svg += round_marker(fmt::format("via-{}", i + 1), map.at(marks.vias[i]), kViaColour,
                        std::to_string(i + 1), 8.0);
  }
  for (int i = 0; i < plan.charge_stops_size(); ++i) {
    const orvex_router::ChargeStop& stop = plan.charge_stops(i);
    svg += charge_marker(fmt::format("charge-{}", i + 1), map.at({stop.latitude(), stop.longitude()}),
                         fmt::format("C{}", i + 1), stop);
  }
  svg += round_marker("destination", map.at(marks.destination), kDestinationColour, "D", 9.0);
  return svg;
}

// A bar of a round length near a fifth of the map's width, bottom left.
std::string scale_bar_svg(const MapArea& map) {
  // A fifth of the map's width is 184 px; at 0.01 px per metre that is 18,400 m, which nice_axis
  // turns into a round step.
  const double target_m = kMapWidth / 5.0 / map.pixels_per_metre();
  // A zero or non-finite scale gives an infinite or NaN target, and then no scale bar is drawn.
  if (!std::isfinite(target_m) || target_m <= 0.0) return {};
  const double metres = nice_axis(0.0, target_m, 1).step;
  const double length = metres * map.pixels_per_metre();
  const double x = kPadding + 12.0;
  const double y = kMapTop + map.height() - 14.0;
  const std::string label =
      metres >= 1000.0 ? fmt::format("{:g} km", metres / 1000.0) : fmt::format("{:g} m", metres);
  return fmt::format(
      "<g id=\"scale-bar\"><rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"5\" fill=\"#333\"/>"
      "<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"11\" fill=\"#333\">{}</text></g>",
      x, y, length, x, y - 4.0, label);
}

std::string legend_svg(double top) {
  struct Item {
    const char* colour;
    const char* text;
    bool square;
  };
  constexpr std::array<Item, 4> kItems = {{{kStartColour, "Start", false},
                                           {kViaColour, "Via point", false},
                                           {kChargeColour, "Charging stop", true},
                                           {kDestinationColour, "Destination", false}}};
  const double y = top + 20.0;
  std::string svg = fmt::format(
      "<g id=\"legend\" font-size=\"12\" fill=\"#333\"><line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" "
      "y2=\"{:.1f}\" stroke=\"{}\" stroke-width=\"4.5\"/><text x=\"{:.1f}\" y=\"{:.1f}\">Route</text>",
      kPadding, y - 4.0, kPadding + 26.0, y - 4.0, kRouteColour, kPadding + 32.0, y);
  // The items start 100 px right of the route sample and are spaced 130 px apart.
  double x = kPadding + 100.0;
  for (const Item& item : kItems) {
    if (item.square) {
      svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"12\" height=\"12\" rx=\"3\" fill=\"{}\"/>",
                         x, y - 10.0, item.colour);
    } else {
      svg += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"6\" fill=\"{}\"/>", x + 6.0, y - 4.0,
                         item.colour);
    }
    svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\">{}</text>", x + 18.0, y, item.text);
    x += 130.0;
  }
  return svg + "</g>";
}

LineChart elevation_chart(const orvex_router::PlanRouteResponse& plan) {
  // x_max is the route's length in kilometres, so both charts share the same distance scale.
  LineChart chart{.id = "elevation-profile",
                  .title = "Elevation",
                  .x_label = "Distance (km)",
                  .y_label = "Elevation (m)",
                  .colour = "#6d4c2f",
                  .x_max = plan.total_distance_m() / 1000.0,
                  .empty_text = "no elevation data"};
  for (const orvex_router::ElevationSample& sample : plan.elevation_profile()) {
    chart.points.push_back({sample.distance_m() / 1000.0, sample.elevation_m()});
  }
  return chart;
}

LineChart soc_chart(const orvex_router::PlanRouteResponse& plan) {
  LineChart chart{.id = "soc-profile",
                  .title = "State of charge",
                  .x_label = "Distance (km)",
                  .y_label = "State of charge (%)",
                  .colour = "#2e9e44",
                  .x_max = plan.total_distance_m() / 1000.0,
                  .y_must_span = ValueRange{0.0, 100.0},
                  .empty_text = "no state-of-charge forecast"};
  for (const orvex_router::SocSample& sample : plan.soc_profile()) {
    chart.points.push_back({sample.distance_m() / 1000.0, sample.soc_percent()});
  }
  // Each charging stop's distance is marked on the state-of-charge chart.
  for (const orvex_router::ChargeStop& stop : plan.charge_stops())
    chart.x_marks.push_back(stop.distance_along_m() / 1000.0);
  return chart;
}

}  // namespace

MapBox plan_picture_box(const orvex_router::PlanRouteResponse& plan, const TripMarks& marks) {
  std::vector<MapPoint> points;
  // The box covers the route line, the charging stops, the start, the destination and every via
  // mark.
  for (const orvex_router::LatLon& vertex : plan.route_polyline()) {
    points.push_back({vertex.latitude(), vertex.longitude()});
  }
  for (const orvex_router::ChargeStop& stop : plan.charge_stops())
    points.push_back({stop.latitude(), stop.longitude()});
  points.push_back(marks.start);
  points.push_back(marks.destination);
  points.insert(points.end(), marks.vias.begin(), marks.vias.end());
  const MapBox around = bounding_box(points, kBoxMargin, kBoxMinMarginDeg);
  // The box returned is what MapProjection::shown_box gives for the map width and the fitted
  // height, and plan_svg draws the map with that box.
  return MapProjection::shown_box(around, kMapWidth, map_height(around));
}

int picture_zoom(const MapBox& box) {
  const double width_deg = box.max_longitude - box.min_longitude;
  // A zero, negative or NaN width falls back to zoom 18.
  if (!(width_deg > 0.0)) return 18;
  // For example, a box 1.2 degrees wide gives 360 / 1.2 = 300, and log2(300) is about 8.23, so the
  // zoom is 8; the result is kept between 0 and 18.
  return std::clamp(static_cast<int>(std::floor(std::log2(360.0 / width_deg))), 0, 18);
}

std::string plan_svg(const orvex_router::PlanRouteResponse& plan, const TripMarks& marks,
                     const routing::GetRoadSegmentsResponse& roads) {
  const MapBox box = plan_picture_box(plan, marks);
  const MapArea map(box, map_height(box));
  const double legend_top = kMapTop + map.height();
  const double charts_top = legend_top + kLegendHeight;
  // The total height is the map's top and height, the legend, two charts each followed by a gap,
  // and the bottom padding: a 320 px map gives 44 + 320 + 34 + 2 * 202 + 20 = 822.
  const double height = charts_top + 2.0 * (kChartHeight + kChartGap) + kPadding;

  // The indexed placeholders {0} and {1} reuse the width and the height for the viewBox.
  std::string svg = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" viewBox=\"0 0 {0:.0f} "
      "{1:.0f}\" font-family=\"sans-serif\">\n",
      kWidth, height);
  svg += fmt::format("<rect width=\"{:.0f}\" height=\"{:.0f}\" fill=\"#ffffff\"/>\n", kWidth, height);
  svg += title(plan) + "\n";
  // The clip path stops roads and the route that run past the map area from being drawn over the
  // legend and the charts.
  svg += fmt::format(
      "<defs><clipPath id=\"map-clip\"><rect x=\"{0:.1f}\" y=\"{1:.1f}\" width=\"{2:.1f}\" "
      "height=\"{3:.1f}\"/>"
      "</clipPath></defs>\n<g id=\"map\" clip-path=\"url(#map-clip)\"><rect x=\"{0:.1f}\" y=\"{1:.1f}\" "
      "width=\"{2:.1f}\" height=\"{3:.1f}\" fill=\"#f5f3ee\"/>\n",
      kPadding, kMapTop, kMapWidth, map.height());
  svg += roads_svg(map, roads) + "\n";
  svg += route_svg(map, plan) + "\n";
  svg += markers_svg(map, plan, marks) + "\n";
  // The scale bar is drawn inside the clipped group, which is closed right after it.
  svg += scale_bar_svg(map) + "</g>\n";
  // The border is drawn after the group is closed, so it is not clipped.
  svg += fmt::format(
      "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" stroke=\"#999\"/>\n",
      kPadding, kMapTop, kMapWidth, map.height());
  svg += legend_svg(legend_top) + "\n";
  svg += line_chart_svg(elevation_chart(plan), kPadding, charts_top, kMapWidth, kChartHeight) + "\n";
  svg += line_chart_svg(soc_chart(plan), kPadding, charts_top + kChartHeight + kChartGap, kMapWidth,
                        kChartHeight) +
         "\n";
  return svg + "</svg>\n";
}

}  // namespace orvex_cli
