#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace graph_builder {

// A point in degrees.
struct LonLat {
  double lon = 0.0;
  double lat = 0.0;
};

// One closed ring of a country boundary (first point repeated at the end).
using Ring = std::vector<LonLat>;

// The polygons of the countries whose boundary relations were complete,
// with a point lookup. A point lies in a country when a ray from it crosses
// that country's rings an odd number of times (outer and inner rings alike,
// so holes and enclaves need no roles). Each country keeps its boundary
// segments bucketed by latitude band, so a lookup tests only the segments
// of one band.
class CountryPolygons {
 public:
  // Adds a country (number 1 … 46 of the country table) with its rings.
  void add_country(std::uint8_t number, const std::vector<Ring>& rings);
  // Number given to points outside every country (0 = none).
  void set_fallback(std::uint8_t number) noexcept { fallback_ = number; }

  // Country number at a point: the first added country containing it, else
  // the fallback.
  std::uint8_t country_at(double lat, double lon) const noexcept;

 private:
  struct Segment {
    LonLat a;
    LonLat b;
  };
  struct Country {
    std::uint8_t number = 0;
    double min_lat = 0.0;
    double max_lat = 0.0;
    double min_lon = 0.0;
    double max_lon = 0.0;
    double band_height = 1.0;
    std::vector<std::vector<Segment>> bands;
  };
  static bool contains(const Country& country, double lat, double lon) noexcept;

  std::vector<Country> countries_;
  std::uint8_t fallback_ = 0;
};

}  // namespace graph_builder
