/*
 * Memoizes road-graph leg searches in a least-recently-used cache bounded by an estimate of its
 * bytes. A key holds the leg's two nodes, its approach, its step limit and a byte fingerprint of
 * the routing profile. find_leg asks the cache, searches on a miss and stores the answer, failed
 * searches included. One mutex guards the recency list, the index into it and the byte total.
 */
#include "spine_overlay/leg_cache.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>
#include <vector>

namespace spine_overlay {
namespace {

using tarnvel_routing::RouteResult;

// Appends values as fixed-width bytes (floats by their bits), texts with
// their length.
class FingerprintWriter {
 public:
  // Each value takes a fixed width: floats and doubles by their bit patterns, so no rounding blurs
  // two settings; any other type, bools included, is widened to 64 bits.
  template <typename Number>
  void number(Number value) {
    if constexpr (std::is_same_v<Number, float>) {
      raw(std::bit_cast<std::uint32_t>(value));
    } else if constexpr (std::is_same_v<Number, double>) {
      raw(std::bit_cast<std::uint64_t>(value));
    } else {
      raw(static_cast<std::uint64_t>(value));
    }
  }
  // The length prefix keeps neighbouring texts apart: "ab" then "c" writes different bytes from
  // "a" then "bc".
  void text(std::string_view value) {
    number(value.size());
    out_.append(value);
  }
  // The flag comes first, so an unset value and a set 0 differ.
  void optional_float(const std::optional<float>& value) {
    number(value.has_value());
    number(value.value_or(0.0F));
  }
  // Sorted so the bytes do not depend on the map's iteration order.
  template <typename Value>
  void table(const tarnvel_routing::TextMap<Value>& map) {
    std::vector<std::pair<std::string_view, Value>> sorted(map.begin(), map.end());
    std::sort(sorted.begin(), sorted.end());
    number(sorted.size());
    for (const auto& [key, value] : sorted) {
      text(key);
      number(value);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  template <typename Bits>
  void raw(Bits bits) {
    // Low byte first, whatever the host's byte order.
    for (std::size_t byte = 0; byte < sizeof(Bits); ++byte) {
      out_.push_back(static_cast<char>((bits >> (8 * byte)) & 0xFFU));
    }
  }

  std::string out_;
};

// The leading tag keeps car and EV profiles apart. A field that changes a search but is not
// written here would let two different profiles share cached legs.
void write_profile(FingerprintWriter& out, const tarnvel_routing::EvProfile& ev) {
  out.text("ev");
  out.text(ev.name);
  out.optional_float(ev.plan_max_speed_kmh);
  out.table(ev.speed_table);
  out.table(ev.toll_avoidance);
  out.table(ev.road_class_factors);
  for (const double value :
       {ev.learned_energy_scale, ev.learned_uphill_energy_factor, ev.learned_downhill_energy_factor}) {
    out.number(value);
  }
  for (const float value :
       {ev.vehicle_mass_kg, ev.battery_capacity_kwh, ev.base_consumption_wh_per_km, ev.regen_efficiency,
        ev.motor_efficiency, ev.aero_factor, ev.time_weight, ev.top_speed_kmh, ev.forecast_drive_speed_factor,
        ev.forecast_intersection_delay_s}) {
    out.number(value);
  }
  out.number(ev.forecast_intersection_min_out_degree);
}

void write_profile(FingerprintWriter& out, const tarnvel_routing::CarProfile& car) {
  out.text("car");
  out.text(car.name);
  out.table(car.speed_table);
  out.table(car.road_class_factors);
  out.table(car.toll_avoidance);
  out.number(car.shortest);
}

std::size_t path_bytes(const RouteResult& result) {
  if (const auto* path = std::get_if<tarnvel_routing::RoutePath>(&result)) {
    return path->nodes.capacity() * sizeof(std::uint32_t);
  }
  return 0;
}

}  // namespace

std::string profile_fingerprint(const tarnvel_routing::RoutingProfile& profile) {
  FingerprintWriter out;
  std::visit([&out](const auto& p) { write_profile(out, p); }, profile);
  return out.take();
}

// Each part is mixed in by xor, a multiply by a fixed odd constant and a shift-xor. The approach
// adds both its value (-1 when absent) and a presence flag.
std::size_t LegKeyHash::operator()(const LegKey& key) const noexcept {
  std::size_t hash = std::hash<std::string>{}(key.profile);
  for (const std::uint64_t part :
       {std::uint64_t{key.from}, std::uint64_t{key.to}, static_cast<std::uint64_t>(key.approach.value_or(-1)),
        std::uint64_t{key.approach.has_value()}, key.max_steps}) {
    hash = (hash ^ part) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 31;
  }
  return hash;
}

std::size_t LegCache::bytes_of(const LegKey& key, const RouteResult& result) {
  // The entry, its list and index nodes, the key's text and the path.
  return sizeof(Entry) + 4 * sizeof(void*) + sizeof(std::pair<LegKey, Entries::iterator>) +
         key.profile.capacity() * 2 + path_bytes(result);
}

// A hit moves the entry to the front as most recently used; that changes the list, so lookups take
// the lock just as inserts do. The caller gets a copy.
std::optional<RouteResult> LegCache::find(const LegKey& key) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) {
    return std::nullopt;
  }
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->result;
}

// An entry larger than the whole budget is never kept, so the eviction below always ends with
// room.
void LegCache::insert(const LegKey& key, const RouteResult& result) {
  const std::size_t bytes = bytes_of(key, result);
  if (bytes > max_bytes_) {
    return;
  }
  const std::lock_guard lock(mutex_);
  if (index_.contains(key)) {
    return;  // another thread searched the same leg meanwhile
  }
  drop_until_room_for(bytes);
  entries_.push_front(Entry{key, result, bytes});
  index_.emplace(key, entries_.begin());
  bytes_ += bytes;
}

// Evicts from the back, the least recently used; the caller holds the mutex.
void LegCache::drop_until_room_for(std::size_t bytes) {
  while (!entries_.empty() && bytes_ + bytes > max_bytes_) {
    const Entry& oldest = entries_.back();
    bytes_ -= oldest.bytes;
    index_.erase(oldest.key);
    entries_.pop_back();
  }
}

std::size_t LegCache::bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t LegCache::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

// The search runs outside the cache lock, so two threads may search one leg at once, and insert
// keeps the first answer. The key names the profile only through `fingerprint`, which must be
// profile_fingerprint of this same profile.
RouteResult find_leg(LegCache* cache, const std::string& fingerprint,
                     const tarnvel_routing::MappedGraph& graph,
                     const tarnvel_routing::RoutingProfile& profile, std::uint32_t from, std::uint32_t to,
                     std::uint64_t max_steps, std::optional<std::int64_t> approach) {
  if (cache == nullptr) {
    return tarnvel_routing::find_route_with_approach(graph, from, to, profile, max_steps, approach);
  }
  LegKey key{from, to, approach, max_steps, fingerprint};
  if (auto kept = cache->find(key)) {
    return std::move(kept).value();
  }
  RouteResult result =
      tarnvel_routing::find_route_with_approach(graph, from, to, profile, max_steps, approach);
  cache->insert(key, result);
  return result;
}

}  // namespace spine_overlay
