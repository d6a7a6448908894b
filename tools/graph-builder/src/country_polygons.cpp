/*
 * Finds the country a point lies in, using each country's rings. add_country works out a bounding
 * box and cuts its latitude range into bands. Each ring segment is listed in every band its
 * latitude range overlaps. contains checks only the segments of the point's band, with an even-odd
 * count of crossings to the east, so inner rings make holes. country_at returns the first
 * containing country in the order they were added, else fallback_.
 */
#include "graph_builder/country_polygons.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph_builder {
namespace {

constexpr std::size_t kSegmentsPerBand = 8;
constexpr std::size_t kMaxBands = 1u << 16;

std::size_t band_of(double lat, double min_lat, double band_height, std::size_t band_count) noexcept {
  const double band = std::floor((lat - min_lat) / band_height);
  // The clamp keeps a point at max_lat, which floor() would put one band too high, in the last
  // band.
  return static_cast<std::size_t>(std::clamp(band, 0.0, static_cast<double>(band_count - 1)));
}

}  // namespace

void CountryPolygons::add_country(std::uint8_t number, const std::vector<Ring>& rings) {
  Country country;
  country.number = number;
  country.min_lat = country.min_lon = std::numeric_limits<double>::max();
  country.max_lat = country.max_lon = std::numeric_limits<double>::lowest();
  std::size_t segment_count = 0;
  for (const Ring& ring : rings) {
    for (const LonLat& point : ring) {
      country.min_lat = std::min(country.min_lat, point.lat);
      country.max_lat = std::max(country.max_lat, point.lat);
      country.min_lon = std::min(country.min_lon, point.lon);
      country.max_lon = std::max(country.max_lon, point.lon);
    }
    // This counts points, so a ring of n points adds n.
    segment_count += ring.size();
  }
  if (segment_count == 0) {
    return;
  }
  // This gives about kSegmentsPerBand segments per band, limited to 1 to 65536 bands. A 1000-point
  // country gets 125 bands.
  const std::size_t band_count = std::clamp<std::size_t>(segment_count / kSegmentsPerBand, 1, kMaxBands);
  // The 1e-9 floor stops a division by zero when all points share one latitude.
  country.band_height = std::max((country.max_lat - country.min_lat) / static_cast<double>(band_count), 1e-9);
  country.bands.resize(band_count);
  for (const Ring& ring : rings) {
    // The ring is not wrapped, so it must already be closed, with its last point equal to its
    // first, as join_rings gives.
    for (std::size_t i = 1; i < ring.size(); ++i) {
      const Segment segment{ring[i - 1], ring[i]};
      const std::size_t first =
          band_of(std::min(segment.a.lat, segment.b.lat), country.min_lat, country.band_height, band_count);
      const std::size_t last =
          band_of(std::max(segment.a.lat, segment.b.lat), country.min_lat, country.band_height, band_count);
      for (std::size_t band = first; band <= last; ++band) {
        country.bands[band].push_back(segment);
      }
    }
  }
  countries_.push_back(std::move(country));
}

bool CountryPolygons::contains(const Country& country, double lat, double lon) noexcept {
  if (lat < country.min_lat || lat > country.max_lat || lon < country.min_lon || lon > country.max_lon) {
    return false;
  }
  // Every segment that crosses this latitude is in this band, because each segment is listed in
  // all the bands it spans.
  const auto& band = country.bands[band_of(lat, country.min_lat, country.band_height, country.bands.size())];
  bool inside = false;
  for (const Segment& segment : band) {
    // The half-open test counts a vertex shared by two segments once. It never picks a horizontal
    // segment, so the division below is never by zero.
    if ((segment.a.lat > lat) != (segment.b.lat > lat)) {
      const double crossing_lon = segment.a.lon + (lat - segment.a.lat) * (segment.b.lon - segment.a.lon) /
                                                      (segment.b.lat - segment.a.lat);
      // A crossing counts only east of the point; an odd count means inside.
      if (lon < crossing_lon) {
        inside = !inside;
      }
    }
  }
  return inside;
}

std::uint8_t CountryPolygons::country_at(double lat, double lon) const noexcept {
  for (const Country& country : countries_) {
    if (contains(country, lat, lon)) {
      return country.number;
    }
  }
  return fallback_;
}

}  // namespace graph_builder
