#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include "graph_builder/country_polygons.hpp"
#include "graph_builder/node_locations.hpp"

namespace graph_builder {

// A national boundary relation (boundary=administrative, admin_level=2)
// with its country code and member ways.
struct BoundaryRelation {
  std::int64_t relation_id = 0;
  std::string code;          // ISO 3166-1 alpha-2, upper case
  std::uint8_t country = 0;  // number in the country table, 0 when not listed
  std::vector<std::int64_t> way_ids;
};

// The country code is taken from ISO3166-1:alpha2, ISO3166-1 or
// country_code, in this order. None for other relations.
std::optional<BoundaryRelation> read_boundary_relation(const osmium::Relation& relation);

// What became of one boundary relation.
struct BoundaryOutcome {
  std::int64_t relation_id = 0;
  std::string code;
  bool used = false;
  std::string reason;  // why not used
};

// Joins ways (node id lists) end to end into closed rings. None when some
// way is left over or a ring does not close.
std::optional<std::vector<std::vector<std::int64_t>>> join_rings(std::vector<std::vector<std::int64_t>> ways);

// Collects national boundaries over the three reading passes: relations
// (pass 1), their member ways (pass 2) and the ways' node locations (pass
// 3, through NodeLocations). A relation counts only when every member way
// and node is in the extract and the ways close into rings.
class BoundaryCollector {
 public:
  void relation(const osmium::Relation& relation);
  void way(const osmium::Way& way);
  // Node ids whose locations the assembly needs.
  std::vector<std::int64_t> wanted_nodes() const;

  CountryPolygons assemble(const NodeLocations& locations, std::vector<BoundaryOutcome>& outcomes) const;

  std::size_t relation_count() const noexcept { return relations_.size(); }

 private:
  std::optional<std::vector<Ring>> rings_of(const BoundaryRelation& relation, const NodeLocations& locations,
                                            std::string& reason) const;

  std::vector<BoundaryRelation> relations_;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> member_ways_;  // way id -> node ids
};

}  // namespace graph_builder
