#pragma once

#include <span>

#include "common/haversine.hpp"
#include "orvex_cli/map_box.hpp"

namespace orvex_cli {

// A position on a picture, in pixels from its top-left corner.
struct PicturePoint {
  double x = 0.0;
  double y = 0.0;
};

// The box around `points` grown on every side by `margin` of its height and
// width, and at least by `min_margin_deg` degrees. Empty input gives an
// empty box at (0, 0).
MapBox bounding_box(std::span<const MapPoint> points, double margin, double min_margin_deg);

// Places latitudes and longitudes on a picture: an equirectangular
// projection with longitudes shrunk by the cosine of the box's middle
// latitude, north up, the box fitted into the picture keeping its shape and
// centred in it.
class MapProjection {
 public:
  MapProjection(const MapBox& box, double width, double height);

  PicturePoint project(const MapPoint& point) const;
  // Pixels per metre on the ground, in both directions.
  double pixels_per_metre() const noexcept { return pixels_per_degree_ / kMetresPerDegree; }

  // The picture height that shows the box at `width` keeping its shape,
  // within min_height … max_height.
  static double fitted_height(const MapBox& box, double width, double min_height, double max_height);
  // The box grown about its centre, east-west or north-south, to the shape
  // of a width × height picture: all that the picture shows of the map.
  static MapBox shown_box(const MapBox& box, double width, double height);

 private:
  static constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;

  double cos_latitude_ = 1.0;
  double pixels_per_degree_ = 1.0;  // of latitude
  double centre_x_deg_ = 0.0;       // longitude × cos(latitude)
  double centre_latitude_ = 0.0;
  double width_ = 0.0;
  double height_ = 0.0;
};

}  // namespace orvex_cli
