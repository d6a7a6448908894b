#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarnvel_routing/graph_writer.hpp"

namespace graph_builder {

using tarnvel_routing::LabelPool;

// The texts of the graph's four label pools, each text stored once. Label
// indices start at 1; 0 stands for "no label" and is what an empty text
// gets.
class LabelPools {
 public:
  std::uint32_t intern(LabelPool pool, std::string_view text);
  // The texts of `pool` in index order (index i is entry i − 1).
  const std::vector<std::string>& texts(LabelPool pool) const { return pools_[index_of(pool)].texts; }

 private:
  struct Pool {
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::uint32_t> index_of_text;
  };
  static std::size_t index_of(LabelPool pool) { return static_cast<std::size_t>(pool); }

  std::array<Pool, 4> pools_;
};

}  // namespace graph_builder
