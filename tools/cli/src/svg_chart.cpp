/*
 * Renders a titled line chart as one SVG group at a given position and size. line_chart_svg takes
 * the range of the finite points, widened by any required y span. It builds an x axis from 0 to
 * the route's end and a y axis rounded outward to round steps. It places both with the plot
 * rectangle in a PlotArea that converts values to pixels. It then emits the title, axes, grid and
 * tick labels, followed by either the marks and polyline or an empty-chart message. AxisScale
 * supplies tick positions and labels, and every piece of text passes through xml_escape.
 */
#include "orvex_cli/svg_chart.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace orvex_cli {
namespace {

// Margins that are reserved around the plot area, in pixels.
constexpr double kTitleHeight = 22.0;
constexpr double kAxisLabelWidth = 58.0;   // y tick labels and the y label
constexpr double kAxisLabelHeight = 36.0;  // x tick labels and the x label

// Rounds a positive step up to 1, 2, 2.5 or 5 times a power of ten. For example, 37 gives
// magnitude 10 and normalized 3.7, which becomes 50; 0.13 becomes 0.2. The 1e-9 slack lets
// 2.0000000001 count as 2.
double round_step(double raw) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normalized = raw / magnitude;
  for (const double round : {1.0, 2.0, 2.5, 5.0}) {
    if (normalized <= round * (1.0 + 1e-9)) return round * magnitude;
  }
  return 10.0 * magnitude;
}

// Maps chart values to pixels inside the plot area.
struct PlotArea {
  double left, top, width, height;
  AxisScale x, y;

  // py subtracts from the bottom edge because SVG y grows downward. Both methods divide by the
  // axis span, so they rely on max being greater than min.
  double px(double value) const { return left + (value - x.min) / (x.max - x.min) * width; }
  double py(double value) const { return top + height - (value - y.min) / (y.max - y.min) * height; }
};

std::string axes(const PlotArea& area, const LineChart& chart) {
  std::string svg = "<g class=\"axes\" stroke=\"#888\" stroke-width=\"1\">";
  svg += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\"/>", area.left,
                     area.top + area.height, area.left + area.width, area.top + area.height);
  svg += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\"/>", area.left, area.top,
                     area.left, area.top + area.height);
  svg += "</g><g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">";
  // Grid lines are horizontal only, one at each y tick.
  for (const double tick : area.y.ticks()) {
    svg += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\"/>", area.left,
                       area.py(tick), area.left + area.width, area.py(tick));
  }
  svg += "</g><g class=\"tick-labels\" font-size=\"11\" fill=\"#444\">";
  for (const double tick : area.x.ticks()) {
    svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>", area.px(tick),
                       area.top + area.height + 14.0, area.x.label(tick));
  }
  for (const double tick : area.y.ticks()) {
    svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>", area.left - 6.0,
                       area.py(tick) + 4.0, area.y.label(tick));
  }
  svg += "</g>";
  svg += fmt::format(
      "<text class=\"x-label\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"12\">{}</text>",
      area.left + area.width / 2.0, area.top + area.height + 32.0, xml_escape(chart.x_label));
  // The y label sits 12 px inside the left margin and is rotated a quarter turn about its own
  // anchor, so it reads bottom to top.
  const double y_label_x = area.left - kAxisLabelWidth + 12.0;
  const double y_label_y = area.top + area.height / 2.0;
  svg += fmt::format(
      "<text class=\"y-label\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"12\" "
      "transform=\"rotate(-90 {:.1f} {:.1f})\">{}</text>",
      y_label_x, y_label_y, y_label_x, y_label_y, xml_escape(chart.y_label));
  return svg;
}

std::string series(const PlotArea& area, const LineChart& chart) {
  std::string points;
  for (const ChartPoint& point : chart.points) {
    // Points with a NaN or infinite coordinate are skipped, so the polyline joins the points on
    // either side of them.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
    if (!points.empty()) points += ' ';
    points += fmt::format("{:.1f},{:.1f}", area.px(point.x), area.py(point.y));
  }
  std::string svg;
  // Marks are emitted before the polyline, so the polyline is drawn over them.
  for (const double mark : chart.x_marks) {
    svg += fmt::format(
        "<line class=\"mark\" x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#f29900\" "
        "stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>",
        area.px(mark), area.top, area.px(mark), area.top + area.height);
  }
  svg += fmt::format(
      "<polyline class=\"series\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\" stroke-linejoin=\"round\" "
      "points=\"{}\"/>",
      xml_escape(chart.colour), points);
  return svg;
}

