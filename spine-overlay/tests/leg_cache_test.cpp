/*
 * Exercises the leg cache and the profile fingerprints it is keyed by. profile_fingerprint turns a
 * routing profile into text that becomes the last field of a LegKey. LegCache maps a whole key to
 * either a RoutePath or a RouteFindError, kept within a byte bound. find_leg consults a cache
 * before searching and fills it after. The later tests check that cached answers equal uncached
 * ones, that the approach and the step limit split keys apart, and that four threads sharing a
 * cache small enough to keep evicting still get each search's own answer.
 */
#include "spine_overlay/leg_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "chain_overlay_fixture.hpp"
#include "spine_overlay/stitch.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::RouteFindError;
using tarnvel_routing::RoutePath;
using tarnvel_routing::RouteResult;
using tarnvel_routing::RoutingProfile;

const RoutingProfile kShortest = CarProfile::with_builtin_tables("shortest", true);

// A fresh EV profile from a default config, so each mutation below starts from the same base.
EvProfile default_ev() { return EvProfile::from_config(EvConfig{}); }

// Each lambda changes one field that enters the cost, and the fingerprint must then differ from
// the unchanged one. Otherwise two profiles with different costs would share cached legs.
TEST(ProfileFingerprintTest, EveryCostRelevantFieldChangesIt) {
  const std::string ev_base = profile_fingerprint(RoutingProfile(default_ev()));
  const std::function<void(EvProfile&)> ev_changes[] = {
      [](EvProfile& p) { p.plan_max_speed_kmh = 90.0F; },
      [](EvProfile& p) { p.speed_table["motorway"] += 1.0F; },
      [](EvProfile& p) { p.toll_avoidance["CH"] = true; },
      [](EvProfile& p) { p.road_class_factors["primary"] = 0.5F; },
      [](EvProfile& p) { p.learned_energy_scale = 1.1; },
      [](EvProfile& p) { p.learned_uphill_energy_factor = 1.2; },
      [](EvProfile& p) { p.learned_downhill_energy_factor = 0.9; },
      [](EvProfile& p) { p.vehicle_mass_kg += 1.0F; },
      [](EvProfile& p) { p.base_consumption_wh_per_km += 1.0F; },
      [](EvProfile& p) { p.regen_efficiency += 0.01F; },
      [](EvProfile& p) { p.motor_efficiency += 0.01F; },
      [](EvProfile& p) { p.aero_factor += 0.01F; },
      [](EvProfile& p) { p.time_weight += 0.01F; },
      [](EvProfile& p) { p.top_speed_kmh += 1.0F; },
  };
  // The index is printed on failure, so the change that left the fingerprint alone can be found in
  // the list.
  for (std::size_t i = 0; i < std::size(ev_changes); ++i) {
    EvProfile changed = default_ev();
    ev_changes[i](changed);
    EXPECT_NE(profile_fingerprint(RoutingProfile(changed)), ev_base) << "change " << i;
  }

  // The car base has shortest set false, so the first change below really changes it.
  const CarProfile car = CarProfile::with_builtin_tables("car", false);
  const std::string car_base = profile_fingerprint(RoutingProfile(car));
  const std::function<void(CarProfile&)> car_changes[] = {
      [](CarProfile& p) { p.shortest = true; },
      [](CarProfile& p) { p.speed_table["residential"] = 20.0F; },
      [](CarProfile& p) { p.road_class_factors["track"] = 3.0F; },
      [](CarProfile& p) { p.toll_avoidance["AT"] = true; },
  };
  for (std::size_t i = 0; i < std::size(car_changes); ++i) {
    CarProfile changed = car;
    car_changes[i](changed);
    EXPECT_NE(profile_fingerprint(RoutingProfile(changed)), car_base) << "change " << i;
  }
  // A car profile and an EV profile must not share cache entries either.
  EXPECT_NE(car_base, ev_base);
}

// speed_table is an unordered map, and the fingerprint must come out the same whatever order its
// entries are visited in. Otherwise equal profiles would miss each other's cached legs.
TEST(ProfileFingerprintTest, EqualProfilesGiveEqualTextsWhateverTheirTablesOrder) {
  CarProfile forward = CarProfile::with_builtin_tables("car", false);
  forward.speed_table.clear();
  forward.speed_table["motorway"] = 120.0F;
  forward.speed_table["primary"] = 80.0F;
  CarProfile backward = forward;
  backward.speed_table.clear();
  backward.speed_table.rehash(64);  // another bucket layout, another iteration order
  backward.speed_table["primary"] = 80.0F;
  backward.speed_table["motorway"] = 120.0F;
  EXPECT_EQ(profile_fingerprint(RoutingProfile(forward)), profile_fingerprint(RoutingProfile(backward)));
  EXPECT_EQ(profile_fingerprint(RoutingProfile(default_ev())),
            profile_fingerprint(RoutingProfile(default_ev())));
}

