/*
 * Fits geographic points into a picture with an equirectangular projection. Longitudes are shrunk
 * by the cosine of the box's middle latitude, so a degree east and a degree north have about the
 * same length near the middle. bounding_box pads the points' box, fitted_height and shown_box
 * match a box to a picture's shape, and MapProjection maps points to picture coordinates centred
 * on the box, with y growing downwards.
 */
#include "orvex_cli/map_projection.hpp"

#include <algorithm>
#include <cmath>

#include "common/haversine.hpp"

namespace orvex_cli {
namespace {

double middle_latitude_cos(const MapBox& box) {
  return std::cos((box.min_latitude + box.max_latitude) / 2.0 * common::kDegToRad);
}

// The box's extent in degrees of latitude, east-west shrunk by the cosine.
struct Extent {
  double width_deg;
  double height_deg;
};

Extent extent_of(const MapBox& box) {
  return {(box.max_longitude - box.min_longitude) * middle_latitude_cos(box),
          box.max_latitude - box.min_latitude};
}

}  // namespace

MapBox bounding_box(std::span<const MapPoint> points, double margin, double min_margin_deg) {
  if (points.empty()) return {};
  // Starts from the first point, so min and max never begin at a value that lies outside the
  // points.
  MapBox box{points[0].latitude, points[0].longitude, points[0].latitude, points[0].longitude};
  for (const MapPoint& point : points) {
    box.min_latitude = std::min(box.min_latitude, point.latitude);
    box.max_latitude = std::max(box.max_latitude, point.latitude);
    box.min_longitude = std::min(box.min_longitude, point.longitude);
    box.max_longitude = std::max(box.max_longitude, point.longitude);
  }
  // Each side grows by margin times the span, but at least min_margin_deg, so a single point still
  // gets a box with width; a 0.2° span with margin 0.05 grows 0.01° on each side.
  const double grow_latitude = std::max((box.max_latitude - box.min_latitude) * margin, min_margin_deg);
  const double grow_longitude = std::max((box.max_longitude - box.min_longitude) * margin, min_margin_deg);
  box.min_latitude -= grow_latitude;
  box.max_latitude += grow_latitude;
  box.min_longitude -= grow_longitude;
  box.max_longitude += grow_longitude;
  return box;
}

MapProjection::MapProjection(const MapBox& box, double width, double height)
    : cos_latitude_(middle_latitude_cos(box)),
      centre_x_deg_((box.min_longitude + box.max_longitude) / 2.0 * middle_latitude_cos(box)),
      centre_latitude_((box.min_latitude + box.max_latitude) / 2.0),
      width_(width),
      height_(height) {
  const Extent extent = extent_of(box);
  // A zero extent (one point, or a line along one axis) leaves that axis unconstrained; HUGE_VAL
  // loses every min.
  const double by_width = extent.width_deg > 0.0 ? width / extent.width_deg : HUGE_VAL;
  const double by_height = extent.height_deg > 0.0 ? height / extent.height_deg : HUGE_VAL;
  // The smaller scale keeps the whole box inside the picture along both axes.
  pixels_per_degree_ = std::min(by_width, by_height);
  // Both extents zero: falls back to 1 pixel per degree, which puts the lone point in the middle.
  if (!std::isfinite(pixels_per_degree_)) pixels_per_degree_ = 1.0;
}

PicturePoint MapProjection::project(const MapPoint& point) const {
  // Shrunk longitude minus the centre's shrunk longitude, in the same degree measure as latitude.
  const double x_deg = point.longitude * cos_latitude_ - centre_x_deg_;
  // Reversed, since picture y grows downwards while latitude grows northwards.
  const double y_deg = centre_latitude_ - point.latitude;
  return {width_ / 2.0 + x_deg * pixels_per_degree_, height_ / 2.0 + y_deg * pixels_per_degree_};
}

double MapProjection::fitted_height(const MapBox& box, double width, double min_height, double max_height) {
  const Extent extent = extent_of(box);
  // Written as a negated comparison so that a NaN width also gives the maximum height.
  if (!(extent.width_deg > 0.0)) return max_height;
  // For example width 800 with an extent 2 wide and 1 tall gives 400, then kept within the bounds.
  return std::clamp(width * extent.height_deg / extent.width_deg, min_height, max_height);
}

MapBox MapProjection::shown_box(const MapBox& box, double width, double height) {
  const double cos_latitude = middle_latitude_cos(box);
  const Extent extent = extent_of(box);
  if (!(width > 0.0) || !(height > 0.0) || !(cos_latitude > 0.0)) return box;
  const double picture_ratio = height / width;
  double width_deg = extent.width_deg;
  double height_deg = extent.height_deg;
  // Only the axis too short for the picture's ratio is widened: a 1 × 1 extent for an 800 × 400
  // picture keeps height 1 and grows width to 2.
  if (height_deg < width_deg * picture_ratio) {
    height_deg = width_deg * picture_ratio;
  } else {
    width_deg = height_deg / picture_ratio;
  }
  const double centre_latitude = (box.min_latitude + box.max_latitude) / 2.0;
  const double centre_longitude = (box.min_longitude + box.max_longitude) / 2.0;
  // Turns the shrunk width back into degrees of longitude at the middle latitude.
  const double half_longitude = width_deg / cos_latitude / 2.0;
  return {centre_latitude - height_deg / 2.0, centre_longitude - half_longitude,
          centre_latitude + height_deg / 2.0, centre_longitude + half_longitude};
}

}  // namespace orvex_cli
