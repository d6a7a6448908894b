// The per-thread flat hash map of the triple-aware search, against
// std::map as the model: entries survive growth, and a reset forgets them.

#include "stamped_hash_map.hpp"

#include <cstdint>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace tarnvel_routing::search {
namespace {

// The defaulted == serves the hash map's lookups; the defaulted <=> orders keys for std::map, the
// model.
struct Key {
  std::int64_t id = 0;
  std::uint32_t node = 0;
  friend bool operator==(const Key&, const Key&) = default;
  friend auto operator<=>(const Key&, const Key&) = default;
};

// Few distinct hashes on purpose, so that probing runs past occupied slots.
struct CrowdedHash {
  // At most seven distinct hashes: nodes 3 and 10 both hash to 3, and the ids -1, 0 and 1 of one
  // node always share a hash.
  std::size_t operator()(const Key& key) const noexcept { return static_cast<std::size_t>(key.node % 7); }
};

TEST(StampedHashMapTest, BehavesLikeAMapAcrossGrowthAndResets) {
  StampedHashMap<Key, double, CrowdedHash> map;
  std::mt19937_64 random(5);
  // Zero entries checks that every lookup misses; the large counts make the map grow; each reset
  // must forget the previous round.
  for (const int entries : {0, 3, 2000, 40, 5000, 1}) {
    map.reset();
    std::map<Key, double> model;
    std::uniform_int_distribution<std::uint32_t> node(0, static_cast<std::uint32_t>(entries) + 5);
    // Three draws per entry over a small key range repeat keys, so later values must replace
    // earlier ones, as in the model.
    for (int i = 0; i < entries * 3; ++i) {
      const Key key{static_cast<std::int64_t>(random() % 3) - 1, node(random)};
      const double value = static_cast<double>(i);
      map.insert_or_assign(key, value);
      model[key] = value;
    }
    ASSERT_EQ(map.size(), model.size());
    // Lookups run one node past the drawn range, so some keys are always absent.
    for (std::uint32_t n = 0; n <= static_cast<std::uint32_t>(entries) + 6; ++n) {
      for (std::int64_t id = -1; id <= 1; ++id) {
        const Key key{id, n};
        const auto expected = model.find(key);
        const double* found = map.find(key);
        if (expected == model.end()) {
          EXPECT_EQ(found, nullptr) << id << " " << n;
        } else {
          ASSERT_NE(found, nullptr) << id << " " << n;
          EXPECT_EQ(*found, expected->second);
        }
      }
    }
  }
}

TEST(StampedHashMapTest, GivesItsSlotsBackAboveTheLimit) {
  StampedHashMap<Key, double, CrowdedHash> map;
  map.reset();
  const std::size_t initial = map.slot_bytes();
  for (std::uint32_t n = 0; n < 3000; ++n) {
    map.insert_or_assign(Key{0, n}, 1.0);
  }
  const std::size_t grown = map.slot_bytes();
  ASSERT_GT(grown, initial);
  map.release_above(grown);  // at the limit: kept
  EXPECT_EQ(map.slot_bytes(), grown);
  // A limit below the grown size frees all slots, not just those above it.
  map.release_above(initial);
  EXPECT_EQ(map.slot_bytes(), 0u);
  // After the slots are given back, a reset restores the initial storage and an empty map.
  map.reset();
  EXPECT_EQ(map.slot_bytes(), initial);
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.find(Key{0, 5}), nullptr);
  map.insert_or_assign(Key{1, 5}, 2.0);
  ASSERT_NE(map.find(Key{1, 5}), nullptr);
  EXPECT_EQ(*map.find(Key{1, 5}), 2.0);
}

}  // namespace
}  // namespace tarnvel_routing::search