// From 0 to exactly `x_max` (the route's end), ticked at round steps.
AxisScale distance_axis(double x_max) {
  // Writing !(x_max > 0.0) also catches NaN. Such input falls back to a 0–1 axis.
  if (!(x_max > 0.0) || !std::isfinite(x_max)) return nice_axis(0.0, 1.0);
  AxisScale axis = nice_axis(0.0, x_max);
  // The right edge is set to exactly x_max instead of the rounded-up maximum, so the last tick may
  // fall short of the edge.
  axis.max = x_max;
  return axis;
}

}  // namespace

std::vector<double> AxisScale::ticks() const {
  std::vector<double> values;
  // The 1e-9 slack keeps a span that is an exact multiple of the step from losing its last tick.
  // For example, 0 to 50 with step 10 gives 6 ticks: 0, 10 … 50.
  const double count = std::floor((max - min) / step + 1e-9);
  for (double i = 0.0; i <= count; i += 1.0) values.push_back(min + i * step);
  return values;
}

std::string AxisScale::label(double value) const {
  // Picks the fewest decimals, at most 6, that show the step exactly: step 50 gives 0, 0.2 gives
  // 1, 2.5 gives 1 ("7.5"). Every label on one axis therefore has the same number of decimals.
  int decimals = 0;
  while (decimals < 6) {
    const double scaled = step * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) break;
    ++decimals;
  }
  // Values within half a step of zero print as 0, so a tiny negative value caused by rounding
  // error does not print as "-0".
  const double shown = std::abs(value) < step / 2.0 ? 0.0 : value;  // no "-0"
  return fmt::format("{:.{}f}", shown, decimals);
}

AxisScale nice_axis(double lo, double hi, int target_ticks) {
  // Non-finite bounds give a value-initialised AxisScale.
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
  if (hi < lo) std::swap(lo, hi);
  // A flat range is widened by 1 on each side, so 5..5 becomes 4..6.
  if (hi == lo) {
    lo -= 1.0;
    hi += 1.0;
  }
  // Example: 3..47 with 5 target ticks gives a raw step of 8.8, which rounds to 10, so the axis
  // runs 0..50. The max with 1 guards against a zero or negative tick target.
  const double step = round_step((hi - lo) / std::max(target_ticks, 1));
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

std::string xml_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Control characters other than tab, newline and carriage return are dropped, because XML
        // 1.0 does not allow them in text. Bytes 0x80 and above are kept as they are.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') escaped += c;
    }
  }
  return escaped;
}

std::string line_chart_svg(const LineChart& chart, double left, double top, double width, double height) {
  // The x range starts at the chart's x_max and only grows if a point lies beyond it.
  double x_max = chart.x_max;
  // y starts at an impossible range, so the first finite point sets both ends. If y_min > y_max is
  // still true later, nothing finite widened the range.
  double y_min = HUGE_VAL;
  double y_max = -HUGE_VAL;
  for (const ChartPoint& point : chart.points) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
    x_max = std::max(x_max, point.x);
    y_min = std::min(y_min, point.y);
    y_max = std::max(y_max, point.y);
  }
  // The required span widens the y range even when the data is narrower, and it counts as data
  // when there are no finite points.
  if (chart.y_must_span) {
    y_min = std::min(y_min, chart.y_must_span->lo);
    y_max = std::max(y_max, chart.y_must_span->hi);
  }
  const bool has_points = y_min <= y_max;
  const PlotArea area{left + kAxisLabelWidth,  top + kTitleHeight,
                      width - kAxisLabelWidth, height - kTitleHeight - kAxisLabelHeight,
                      distance_axis(x_max),    has_points ? nice_axis(y_min, y_max) : nice_axis(0.0, 1.0)};

  std::string svg = fmt::format("<g id=\"{}\" font-family=\"sans-serif\">", xml_escape(chart.id));
  svg += fmt::format(
      "<text class=\"title\" x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"14\" font-weight=\"bold\">{}</text>", left,
      top + 15.0, xml_escape(chart.title));
  svg += axes(area, chart);
  // The message appears only when there are no points at all. Points that are all non-finite still
  // go to series and produce an empty polyline.
  if (chart.points.empty()) {
    svg += fmt::format(
        "<text class=\"empty\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-size=\"12\" "
        "fill=\"#888\">{}</text>",
        area.left + area.width / 2.0, area.top + area.height / 2.0, xml_escape(chart.empty_text));
  } else {
    svg += series(area, chart);
  }
  return svg + "</g>";
}

}  // namespace orvex_cli
