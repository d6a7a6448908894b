#pragma once

#include <string>
#include <vector>

namespace orvex_bench {

// One benchmark trip: where it starts and where it ends.
struct TripPair {
  double from_lon = 0.0;
  double from_lat = 0.0;
  double to_lon = 0.0;
  double to_lat = 0.0;
};

// The trips of a file such as bench/data/liechtenstein-pairs.tsv: start
// longitude, start latitude, end longitude, end latitude per line, separated
// by white space. Lines that do not hold four numbers are skipped; a file
// that cannot be read gives no trips.
std::vector<TripPair> read_trip_pairs(const std::string& path);

}  // namespace orvex_bench
