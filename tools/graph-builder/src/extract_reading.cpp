/*
 * Reads an OSM extract in three passes over the same file (relations, then ways, then nodes) into
 * one ExtractContents, so that each pass knows which objects the next one needs. RelationPass,
 * WayPass and NodePass share the contents by reference, and WayPass and RelationPass also feed an
 * optional BoundaryCollector. Charging stations drawn as ways are gathered in the way pass and
 * placed only after the node pass has located their nodes. read_country_polygons reads a separate
 * boundary file the same way: relations and ways first, then only the nodes the collector asks
 * for.
 */
#include "graph_builder/extract_reading.hpp"

#include <fmt/format.h>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include "common/thousands.hpp"

namespace graph_builder {
namespace {

// Reads the objects of `entities` into `handler` (an osmium handler),
// showing the bytes read as progress and `count()` beside the bar.
// libosmium's exceptions become the error.
template <typename Handler, typename Count>
common::Status read_osm_pass(const std::filesystem::path& input, osmium::osm_entity_bits::type entities,
                             common::Progress& progress, Handler& handler, const Count& count) {
  // The reader is opened inside the try, so failures to open or parse the file, and failures on
  // close, all become a returned Error instead of an exception.
  try {
    osmium::io::Reader reader{osmium::io::File{input.string()}, entities};
    // Taken once; each buffer's reader offset is shown as a share of this size.
    const std::uint64_t size = reader.file_size();
    // An empty buffer converts to false and marks the end of the input.
    while (osmium::memory::Buffer buffer = reader.read()) {
      osmium::apply(buffer, handler);
      // Progress moves once per buffer, not once per object.
      progress.update(reader.offset(), size, count());
    }
    reader.close();
    // Pins the bar at full, since the last offset seen inside the loop may be short of the size.
    progress.update(size, size, count());
  } catch (const std::exception& error) {
    return common::Error(fmt::format("read {}: {}", input.string(), error.what()));
  }
  return {};
}

// A charging station drawn as a way, placed at its nodes' mean position
// once the node locations are known.
struct StationWay {
  // Its lat and lon are filled in by place_station_way after the node pass.
  ChargingStation station;
  // Node ids in way order, without the repeated closing node of a closed way.
  std::vector<std::int64_t> nodes;
};

class RelationPass : public osmium::handler::Handler {
 public:
  RelationPass(ExtractContents& contents, BoundaryCollector* boundaries)
      : contents_(contents), boundaries_(boundaries) {}

  // A relation read as a turn restriction is kept only as a restriction and never reaches the
  // boundary collector.
  void relation(const osmium::Relation& relation) {
    ++contents_.relations_read;
    if (auto restriction = read_turn_restriction(relation)) {
      contents_.restrictions.push_back(std::move(*restriction));
    } else if (boundaries_ != nullptr) {
      boundaries_->relation(relation);
    }
  }

 private:
  ExtractContents& contents_;
  BoundaryCollector* boundaries_;
};

class WayPass : public osmium::handler::Handler {
 public:
  WayPass(ExtractContents& contents, BoundaryCollector* boundaries, std::vector<StationWay>& station_ways)
      : contents_(contents), boundaries_(boundaries), station_ways_(station_ways) {}

  // Every way is offered to roads.add, and the count of kept car roads is later taken from
  // roads.ways().
  void way(const osmium::Way& way) {
    ++contents_.ways_read;
    contents_.roads.add(way, contents_.labels);
    if (boundaries_ != nullptr) {
      boundaries_->way(way);
    }
    // A way without nodes could never be placed, so it is not kept as a station.
    if (is_car_charging_station(way.tags()) && !way.nodes().empty()) {
      StationWay station{
          read_charging_station(way.tags(), -way.id(), fmt::format("osm:way/{}", way.id()), 0.0, 0.0), {}};
      for (const osmium::NodeRef& ref : way.nodes()) {
        station.nodes.push_back(ref.ref());
      }
      // For example, a closed square with nodes 1,2,3,4,1 keeps 1,2,3,4, so node 1 is not weighted
      // twice in the mean; the size check keeps the only node of a one-node way.
      if (way.is_closed() && station.nodes.size() > 1) {
        station.nodes.pop_back();  // the closing node would count twice
      }
      station_ways_.push_back(std::move(station));
    }
  }

