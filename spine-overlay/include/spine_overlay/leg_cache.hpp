#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay {

// Every field of a routing profile that a route search reads (costs,
// estimate, toll avoidance and the rest), written out in a fixed order:
// two profiles give the same text exactly when they price every edge and
// estimate every distance alike. Table entries are written sorted by key.
std::string profile_fingerprint(const tarnvel_routing::RoutingProfile& profile);

// What a route search between two nodes depends on besides the graph.
struct LegKey {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::optional<std::int64_t> approach;
  std::uint64_t max_steps = 0;
  std::string profile;  // profile_fingerprint

  friend bool operator==(const LegKey&, const LegKey&) = default;
};

struct LegKeyHash {
  std::size_t operator()(const LegKey& key) const noexcept;
};

// Route search outcomes (the path or the failure) of one graph, kept
// across plans so that legs many plans share, such as the legs over the
// overlay's candidates, are searched once. Bounded in bytes: when an
// insertion would go beyond the bound, the least recently used legs are
// dropped. Safe to use from several threads at once.
class LegCache {
 public:
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{16} << 20;

  explicit LegCache(std::size_t max_bytes = kDefaultMaxBytes) : max_bytes_(max_bytes) {}

  // The outcome kept for the key, if any (a copy).
  std::optional<tarnvel_routing::RouteResult> find(const LegKey& key);
  // Keeps an outcome; one larger than the whole bound is not kept.
  void insert(const LegKey& key, const tarnvel_routing::RouteResult& result);

  std::size_t bytes() const;
  std::size_t size() const;

 private:
  struct Entry {
    LegKey key;
    tarnvel_routing::RouteResult result;
    std::size_t bytes;
  };
  using Entries = std::list<Entry>;

  static std::size_t bytes_of(const LegKey& key, const tarnvel_routing::RouteResult& result);
  void drop_until_room_for(std::size_t bytes);

  mutable std::mutex mutex_;
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  Entries entries_;  // most recently used first
  std::unordered_map<LegKey, Entries::iterator, LegKeyHash> index_;
};

// The route search from `from` to `to` through the cache: a kept outcome
// when there is one, else the search, whose outcome is kept. Without a
// cache, the search alone. `fingerprint` is profile_fingerprint(profile).
tarnvel_routing::RouteResult find_leg(LegCache* cache, const std::string& fingerprint,
                                      const tarnvel_routing::MappedGraph& graph,
                                      const tarnvel_routing::RoutingProfile& profile, std::uint32_t from,
                                      std::uint32_t to, std::uint64_t max_steps,
                                      std::optional<std::int64_t> approach);

}  // namespace spine_overlay
