/*
 * Builds country polygons from admin_level 2 boundary relations over several reads of the data.
 * relation() records each boundary and reserves an empty node list for each of its member ways.
 * way() then fills those lists. wanted_nodes() gives the node ids whose locations must be found.
 * assemble() joins each relation's ways into closed rings, turns them into lon/lat rings, adds
 * them to CountryPolygons and reports one outcome per relation. The calls must come in that order,
 * because rings_of reads only the node lists that way() has filled.
 */
#include "graph_builder/boundary_relations.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "tarnvel_routing/edge_info.hpp"

namespace graph_builder {
namespace {

bool has_value(const osmium::TagList& tags, const char* key, std::string_view value) {
  const char* found = tags.get_value_by_key(key);
  return found != nullptr && std::string_view(found) == value;
}

// The first key present wins and its value is upper-cased. Any value found is returned, even one
// the country table does not know.
std::optional<std::string> country_code_tag(const osmium::TagList& tags) {
  for (const char* key : {"ISO3166-1:alpha2", "ISO3166-1", "country_code"}) {
    if (const char* value = tags.get_value_by_key(key); value != nullptr) {
      std::string code(value);
      std::transform(code.begin(), code.end(), code.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      return code;
    }
  }
  return std::nullopt;
}

// Takes the way among `ways` (not yet `used`) that starts or ends at `node`
// and appends it to `ring` in the right direction.
bool extend_ring(std::vector<std::int64_t>& ring, const std::vector<std::vector<std::int64_t>>& ways,
                 std::vector<bool>& used,
                 const std::unordered_multimap<std::int64_t, std::size_t>& ways_at_end) {
  // The ring's open end looks up every way that starts or ends at that node. The shared node is
  // skipped so it is not repeated. For example, ring [1,2,3] with way [5,4,3] meets the way at its
  // back, so the way is added reversed and the ring becomes [1,2,3,4,5].
  const auto [first, last] = ways_at_end.equal_range(ring.back());
  for (auto it = first; it != last; ++it) {
    const std::size_t index = it->second;
    if (used[index]) {
      continue;
    }
    used[index] = true;
    const auto& way = ways[index];
    if (way.front() == ring.back()) {
      ring.insert(ring.end(), way.begin() + 1, way.end());
    } else {
      ring.insert(ring.end(), way.rbegin() + 1, way.rend());
    }
    return true;
  }
  // Returns false when no unused way touches the ring's open end.
  return false;
}

}  // namespace

std::optional<BoundaryRelation> read_boundary_relation(const osmium::Relation& relation) {
  const osmium::TagList& tags = relation.tags();
  if (!has_value(tags, "boundary", "administrative") || !has_value(tags, "admin_level", "2")) {
    return std::nullopt;
  }
  const auto code = country_code_tag(tags);
  if (!code) {
    return std::nullopt;
  }
  BoundaryRelation boundary;
  boundary.relation_id = relation.id();
  boundary.code = *code;
  const auto bit = tarnvel_routing::country_code_to_bit(boundary.code);
  // The table bit is stored plus one, so 0 means the code is not in the table; assemble() reports
  // such relations as not used.
  boundary.country = bit ? static_cast<std::uint8_t>(*bit + 1) : 0;
  for (const osmium::RelationMember& member : relation.members()) {
    const std::string_view role = member.role();
    // Only way members with an outer, inner or empty role are kept; every other member is ignored.
    if (member.type() == osmium::item_type::way && (role == "outer" || role == "inner" || role.empty())) {
      boundary.way_ids.push_back(member.ref());
    }
  }
  return boundary;
}

std::optional<std::vector<std::vector<std::int64_t>>> join_rings(
    std::vector<std::vector<std::int64_t>> ways) {
  // Ways with fewer than two nodes are dropped so that front() and back() below give two ends.
  std::erase_if(ways, [](const auto& way) { return way.size() < 2; });
  std::unordered_multimap<std::int64_t, std::size_t> ways_at_end;
  for (std::size_t i = 0; i < ways.size(); ++i) {
    ways_at_end.emplace(ways[i].front(), i);
    ways_at_end.emplace(ways[i].back(), i);
  }
  std::vector<bool> used(ways.size(), false);
  std::vector<std::vector<std::int64_t>> rings;
  // Joining is greedy. Each unused way starts a ring and takes the first unused way at its open
  // end until the ends meet, with no backtracking. If any ring cannot close, the whole result is
  // nullopt.
  for (std::size_t start = 0; start < ways.size(); ++start) {
    if (used[start]) {
      continue;
    }
    used[start] = true;
    std::vector<std::int64_t> ring = ways[start];
    // A way that is already closed forms a ring by itself.
    while (ring.front() != ring.back()) {
      if (!extend_ring(ring, ways, used, ways_at_end)) {
        return std::nullopt;
      }
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

void BoundaryCollector::relation(const osmium::Relation& relation) {
  if (auto boundary = read_boundary_relation(relation)) {
    for (const std::int64_t way_id : boundary->way_ids) {
      // try_emplace keeps an existing entry, so a way shared by two relations is stored once.
      member_ways_.try_emplace(way_id);
    }
    relations_.push_back(std::move(*boundary));
  }
}

void BoundaryCollector::way(const osmium::Way& way) {
  const auto it = member_ways_.find(way.id());
  if (it == member_ways_.end()) {
    return;
  }
  // Clearing first means a way that is seen twice holds its nodes only once.
  it->second.clear();
  for (const osmium::NodeRef& ref : way.nodes()) {
    it->second.push_back(ref.ref());
  }
}

// Ids can repeat, for example at the shared ends of ways. The lists are empty until way() has run.
std::vector<std::int64_t> BoundaryCollector::wanted_nodes() const {
  std::vector<std::int64_t> ids;
  for (const auto& [way_id, nodes] : member_ways_) {
    ids.insert(ids.end(), nodes.begin(), nodes.end());
  }
  return ids;
}

std::optional<std::vector<Ring>> BoundaryCollector::rings_of(const BoundaryRelation& relation,
                                                             const NodeLocations& locations,
                                                             std::string& reason) const {
  std::vector<std::vector<std::int64_t>> ways;
  for (const std::int64_t way_id : relation.way_ids) {
    // at() finds every id here because relation() registered each member way. An empty list means
    // way() never saw that way.
    const auto& nodes = member_ways_.at(way_id);
    if (nodes.empty()) {
      reason = fmt::format("member way {} is not in the extract", way_id);
      return std::nullopt;
    }
    ways.push_back(nodes);
  }
  const auto node_rings = join_rings(std::move(ways));
  // The result is also empty when every way had fewer than two nodes.
  if (!node_rings || node_rings->empty()) {
    reason = "its ways do not close into rings";
    return std::nullopt;
  }
  std::vector<Ring> rings;
  for (const auto& node_ring : *node_rings) {
    Ring ring;
    ring.reserve(node_ring.size());
    for (const std::int64_t node : node_ring) {
      const auto location = locations.find(node);
      if (!location) {
        reason = fmt::format("boundary node {} is not in the extract", node);
        return std::nullopt;
      }
      ring.push_back(LonLat{location->lon(), location->lat()});
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

CountryPolygons BoundaryCollector::assemble(const NodeLocations& locations,
                                            std::vector<BoundaryOutcome>& outcomes) const {
  CountryPolygons polygons;
  for (const BoundaryRelation& relation : relations_) {
    // Every relation gives exactly one outcome: used, or not used with a reason.
    BoundaryOutcome outcome{relation.relation_id, relation.code, false, {}};
    if (relation.country == 0) {
      outcome.reason = "the country code is not in the country table";
    } else if (auto rings = rings_of(relation, locations, outcome.reason)) {
      polygons.add_country(relation.country, *rings);
      outcome.used = true;
    }
    outcomes.push_back(std::move(outcome));
  }
  return polygons;
}

}  // namespace graph_builder
