/*
 * Renders the fixture trip with fixed trip marks and a hand-built set of roads, parses the SVG
 * back into a flat element list, and checks where things lie in pixel space. The tests cover which
 * elements and references may appear, the marker positions relative to the route line, how roads
 * are grouped into three width classes drawn under the route, the profile charts below the map,
 * drawing with missing data, and how plan_picture_box and picture_zoom size the map.
 */
#include "orvex_cli/plan_svg.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan_fixture.hpp"
#include "xml_document.hpp"

namespace orvex_cli {
namespace {

using testing::parse_xml;
using testing::svg_points;
using testing::XmlDocument;
using testing::XmlElement;

// Start, destination and one via on the fixture's first, last and second vertices.
TripMarks trip_marks() { return {{47.0, 9.0}, {47.0, 9.04}, {{47.0, 9.01}}}; }

// Six segments, each a flat longitude, latitude list, covering highway values that the picture is
// expected to sort into major, medium and minor classes.
routing::GetRoadSegmentsResponse roads() {
  routing::GetRoadSegmentsResponse response;
  const auto add = [&](const char* highway, double lon1, double lat1, double lon2, double lat2) {
    routing::RoadSegment* segment = response.add_segments();
    segment->set_highway(highway);
    for (const double value : {lon1, lat1, lon2, lat2}) segment->add_coordinates(value);
  };
  add("motorway", 9.0, 47.002, 9.04, 47.002);
  add("primary_link", 9.02, 47.0, 9.02, 47.002);
  add("secondary", 9.01, 47.0, 9.01, 46.998);
  add("residential", 9.03, 47.0, 9.03, 47.001);
  add("road", 9.03, 47.001, 9.035, 47.001);
  add("service", 9.03, 47.0, 9.031, 46.999);
  return response;
}

// A parse failure is recorded as a non-fatal failure and an empty document is returned, so the
// calling test goes on and fails at its own checks.
XmlDocument picture(const orvex_router::PlanRouteResponse& plan, const TripMarks& marks = trip_marks()) {
  const auto parsed = parse_xml(plan_svg(plan, marks, roads()));
  EXPECT_TRUE(parsed.document) << parsed.error;
  return parsed.document.value_or(XmlDocument{});
}

// The centre of a marker group: its circle, or the middle of its square.
std::pair<double, double> marker_centre(const XmlDocument& document, const std::string& id) {
  // Elements are a flat list in document order, each with a depth; a marker's shapes are the
  // elements right after it that are deeper.
  const auto& elements = document.elements;
  const auto group = std::find_if(elements.begin(), elements.end(),
                                  [&](const XmlElement& e) { return e.attribute("id") == id; });
  // A missing id, or an element with nothing after it, gives (-1, -1), which is far from any route
  // point, so near() fails.
  if (group == elements.end() || group + 1 == elements.end()) return {-1.0, -1.0};
  for (auto shape = group + 1; shape != elements.end() && shape->depth > group->depth; ++shape) {
    if (shape->name == "circle")
      return {std::stod(shape->attribute("cx")), std::stod(shape->attribute("cy"))};
    if (shape->name == "rect") {
      // The 10 px offset is half the side of the marker square, measured from its corner.
      return {std::stod(shape->attribute("x")) + 10.0, std::stod(shape->attribute("y")) + 10.0};
    }
  }
  return {-1.0, -1.0};
}

TEST(PlanSvgTest, SelfContainedWellFormedPicture) {
  const std::string svg = plan_svg(testing::charging_trip(), trip_marks(), roads());
  const auto parsed = parse_xml(svg);
  ASSERT_TRUE(parsed.document) << parsed.error;
  const XmlDocument& document = *parsed.document;
  ASSERT_FALSE(document.elements.empty());
  EXPECT_EQ(document.elements[0].name, "svg");
  EXPECT_EQ(document.elements[0].attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_FALSE(document.elements[0].attribute("viewBox").empty());
  for (const XmlElement& element : document.elements) {
    // No element that could run code, pull in other content or restyle the page is allowed, and
    // the only url() reference permitted is the map clip path.
    EXPECT_THAT(element.name, ::testing::Not(::testing::AnyOf("script", "image", "foreignObject", "style")));
    for (const auto& [key, value] : element.attributes) {
      EXPECT_THAT(key, ::testing::Not(::testing::HasSubstr("href")));
      if (value.find("url(") != std::string::npos) {
        EXPECT_EQ(value, "url(#map-clip)");
      }
    }
  }
  // Labels are escaped, not dropped: the charger's name reads as written.
  EXPECT_THAT(svg, ::testing::HasSubstr("Hub A&amp;B &lt;Nord&gt;"));
  const XmlElement* charger = document.by_id("charge-1");
  ASSERT_NE(charger, nullptr);
  const auto& elements = document.elements;
  const auto title = std::find_if(elements.begin(), elements.end(), [](const XmlElement& e) {
    return e.name == "title" && e.text.starts_with("Hub");
  });
  ASSERT_NE(title, elements.end());
  // After XML parsing, the title's text is the raw label again, so the escaping lost nothing.
  EXPECT_EQ(title->text, "Hub A&B <Nord>: 12.5 % to 85.0 %, 25 min");
  ASSERT_NE(document.by_id("title"), nullptr);
  EXPECT_EQ(document.by_id("title")->text, "3.1 km, 1 h 30 min, 12.34 kWh, arrival at 43.2 %");
}

TEST(PlanSvgTest, RouteAndMarkersLieWhereTheyBelong) {
  const XmlDocument document = picture(testing::charging_trip());
  const XmlElement* route = document.by_id("route");
  ASSERT_NE(route, nullptr);
  const auto points = svg_points(route->attribute("points"));
  ASSERT_EQ(points.size(), 5u);
  // Due east: x grows in equal steps, y stays.
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Each step east is the same width within 0.11 px, and y stays fixed because all vertices
    // share latitude 47.0.
    EXPECT_NEAR(points[i].first - points[i - 1].first, points[1].first - points[0].first, 0.11);
    EXPECT_NEAR(points[i].second, points[0].second, 1e-9);
  }
  EXPECT_GT(points[1].first, points[0].first);
  const auto near = [](std::pair<double, double> a, std::pair<double, double> b) {
    return std::abs(a.first - b.first) < 0.11 && std::abs(a.second - b.second) < 0.11;
  };
  EXPECT_TRUE(near(marker_centre(document, "start"), points[0]));
  EXPECT_TRUE(near(marker_centre(document, "via-1"), points[1]));
  EXPECT_TRUE(near(marker_centre(document, "destination"), points[4]));
  // The charger sits 0.001° north of the middle vertex: above it, by the
  // scale of the east-west steps shrunk by cos 47°.
  const auto charger = marker_centre(document, "charge-1");
  EXPECT_NEAR(charger.first, points[2].first, 0.11);
  const double px_per_degree_lat =
      (points[1].first - points[0].first) / (0.01 * std::cos(47.0 * std::numbers::pi / 180.0));
  // SVG y grows downward, so a point north of the vertex has a smaller y and the difference is
  // positive.
  EXPECT_NEAR(points[2].second - charger.second, 0.001 * px_per_degree_lat, 0.3);
  ASSERT_NE(document.by_id("scale-bar"), nullptr);
  ASSERT_NE(document.by_id("legend"), nullptr);
}

TEST(PlanSvgTest, RoadsAreDrawnByClass) {
  const XmlDocument document = picture(testing::charging_trip());
  const auto moves = [&](const char* css_class) {
    const auto paths = document.with_class(css_class);
    // Returns -1 when the class is missing or split across several paths, so the counts below fail
    // instead of reading the wrong element.
    if (paths.size() != 1) return -1L;
    const std::string d = paths[0]->attribute("d");
    // Each segment starts with one M move in the path data, so counting M counts the segments.
    return static_cast<long>(std::count(d.begin(), d.end(), 'M'));
  };
  EXPECT_EQ(moves("roads-major"), 2);   // motorway, primary_link
  EXPECT_EQ(moves("roads-medium"), 1);  // secondary
  EXPECT_EQ(moves("roads-minor"), 3);   // residential, road, service
  const auto width = [&](const char* css_class) {
    return std::stod(document.with_class(css_class)[0]->attribute("stroke-width"));
  };
  EXPECT_GT(width("roads-major"), width("roads-medium"));
  EXPECT_GT(width("roads-medium"), width("roads-minor"));
  // Roads lie under the route: drawn before it.
  const auto position = [&](const XmlElement* element) { return element - document.elements.data(); };
  EXPECT_LT(position(document.with_class("roads-major")[0]), position(document.by_id("route")));
}

TEST(PlanSvgTest, ProfilesBelowTheMap) {
  const XmlDocument document = picture(testing::charging_trip());
  for (const char* id : {"elevation-profile", "soc-profile"}) {
    ASSERT_NE(document.by_id(id), nullptr) << id;
  }
  std::vector<std::string> labels;
  for (const XmlElement* label : document.with_class("y-label")) labels.push_back(label->text);
  EXPECT_THAT(labels, ::testing::ElementsAre("Elevation (m)", "State of charge (%)"));
  const auto series = document.with_class("series");
  ASSERT_EQ(series.size(), 2u);
  // The fixture's 3 elevation samples and 4 charge samples, in that order.
  EXPECT_EQ(svg_points(series[0]->attribute("points")).size(), 3u);
  EXPECT_EQ(svg_points(series[1]->attribute("points")).size(), 4u);
  EXPECT_EQ(document.with_class("mark").size(), 1u);  // the charging stop on the charge curve
  // Both charts lie below the map.
  const auto route = svg_points(document.by_id("route")->attribute("points"));
  for (const XmlElement* line : series)
    EXPECT_GT(svg_points(line->attribute("points"))[0].second, route[0].second);
}

TEST(PlanSvgTest, MissingProfilesAndAnEmptyRouteStillDraw) {
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  plan.clear_elevation_profile();
  plan.clear_route_polyline();
  const XmlDocument document = picture(plan);
  // The missing elevation profile becomes a single placeholder text instead of a chart.
  ASSERT_EQ(document.with_class("empty").size(), 1u);
  EXPECT_EQ(document.with_class("empty")[0]->text, "no elevation data");
  ASSERT_NE(document.by_id("route"), nullptr);
  // The route element is still drawn, with no points, and the start marker still comes from the
  // trip marks.
  EXPECT_TRUE(svg_points(document.by_id("route")->attribute("points")).empty());
  EXPECT_NE(document.by_id("start"), nullptr);
}

TEST(PlanSvgTest, PictureBoxAndZoom) {
  // Marks outside the route, with the start south of it and the destination east of it, must widen
  // the box past them.
  const MapBox box = plan_picture_box(testing::charging_trip(), {{46.99, 9.0}, {47.0, 9.05}, {}});
  EXPECT_LT(box.min_latitude, 46.99);   // the start mark
  EXPECT_GT(box.max_latitude, 47.001);  // the charger
  EXPECT_LT(box.min_longitude, 9.0);
  EXPECT_GT(box.max_longitude, 9.05);  // the destination mark
  // The box has the map's shape: 920 px wide, as tall as the route needs
  // within 320 … 760 px. A route due east is grown north-south to 320 px.
  const MapBox east = plan_picture_box(testing::charging_trip(), {{47.0, 9.0}, {47.0, 9.04}, {}});
  const double middle = (east.min_latitude + east.max_latitude) / 2.0;
  const double width_deg =
      (east.max_longitude - east.min_longitude) * std::cos(middle * std::numbers::pi / 180.0);
  const double height_deg = east.max_latitude - east.min_latitude;
  // The width in degrees is scaled by the cosine of the middle latitude, so the ratio compares
  // like units with the 920 by 320 px map.
  EXPECT_NEAR(height_deg / width_deg, 320.0 / 920.0, 1e-9);
  // Centred between the route's 47.0 and the charger's 47.001, the northernmost point.
  EXPECT_NEAR(middle, 47.0005, 1e-9);
  // Longitude span in degrees against the expected zoom: wider boxes get lower zooms, 360° gives
  // 0, and very narrow boxes, even zero width, stay at 18.
  const std::pair<double, int> zooms[] = {{360.0, 0}, {0.02, 14}, {0.25, 10}, {1e-7, 18}, {0.0, 18}};
  for (const auto& [width, zoom] : zooms) {
    EXPECT_EQ(picture_zoom(MapBox{47.0, 9.0, 47.1, 9.0 + width}), zoom) << width;
  }
}

}  // namespace
}  // namespace orvex_cli