// Builds a path made of copies of one node index, so its size in the cache depends only on the
// node count; that count is also passed as the path's third field.
RoutePath path_of_length(std::size_t nodes, double cost) {
  return RoutePath{std::vector<std::uint32_t>(nodes, 7U), cost, nodes};
}

// A key with no approach, a step limit of 1000 and profile text "p", differing only in its two
// ends.
LegKey key(std::uint32_t from, std::uint32_t to) { return LegKey{from, to, std::nullopt, 1000, "p"}; }

// Both a found path and a failure are cached outcomes. The loop then changes one field at a time
// from the stored key and expects every variant to miss, so no field is left out of key
// comparison.
TEST(LegCacheTest, KeepsOutcomesUnderTheirWholeKeyOnly) {
  LegCache cache;
  const LegKey kept{1, 2, std::int64_t{55}, 1000, "profile"};
  cache.insert(kept, path_of_length(3, 12.5));
  cache.insert(LegKey{1, 3, std::nullopt, 1000, "profile"}, RouteFindError::step_budget(1000));

  const auto found = cache.find(kept);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::get<RoutePath>(*found).cost, 12.5);
  const auto failure = cache.find(LegKey{1, 3, std::nullopt, 1000, "profile"});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(std::get<RouteFindError>(*failure), RouteFindError::step_budget(1000));

  const LegKey others[] = {
      {2, 2, std::int64_t{55}, 1000, "profile"},  // another start
      {1, 4, std::int64_t{55}, 1000, "profile"},  // another end
      {1, 2, std::int64_t{56}, 1000, "profile"},  // another approach
      {1, 2, std::nullopt, 1000, "profile"},      // no approach
      {1, 2, std::int64_t{55}, 999, "profile"},   // another step limit
      {1, 2, std::int64_t{55}, 1000, "profilf"},  // another profile
  };
  for (const LegKey& other : others) {
    EXPECT_FALSE(cache.find(other).has_value()) << other.from << " " << other.to << " " << other.max_steps;
  }
  // Misses add nothing: only the two inserts are held.
  EXPECT_EQ(cache.size(), 2U);
}

