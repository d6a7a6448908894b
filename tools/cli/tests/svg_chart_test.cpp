/*
 * Tests the SVG chart helpers. These are the choice of round axis bounds and steps, the tick
 * positions and labels, XML escaping, and a whole line chart parsed back with expat to check where
 * its points, marks and labels land. An empty chart is checked to show its message in place of a
 * series.
 */
#include "orvex_cli/svg_chart.hpp"

#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xml_document.hpp"

namespace orvex_cli {
namespace {

using ::testing::ElementsAre;
using testing::parse_xml;
using testing::svg_points;

TEST(SvgChartTest, NiceAxesHaveRoundBoundsAndSteps) {
  struct Case {
    double lo, hi;
    int ticks;
    double min, max, step;
  };
  // For example, 0 … 23.4 with 5 ticks becomes 0 … 25 in steps of 5. A zero-width range such as
  // 455 … 455 is widened to 454 … 456. Bounds given high before low are put in order.
  const Case cases[] = {
      {0.0, 23.4, 5, 0.0, 25.0, 5.0},       {412.0, 587.0, 4, 400.0, 600.0, 50.0},
      {0.0, 100.0, 5, 0.0, 100.0, 20.0},    {-3.2, 101.0, 5, -25.0, 125.0, 25.0},
      {0.0, 0.7, 5, 0.0, 0.8, 0.2},         {0.0, 1.0, 4, 0.0, 1.0, 0.25},
      {455.0, 455.0, 4, 454.0, 456.0, 0.5}, {10.0, 0.0, 5, 0.0, 10.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << " … " << c.hi);
    const AxisScale axis = nice_axis(c.lo, c.hi, c.ticks);
    EXPECT_DOUBLE_EQ(axis.min, c.min);
    EXPECT_DOUBLE_EQ(axis.max, c.max);
    EXPECT_DOUBLE_EQ(axis.step, c.step);
  }
  // An infinite bound falls back to 0 … 1, and the tick count is left at its default.
  const AxisScale broken = nice_axis(0.0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(broken.min, 0.0);
  EXPECT_EQ(broken.max, 1.0);
}

TEST(SvgChartTest, TicksAndLabels) {
  // Ticks run from min to max inclusive in steps of step, including through zero for a negative
  // min.
  EXPECT_THAT(AxisScale({0.0, 25.0, 5.0}).ticks(), ElementsAre(0.0, 5.0, 10.0, 15.0, 20.0, 25.0));
  EXPECT_THAT(AxisScale({-0.5, 0.5, 0.25}).ticks(), ElementsAre(-0.5, -0.25, 0.0, 0.25, 0.5));
  EXPECT_THAT(AxisScale({0.0, 3.1, 1.0}).ticks(), ElementsAre(0.0, 1.0, 2.0, 3.0));  // none past the end
  // Whole values print with no decimal point. Fractional values print with only as many places as
  // the value needs.
  EXPECT_EQ(AxisScale({0.0, 25.0, 5.0}).label(15.0), "15");
  EXPECT_EQ(AxisScale({0.0, 1.0, 0.25}).label(0.75), "0.75");
  // Floating-point noise from repeated steps must not reach the label.
  EXPECT_EQ(AxisScale({0.0, 1.0, 0.2}).label(0.6000000000000001), "0.6");
  EXPECT_EQ(AxisScale({-50.0, 125.0, 25.0}).label(-50.0), "-50");
  EXPECT_EQ(AxisScale({0.0, 10.0, 2.5}).label(7.5), "7.5");
  EXPECT_EQ(AxisScale({-1.0, 1.0, 0.5}).label(-1e-17), "0.0");  // never "-0.0"
}

TEST(SvgChartTest, XmlEscaping) {
  // All five XML special characters are replaced by their entities.
  EXPECT_EQ(xml_escape("A&B <C> \"q\" 'a'"), "A&amp;B &lt;C&gt; &quot;q&quot; &apos;a&apos;");
  // The control byte \x01 is dropped, while the tab and the multi-byte UTF-8 sequence pass through
  // unchanged.
  EXPECT_EQ(xml_escape("Z\xC3\xBCrich\x01\tok"), "Z\xC3\xBCrich\tok");
}

// The two points at 1.6 km make a vertical jump, as at a charging stop. y_must_span forces the y
// axis to cover 0 … 100 % even though the data only spans 12.5 … 85. x_marks asks for one vertical
// mark at that jump.
LineChart sample_chart() {
  return LineChart{.id = "chart",
                   .title = "State of charge",
                   .x_label = "Distance (km)",
                   .y_label = "State of charge (%)",
                   .colour = "#00aa00",
                   .points = {{0.0, 80.0}, {1.6, 12.5}, {1.6, 85.0}, {3.1, 43.2}},
                   .x_max = 3.1,
                   .y_must_span = ValueRange{0.0, 100.0},
                   .x_marks = {1.6}};
}

TEST(SvgChartTest, ChartPlacesValuesOnLabelledAxes) {
  // line_chart_svg returns a fragment, so it is wrapped in <svg> to give the parser a single root.
  // With the chart at x = 20 and 920 px wide, a 58 px left margin puts 0 km at 78 and 3.1 km at
  // 940.
  const std::string svg = "<svg>" + line_chart_svg(sample_chart(), 20.0, 100.0, 920.0, 190.0) + "</svg>";
  const auto parsed = parse_xml(svg);
  ASSERT_TRUE(parsed.document) << parsed.error;
  const auto& document = *parsed.document;
  ASSERT_EQ(document.with_class("series").size(), 1u);
  const auto points = svg_points(document.with_class("series")[0]->attribute("points"));
  ASSERT_EQ(points.size(), 4u);
  // x: 0 … 3.1 km over the plot width (920 − 58 px from x = 78); y: 0 … 100 %
  // from the bottom up.
  const double left = points[0].first;
  const double right = points[3].first;
  EXPECT_NEAR(left, 78.0, 0.051);
  EXPECT_NEAR(right, 940.0, 0.051);
  EXPECT_NEAR(points[1].first, points[2].first, 1e-9);
  EXPECT_NEAR((points[1].first - left) / (right - left), 1.6 / 3.1, 2e-3);
  EXPECT_GT(points[1].second, points[0].second);  // 12.5 % lies below 80 %
  EXPECT_LT(points[2].second, points[0].second);  // 85 % above
  // The pixels per percent are measured from two points, then used to check that the 80 % to 12.5
  // % gap matches. This shows the y axis is linear.
  const double per_percent = (points[1].second - points[2].second) / (85.0 - 12.5);
  EXPECT_NEAR((points[1].second - points[0].second) / per_percent, 80.0 - 12.5, 0.1);

  ASSERT_EQ(document.with_class("mark").size(), 1u);
  // The mark must sit at the same x as the jump in the series.
  EXPECT_NEAR(std::stod(document.with_class("mark")[0]->attribute("x1")), points[1].first, 0.051);
  EXPECT_EQ(document.with_class("x-label")[0]->text, "Distance (km)");
  EXPECT_EQ(document.with_class("y-label")[0]->text, "State of charge (%)");
  EXPECT_EQ(document.with_class("title")[0]->text, "State of charge");
  std::vector<std::string> tick_labels;
  for (const auto* label : document.named("text")) tick_labels.push_back(label->text);
  // 0, 20 and 100 come from the y axis and 3 comes from the x axis.
  EXPECT_THAT(tick_labels, ::testing::IsSupersetOf({"0", "20", "100", "3"}));
  EXPECT_THAT(tick_labels, ::testing::Not(::testing::Contains("4")));  // the axis ends with the route
}

TEST(SvgChartTest, EmptyChartSaysSo) {
  LineChart chart = sample_chart();
  chart.points.clear();
  // The "<" in the text would make the parse fail unless the chart escapes it. The parser decodes
  // it again, so the raw text is expected back.
  chart.empty_text = "no <data>";
  const auto parsed = parse_xml("<svg>" + line_chart_svg(chart, 0.0, 0.0, 400.0, 190.0) + "</svg>");
  ASSERT_TRUE(parsed.document) << parsed.error;
  ASSERT_EQ(parsed.document->with_class("empty").size(), 1u);
  EXPECT_EQ(parsed.document->with_class("empty")[0]->text, "no <data>");
  EXPECT_TRUE(parsed.document->with_class("series").empty());
}

}  // namespace
}  // namespace orvex_cli
