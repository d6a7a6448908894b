/*
 * Reads OpenStreetMap turn-restriction relations that apply to cars and turns them into forbidden
 * pairs of graph edges. read_turn_restriction keeps the from ways, to ways and via member;
 * resolve_turn_restrictions then, for each via-node restriction, finds the from-way edges arriving
 * at the via node and the to-way edges leaving it. A no_ restriction forbids each from–to pair,
 * and an only_ restriction forbids each from edge with every other edge leaving the via node. The
 * pairs are then sorted and deduplicated.
 */
#include "graph_builder/turn_restrictions.hpp"

#include <algorithm>
#include <string_view>

namespace graph_builder {
namespace {

std::optional<std::string_view> restriction_value(const osmium::TagList& tags) {
  // The most specific key present is used, so restriction:motorcar hides a general restriction
  // tag.
  for (const char* key : {"restriction:motorcar", "restriction:motor_vehicle", "restriction"}) {
    if (const char* value = tags.get_value_by_key(key); value != nullptr) {
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

bool excepts_cars(const osmium::TagList& tags) {
  const char* except = tags.get_value_by_key("except");
  if (except == nullptr) {
    return false;
  }
  const std::string_view text(except);
  // A substring test on the whole except value, so a list like bicycle;motorcar also matches.
  return text.find("motorcar") != std::string_view::npos ||
         text.find("motor_vehicle") != std::string_view::npos;
}

// The edges of way `way` that arrive at `via` (mode arriving) or leave it.
std::vector<EdgeIndex> way_edges_at(const RoadWays& roads, const RoadNetwork& network, std::uint32_t way,
                                    NodeIndex via, bool arriving) {
  std::vector<EdgeIndex> found;
  if (!arriving) {
    // Leaving edges are simply the via node's own out-edges on this way.
    for (EdgeIndex e = network.first_edge(via); e < network.first_edge(via + 1); ++e) {
      if (network.edge(e).way == way) {
        found.push_back(e);
      }
    }
    return found;
  }
  // Arriving edges start at a neighbour of the via node along the way.
  const auto refs = roads.refs_of(roads.ways()[way]);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (network.node_of_osm_id(refs[i]) != via) {
      continue;
    }
    // For i = 0, i − 1 wraps to the largest size_t and fails the bounds test, as i + 1 does at the
    // end.
    for (const std::size_t j : {i - 1, i + 1}) {
      const auto neighbour = j < refs.size() ? network.node_of_osm_id(refs[j]) : std::nullopt;
      if (!neighbour) {
        continue;
      }
      for (EdgeIndex e = network.first_edge(*neighbour); e < network.first_edge(*neighbour + 1); ++e) {
        if (network.edge(e).way == way && network.edge(e).to == via &&
            std::find(found.begin(), found.end(), e) == found.end()) {
          found.push_back(e);
        }
      }
    }
  }
  return found;
}

std::vector<EdgeIndex> edges_of_ways_at(const std::vector<std::int64_t>& way_ids, const RoadWays& roads,
                                        const RoadNetwork& network, NodeIndex via, bool arriving) {
  std::vector<EdgeIndex> edges;
  for (const std::int64_t way_id : way_ids) {
    if (const auto way = roads.find(way_id)) {
      const auto found = way_edges_at(roads, network, *way, via, arriving);
      edges.insert(edges.end(), found.begin(), found.end());
    }
  }
  return edges;
}

// The pairs one via-node restriction forbids; none when its from or to
// ways do not meet at the via node in a drivable direction.
std::optional<std::vector<RestrictionPair>> pairs_of(const TurnRestriction& restriction,
                                                     const RoadWays& roads, const RoadNetwork& network,
                                                     NodeIndex via) {
  const auto from_edges = edges_of_ways_at(restriction.from_ways, roads, network, via, true);
  const auto to_edges = edges_of_ways_at(restriction.to_ways, roads, network, via, false);
  if (from_edges.empty() || to_edges.empty()) {
    return std::nullopt;
  }
  std::vector<RestrictionPair> pairs;
  for (const EdgeIndex from : from_edges) {
    if (!restriction.mandatory) {
      for (const EdgeIndex to : to_edges) {
        pairs.push_back(RestrictionPair{from, to});
      }
      continue;
    }
    // only_ restrictions forbid every other leaving edge, including one that turns back along the
    // from way.
    for (EdgeIndex other = network.first_edge(via); other < network.first_edge(via + 1); ++other) {
      if (std::find(to_edges.begin(), to_edges.end(), other) == to_edges.end()) {
        pairs.push_back(RestrictionPair{from, other});
      }
    }
  }
  return pairs;
}

}  // namespace

std::optional<TurnRestriction> read_turn_restriction(const osmium::Relation& relation) {
  const osmium::TagList& tags = relation.tags();
  const char* type = tags.get_value_by_key("type");
  if (type == nullptr || std::string_view(type) != "restriction" || excepts_cars(tags)) {
    return std::nullopt;
  }
  const auto value = restriction_value(tags);
  if (!value || !(value->starts_with("no_") || value->starts_with("only_"))) {
    return std::nullopt;
  }
  TurnRestriction restriction;
  restriction.relation_id = relation.id();
  restriction.mandatory = value->starts_with("only_");
  for (const osmium::RelationMember& member : relation.members()) {
    const std::string_view role = member.role();
    if (role == "from" && member.type() == osmium::item_type::way) {
      restriction.from_ways.push_back(member.ref());
    } else if (role == "to" && member.type() == osmium::item_type::way) {
      restriction.to_ways.push_back(member.ref());
    } else if (role == "via" && member.type() == osmium::item_type::node) {
      // With several via nodes the last one listed is kept.
      restriction.via_node = member.ref();
    } else if (role == "via" && member.type() == osmium::item_type::way) {
      restriction.via_way = true;
    }
  }
  // Without from and to ways and some via member the relation is dropped.
  if (restriction.from_ways.empty() || restriction.to_ways.empty() ||
      (!restriction.via_node && !restriction.via_way)) {
    return std::nullopt;
  }
  return restriction;
}

std::vector<RestrictionPair> resolve_turn_restrictions(const std::vector<TurnRestriction>& restrictions,
                                                       const RoadWays& roads, const RoadNetwork& network,
                                                       RestrictionStats& stats) {
  std::vector<RestrictionPair> pairs;
  // Counts are added to the caller's stats, while pairs is overwritten with this call's total.
  stats.relations += restrictions.size();
  for (const TurnRestriction& restriction : restrictions) {
    // Via-way restrictions are only counted, not turned into pairs.
    if (restriction.via_way) {
      ++stats.via_way;
      continue;
    }
    const auto via = network.node_of_osm_id(*restriction.via_node);
    // A via node missing from the graph and a restriction whose ways do not meet there both count
    // as unusable, with the relation id recorded.
    const auto found = via ? pairs_of(restriction, roads, network, *via) : std::nullopt;
    if (!found) {
      ++stats.unusable;
      stats.unusable_ids.push_back(restriction.relation_id);
      continue;
    }
    ++stats.used;
    pairs.insert(pairs.end(), found->begin(), found->end());
  }
  // Sorting and removing duplicates merges pairs that several restrictions forbid.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  stats.pairs = pairs.size();
  return pairs;
}

}  // namespace graph_builder