 private:
  ExtractContents& contents_;
  BoundaryCollector* boundaries_;
  std::vector<StationWay>& station_ways_;
};

// Keeps the locations of the wanted nodes, the marks of wanted nodes with
// useful tags (the graph later keeps those of road nodes) and the
// charging-station nodes.
class NodePass : public osmium::handler::Handler {
 public:
  explicit NodePass(ExtractContents& contents) : contents_(contents) {}

  void node(const osmium::Node& node) {
    ++contents_.nodes_read;
    // Set for every node before the tag check, because untagged nodes carry most road and boundary
    // geometry.
    contents_.locations.set(node.id(), node.location());
    if (node.tags().empty()) {
      return;
    }
    // Marks are kept only for nodes in the wanted list, which read_nodes fills before this pass.
    if (contents_.locations.wants(node.id())) {
      if (auto marks = read_node_marks(node.tags())) {
        contents_.node_marks.emplace(node.id(), std::move(*marks));
      }
    }
    // A node station without a valid location is dropped, as it has no position to report.
    if (is_car_charging_station(node.tags()) && node.location().valid()) {
      contents_.stations.push_back(read_charging_station(node.tags(), node.id(),
                                                         fmt::format("osm:node/{}", node.id()),
                                                         node.location().lat(), node.location().lon()));
    }
  }

 private:
  ExtractContents& contents_;
};

// The mean position of a station way's nodes; false when none is known.
bool place_station_way(StationWay& way, const NodeLocations& locations) {
  // The mean is taken over lat and lon separately, and nodes without a location are skipped; e.g.
  // located nodes (10, 20) and (12, 22) with a third unlocated give (11, 21).
  double lat = 0.0;
  double lon = 0.0;
  std::size_t found = 0;
  for (const std::int64_t node : way.nodes) {
    if (const auto location = locations.find(node)) {
      lat += location->lat();
      lon += location->lon();
      ++found;
    }
  }
  if (found == 0) {
    // The caller then drops the station.
    return false;
  }
  way.station.lat = lat / static_cast<double>(found);
  way.station.lon = lon / static_cast<double>(found);
  return true;
}

// Pass 1: turn restrictions and national boundaries.
common::Status read_relations(const std::filesystem::path& input, ExtractContents& contents,
                              BoundaryCollector* boundaries, common::Progress& progress) {
  progress.start_phase("pass 1/3: relations");
  RelationPass relations(contents, boundaries);
  // On failure the phase is left unfinished and the error goes straight up.
  if (auto status = read_osm_pass(input, osmium::osm_entity_bits::relation, progress, relations,
                                  [&] { return contents.relations_read; });
      !status) {
    return status;
  }
  // With no collector the boundary count shows as 0.
  progress.finish_phase(fmt::format("{} relations, {} car turn restrictions, {} national boundaries",
                                    common::group_thousands(contents.relations_read),
                                    contents.restrictions.size(),
                                    boundaries != nullptr ? boundaries->relation_count() : 0));
  return {};
}

// Pass 2: car roads, boundary member ways, charging stations drawn as ways.
common::Status read_ways(const std::filesystem::path& input, ExtractContents& contents,
                         BoundaryCollector* boundaries, std::vector<StationWay>& station_ways,
                         common::Progress& progress) {
  progress.start_phase("pass 2/3: ways");
  WayPass ways(contents, boundaries, station_ways);
  if (auto status = read_osm_pass(input, osmium::osm_entity_bits::way, progress, ways,
                                  [&] { return contents.ways_read; });
      !status) {
    return status;
  }
  progress.finish_phase(fmt::format("{} ways, {} car roads", common::group_thousands(contents.ways_read),
                                    common::group_thousands(contents.roads.ways().size())));
  return {};
}

// Pass 3: the locations of the nodes the kept ways use, road node tags,
// charging-station nodes; then the station ways get their positions.
common::Status read_nodes(const std::filesystem::path& input, ExtractContents& contents,
                          const BoundaryCollector& boundaries, std::vector<StationWay>& station_ways,
                          common::Progress& progress) {
  progress.start_phase("pass 3/3: nodes");
  // Still called when boundaries are not read from the extract; read_extract then passes its
  // unused, empty collector.
  std::vector<std::int64_t> wanted = boundaries.wanted_nodes();
  wanted.insert(wanted.end(), contents.roads.all_refs().begin(), contents.roads.all_refs().end());
  for (const StationWay& way : station_ways) {
    wanted.insert(wanted.end(), way.nodes.begin(), way.nodes.end());
  }
  // Must be replaced before NodePass runs, because NodePass asks it which node ids are wanted.
  contents.locations = NodeLocations(std::move(wanted));
  NodePass nodes(contents);
  if (auto status = read_osm_pass(input, osmium::osm_entity_bits::node, progress, nodes,
                                  [&] { return contents.nodes_read; });
      !status) {
    return status;
  }
  // Placement waits for the whole pass, since a way's nodes can appear anywhere in the node
  // section.
  for (StationWay& way : station_ways) {
    if (place_station_way(way, contents.locations)) {
      // The station is moved out; the StationWay left behind is not used again here.
      contents.stations.push_back(std::move(way.station));
    }
  }
  progress.finish_phase(fmt::format("{} nodes, {} of {} wanted located",
                                    common::group_thousands(contents.nodes_read),
                                    common::group_thousands(contents.locations.found_count()),
                                    common::group_thousands(contents.locations.wanted_count())));
  return {};
}

// Every object of a boundary file into a BoundaryCollector, and the node
// locations it asks for.
class BoundaryPass : public osmium::handler::Handler {
 public:
  explicit BoundaryPass(BoundaryCollector& collector) : collector_(collector) {}

