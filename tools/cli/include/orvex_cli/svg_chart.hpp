#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex_cli {

// A value axis with round bounds and a round step (1, 2, 2.5 or 5 × 10^k).
struct AxisScale {
  double min = 0.0;
  double max = 1.0;
  double step = 1.0;

  // The tick values min, min + step, … up to max.
  std::vector<double> ticks() const;
  // A tick value as its label, with as many decimals as the step needs.
  std::string label(double value) const;
};

// The axis for values lo … hi with about `target_ticks` steps: the step is
// the round value nearest above (hi − lo) / target_ticks, and the bounds are
// lo and hi rounded outwards to it. A range without width is widened by 1
// on each side; non-finite bounds give 0 … 1.
AxisScale nice_axis(double lo, double hi, int target_ticks = 5);

// Text for XML: & < > " and ' as entities, and characters XML 1.0 does not
// allow (control characters other than tab and line breaks) dropped.
std::string xml_escape(std::string_view text);

struct ChartPoint {
  double x = 0.0;
  double y = 0.0;
};

struct ValueRange {
  double lo = 0.0;
  double hi = 0.0;
};

// One line chart against distance, with labelled axes.
struct LineChart {
  std::string id{};       // of the chart's group element
  std::string title{};    // above the chart
  std::string x_label{};  // under the x axis
  std::string y_label{};  // beside the y axis
  std::string colour{};   // of the line
  std::vector<ChartPoint> points{};
  double x_max = 0.0;                       // the x axis ends here, or at the last point beyond it
  std::optional<ValueRange> y_must_span{};  // values the y axis shows in any case
  std::vector<double> x_marks{};            // dashed vertical lines (charging stops)
  std::string empty_text = "no data";       // shown without points
};

// The chart as an SVG group placed at (left, top) in a width × height box
// that holds the title, the axes and their labels.
std::string line_chart_svg(const LineChart& chart, double left, double top, double width, double height);

}  // namespace orvex_cli
