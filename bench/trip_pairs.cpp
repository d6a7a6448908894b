/*
 * Reads trip coordinates line by line into TripPair values, keeping a line only when its first
 * four fields parse as numbers.
 */
#include "trip_pairs.hpp"

#include <fstream>
#include <sstream>

namespace orvex_bench {

std::vector<TripPair> read_trip_pairs(const std::string& path) {
  std::ifstream in(path);
  std::vector<TripPair> pairs;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TripPair pair;
    // Any fields after the fourth are ignored.
    if (fields >> pair.from_lon >> pair.from_lat >> pair.to_lon >> pair.to_lat) {
      pairs.push_back(pair);
    }
  }
  return pairs;
}

}  // namespace orvex_bench