  // Has to be called before the node pass; until then node() counts objects but stores no
  // location.
  void locate_nodes_in(NodeLocations& locations) { locations_ = &locations; }
  void relation(const osmium::Relation& relation) {
    // objects_ keeps growing across every pass that reuses this handler, so the progress count is
    // cumulative over the whole file.
    ++objects_;
    collector_.relation(relation);
  }
  void way(const osmium::Way& way) {
    ++objects_;
    collector_.way(way);
  }
  void node(const osmium::Node& node) {
    ++objects_;
    if (locations_ != nullptr) {
      locations_->set(node.id(), node.location());
    }
  }
  std::uint64_t objects() const noexcept { return objects_; }

 private:
  BoundaryCollector& collector_;
  NodeLocations* locations_ = nullptr;
  std::uint64_t objects_ = 0;
};

}  // namespace

common::Result<ExtractContents> read_extract(const std::filesystem::path& input,
                                             const ExtractOptions& options, common::Progress& progress) {
  ExtractContents contents;
  contents.roads = RoadWays(options.roads);
  BoundaryCollector boundary_collector;
  // When the boundaries come from a separate file this is null, and the relation and way passes
  // skip boundary work.
  BoundaryCollector* boundaries = options.boundaries_from_extract ? &boundary_collector : nullptr;
  std::vector<StationWay> station_ways;
  if (auto status = read_relations(input, contents, boundaries, progress); !status) {
    return std::move(status).error();
  }
  if (auto status = read_ways(input, contents, boundaries, station_ways, progress); !status) {
    return std::move(status).error();
  }
  if (auto status = read_nodes(input, contents, boundary_collector, station_ways, progress); !status) {
    return std::move(status).error();
  }
  if (boundaries != nullptr) {
    // Without extract boundaries, countries stays as default-constructed here and is filled by the
    // caller from the boundary file.
    contents.countries = boundary_collector.assemble(contents.locations, contents.boundary_outcomes);
  }
  return contents;
}

common::Result<CountryPolygons> read_country_polygons(const std::filesystem::path& path,
                                                      std::vector<BoundaryOutcome>& outcomes,
                                                      common::Progress& progress) {
  progress.start_phase("boundaries");
  BoundaryCollector collector;
  BoundaryPass pass(collector);
  const auto count = [&] { return pass.objects(); };
  // Relations and ways are read in two passes, relations first, each reopening the file and
  // reusing one handler and counter.
  for (const auto entities : {osmium::osm_entity_bits::relation, osmium::osm_entity_bits::way}) {
    if (auto status = read_osm_pass(path, entities, progress, pass, count); !status) {
      return std::move(status).error().with_context("read boundary file");
    }
  }
  // The wanted nodes are known only once every boundary relation and way has been seen.
  NodeLocations locations(collector.wanted_nodes());
  pass.locate_nodes_in(locations);
  if (auto status = read_osm_pass(path, osmium::osm_entity_bits::node, progress, pass, count); !status) {
    return std::move(status).error().with_context("read boundary file");
  }
  progress.finish_phase(fmt::format("{} national boundary relations", collector.relation_count()));
  return collector.assemble(locations, outcomes);
}

}  // namespace graph_builder