TEST(LegCacheTest, DropsTheLeastRecentlyUsedLegsToStayWithinItsBound) {
  // Room for two paths of 1000 nodes but not three.
  const std::size_t one_leg = [] {
    // The footprint of one 1000-node leg is measured on an empty cache, so the bound below follows
    // however the cache counts its bytes.
    LegCache probe;
    probe.insert(key(0, 0), path_of_length(1000, 1.0));
    return probe.bytes();
  }();
  // A bound of two and a half legs: two fit, and a third forces an eviction.
  LegCache cache(one_leg * 2 + one_leg / 2);
  cache.insert(key(1, 2), path_of_length(1000, 1.0));
  cache.insert(key(2, 3), path_of_length(1000, 2.0));
  ASSERT_TRUE(cache.find(key(1, 2)).has_value());  // 1 → 2 is now the more recently used
  // With 1 → 2 refreshed by the find above, 2 → 3 is the least recently used leg and is the one
  // dropped to make room.
  cache.insert(key(3, 4), path_of_length(1000, 3.0));

  EXPECT_TRUE(cache.find(key(1, 2)).has_value());
  EXPECT_FALSE(cache.find(key(2, 3)).has_value());
  EXPECT_TRUE(cache.find(key(3, 4)).has_value());
  EXPECT_EQ(cache.size(), 2U);
  EXPECT_LE(cache.bytes(), one_leg * 2 + one_leg / 2);

  // An outcome larger than the whole bound is not kept, and costs nothing.
  cache.insert(key(5, 6), path_of_length(10'000, 4.0));
  // A 10,000-node path has ten times the nodes of one leg, well over the bound of two and a half
  // legs. It is refused without evicting either held leg, so the size stays 2.
  EXPECT_FALSE(cache.find(key(5, 6)).has_value());
  EXPECT_EQ(cache.size(), 2U);
}

using Fixture = test_fixtures::ChainOverlay;
// make_chain_overlay builds a fresh graph and overlay on each call, so each test gets its own
// copy.
constexpr auto make_fixture = test_fixtures::make_chain_overlay;

// Failures yield an empty node list, so node lists alone cannot tell a failure from an empty path;
// the thread test also compares the variant index.
std::vector<std::uint32_t> nodes_of(const RouteResult& result) {
  const auto* path = std::get_if<RoutePath>(&result);
  return path != nullptr ? path->nodes : std::vector<std::uint32_t>{};
}

// The approach is given as the OSM id of the node arrived from. Coming from a, the fixture's
// forbidden a→b→c turn applies; with no approach it does not, so the two answers must sit under
// different keys.
TEST(LegCacheTest, LegsArrivingFromDifferentNodesAreKeptApart) {
  const Fixture f = make_fixture();
  LegCache cache;
  const std::string shortest = profile_fingerprint(kShortest);
  // Arriving at b from a, the turn on to c is forbidden: the leg detours.
  const auto detour =
      find_leg(&cache, shortest, f.graph, kShortest, f.node("b"), f.node("c"), 1000, f.osm("a"));
  EXPECT_EQ(nodes_of(detour), (std::vector<std::uint32_t>{f.node("b"), f.node("x"), f.node("c")}));
  const auto straight =
      find_leg(&cache, shortest, f.graph, kShortest, f.node("b"), f.node("c"), 1000, std::nullopt);
  EXPECT_EQ(nodes_of(straight), (std::vector<std::uint32_t>{f.node("b"), f.node("c")}));
  // Two keys, one per approach.
  EXPECT_EQ(cache.size(), 2U);
  // Asked again, both come from the cache unchanged.
  EXPECT_EQ(
      nodes_of(find_leg(&cache, shortest, f.graph, kShortest, f.node("b"), f.node("c"), 1000, f.osm("a"))),
      nodes_of(detour));
  // The repeat was answered from the cache and added no entry.
  EXPECT_EQ(cache.size(), 2U);
  // A step limit too small for the detour is a leg of its own, and fails.
  const auto budget = find_leg(&cache, shortest, f.graph, kShortest, f.node("b"), f.node("c"), 1, f.osm("a"));
  EXPECT_TRUE(std::holds_alternative<RouteFindError>(budget));
  // The failure is cached under its own step limit, making a third entry.
  EXPECT_EQ(cache.size(), 3U);
}

// For each profile, the route from a to f is stitched once without a cache as the reference, then
// twice through one shared cache. The first round fills the cache and the second is served from
// it, and both must match the reference in nodes, cost and steps.
TEST(LegCacheTest, StitchedRoutesThroughTheCacheEqualThoseWithout) {
  const Fixture f = make_fixture();
  const RoutingProfile ev = default_ev();
  LegCache cache;
  for (const RoutingProfile* profile : {&kShortest, &ev}) {
    auto plain =
        stitch_spine_route(f.graph, f.overlay, *profile, f.node("a"), f.node("f"), {0, 1, 2}, {0, 1}, 1000);
    ASSERT_TRUE(plain.ok()) << common::to_string(plain.error());
    for (int round = 0; round < 2; ++round) {
      auto cached = stitch_spine_route(f.graph, f.overlay, *profile, f.node("a"), f.node("f"), {0, 1, 2},
                                       {0, 1}, 1000, &cache);
      ASSERT_TRUE(cached.ok()) << common::to_string(cached.error());
      EXPECT_EQ(cached->nodes, plain->nodes);
      EXPECT_EQ(cached->cost, plain->cost);
      EXPECT_EQ(cached->steps, plain->steps);
    }
  }
  // Five legs per profile, each searched once.
  EXPECT_EQ(cache.size(), 10U);
}

// The expected answers come from find_route_with_approach directly, one for every ordered pair of
// the seven nodes, 49 searches in all.
TEST(LegCacheTest, ThreadsSharingOneSmallCacheGetTheSearchesOwnAnswers) {
  const Fixture f = make_fixture();
  const std::string shortest = profile_fingerprint(kShortest);
  const char* const names[] = {"a", "b", "c", "d", "e", "f", "x"};
  std::vector<RouteResult> expected;
  for (const char* from : names) {
    for (const char* to : names) {
      expected.push_back(tarnvel_routing::find_route_with_approach(f.graph, f.node(from), f.node(to),
                                                                   kShortest, 1000, std::nullopt));
    }
  }
  LegCache cache(4096);  // a handful of legs: threads keep dropping each other's
  // One mismatch counter per thread, each written only by its own thread, so no counter is shared.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // t is copied into each lambda, so every thread keeps its own index while sharing the cache
    // and the expected results by reference.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        std::size_t i = 0;
        for (const char* from : names) {
          for (const char* to : names) {
            const auto got =
                find_leg(&cache, shortest, f.graph, kShortest, f.node(from), f.node(to), 1000, std::nullopt);
            // Both the node list and the variant index must match, so a cached failure in place of
            // a path, or the reverse, counts as a mismatch.
            if (nodes_of(got) != nodes_of(expected[i]) || got.index() != expected[i].index()) {
              ++mismatches[t];
            }
            ++i;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
  // The byte bound holds after concurrent inserts, and something is still cached.
  EXPECT_LE(cache.bytes(), 4096U);
  EXPECT_GT(cache.size(), 0U);
}

}  // namespace
}  // namespace spine_overlay
