/*
 * Opens a routing graph from a memory-mapped file or from an in-memory byte vector, and both
 * sources go through the same open_storage path. That path checks the fixed header, copies the
 * header counts and grid geometry into the object, loads turn restrictions when the version has
 * them, and then attaches optional sections found from the header's reverse adjacency offset. The
 * attach steps must run in order. Reverse adjacency comes first, because computing the main
 * component at open takes reverse_ as input. The string pools are searched for only after the main
 * component bitset. A section that fails its version gate or validation is either rebuilt from the
 * forward edges (reverse adjacency, main component) or left empty (string pools).
 */
#include "tarnvel_routing/mapped_graph.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "graph_log.hpp"

namespace tarnvel_routing {
namespace {

namespace format = graph_format;

// Returns a span over whichever storage alternative is held, so the view refers to the storage's
// own memory rather than to a copy.
std::span<const std::byte> bytes_of(
    const std::variant<common::FileMapping, std::vector<std::byte>>& storage) {
  if (const auto* mapping = std::get_if<common::FileMapping>(&storage)) {
    return mapping->bytes();
  }
  return std::get<std::vector<std::byte>>(storage);
}

// The header checks that make a file unreadable, in order.
std::optional<common::Error> check_header(const ByteView& file, const format::GraphHeader& header,
                                          const format::BaseLayout& layout) {
  // The checks run in this order: magic, version, size. open_storage has already confirmed that a
  // full header is present, so the four-byte slice is dereferenced without a test; the message
  // prints the decoded header magic.
  if (!format::has_magic(*file.slice(0, 4), format::kMagic)) {
    return common::Error(fmt::format("Invalid magic bytes: [{}]", fmt::join(header.magic, ", ")));
  }
  if (!format::is_supported_version(header.version)) {
    return common::Error(fmt::format("Unsupported graph format version: {} (expected 1–7)", header.version));
  }
  // layout.end comes from the header counts, so a file shorter than the base layout those counts
  // describe is rejected before any node or edge record is read.
  if (file.size() < layout.end) {
    return common::Error(
        fmt::format("Graph file truncated: {} bytes, expected at least {}", file.size(), layout.end));
  }
  return std::nullopt;
}

// Returns 0 for an empty whole instead of dividing by zero; for example, 950 of 1000 gives 95.0.
double percent_of(std::uint32_t part, std::uint32_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / whole * 100.0;
}

}  // namespace

// Only an open-stage failure puts the path in the message; a failure at the mapping stage gets a
// generic message, and both keep the system error.
common::Result<MappedGraph> MappedGraph::open(const std::filesystem::path& path) {
  auto mapping = common::FileMapping::open(path);
  if (!mapping.ok()) {
    common::FileMappingError failure = std::move(mapping).error();
    if (failure.stage == common::FileMappingError::Stage::open) {
      return common::Error("Failed to open graph file: " + path.string(), std::move(failure.system_error));
    }
    return common::Error("Failed to memory-map graph file", std::move(failure.system_error));
  }
  return open_storage(std::move(mapping).value(), path.string());
}

// The name is only passed on to open_storage, which uses it to label the graph in its calls and
// messages.
common::Result<MappedGraph> MappedGraph::from_bytes(std::vector<std::byte> bytes, std::string name) {
  return open_storage(std::move(bytes), std::move(name));
}

common::Result<MappedGraph> MappedGraph::open_storage(Storage storage, std::string name) {
  MappedGraph graph;
  // The storage is moved into the graph before the view is taken, so file_ points at the graph's
  // own bytes and not at the parameter that is about to go out of scope.
  graph.storage_ = std::move(storage);
  graph.file_ = ByteView(bytes_of(graph.storage_));
  const ByteView& file = graph.file_;
  // This runs before decode_header, which reads exactly kHeaderSize bytes; a shorter input would
  // make the header slice empty.
  if (file.size() < format::kHeaderSize) {
    return common::Error(fmt::format("Graph file too small for header ({} bytes)", file.size()));
  }
  const format::GraphHeader header =
      format::decode_header(file.slice(0, format::kHeaderSize)->first<format::kHeaderSize>());
  const format::BaseLayout layout = format::base_layout(header);
  if (auto error = check_header(file, header, layout)) {
    return std::move(*error);
  }
  // Fields are copied only after every header check has passed, so a rejected file never yields a
  // partly filled graph.
  graph.layout_ = layout;
  graph.version_ = header.version;
  graph.node_count_ = header.node_count;
  graph.edge_count_ = header.edge_count;
  graph.grid_ = GridGeometry{header.cell_size_deg, header.grid_min_lat, header.grid_min_lon, header.grid_rows,
                             header.grid_cols};
  graph.long_length_count_ = header.long_length_count;

  // Graphs older than kTurnRestrictionsSince keep restrictions_ at its default; the router later
  // reads the pairs and triples to choose a search variant.
  if (header.version >= format::kTurnRestrictionsSince) {
    graph.restrictions_ = load_turn_restrictions(file, header, layout.end, name);
  }
  // The size in MB is bytes divided by 1048576; for example, 52428800 bytes logs 50.0 MB.
  graph_log().info(
      "Opened graph: {} nodes, {} edges, {}x{} grid, {} restriction pairs, {} OSM triples, {:.1f} MB",
      header.node_count, header.edge_count, header.grid_rows, header.grid_cols,
      graph.restrictions_.pairs.size(), graph.restrictions_.triples.size(),
      static_cast<double>(file.size()) / 1048576.0);
  // The order matters: attach_main_component may need reverse_ already set, and
  // attach_string_pools locates its data after the main component bitset.
  graph.attach_reverse_adjacency(header);
  graph.attach_main_component(header, name);
  graph.attach_string_pools(header);
  return graph;
}

// A zero offset means no embedded section. An embedded section that validates is used in place
// with no copy; otherwise, and for versions below kReverseAdjacencySince, the index is rebuilt
// from the forward edge records and the build time is logged.
void MappedGraph::attach_reverse_adjacency(const format::GraphHeader& header) {
  const std::uint64_t offset = header.reverse_adjacency_offset;
  if (version_ >= format::kReverseAdjacencySince && offset != 0) {
    if (auto embedded = validate_embedded_rcsr(file_, offset, node_count_, edge_count_)) {
      reverse_ = std::move(*embedded);
      graph_log().info("Reverse CSR: mmap-backed at offset {} (zero-copy, {} edges)", offset, edge_count_);
      return;
    }
    graph_log().warn("V4+ graph: embedded reverse CSR at offset {} invalid; rebuilding from forward CSR",
                     offset);
  }
  graph_log().info("Building reverse adjacency ({} edges)...", edge_count_);
  const auto started = std::chrono::steady_clock::now();
  // The rebuild reads node records after the header and edge records starting at layout_.edges,
  // using the record sizes the layout derived from the header.
  reverse_ = build_reverse_adjacency_from_mmap(file_, layout_.edges, node_count_, edge_count_,
                                               layout_.node_record_size, layout_.edge_record_size);
  const double elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  graph_log().info("Reverse adjacency built in {:.1f}ms", elapsed_ms);
}

void MappedGraph::attach_main_component(const format::GraphHeader& header, std::string_view name) {
  const std::uint64_t offset = header.reverse_adjacency_offset;
  if (version_ >= format::kMainComponentSince && offset != 0) {
    // The main component section sits at a position computed from the reverse adjacency offset and
    // the counts, so it depends on where the reverse section starts and how large it is.
    const std::uint64_t position = main_component_section_position(offset, node_count_, edge_count_);
    if (auto bits = mccm_bitset_base_if_valid(file_, position, node_count_)) {
      main_component_ = MainComponent::mapped(*bits);
      const std::uint32_t members = main_component_.member_count(node_count_);
      // The logged offset skips the section head and points at the bitset itself.
      graph_log().info("Main SCC: mmap-backed bitset at offset {} — {} nodes ({:.1f}%)",
                       position + format::kMainComponentHeadSize, members, percent_of(members, node_count_));
      return;
    }
    graph_log().warn("V5 graph {}: embedded main SCC at offset {} invalid; computing at open", name,
                     position);
  }
  // The fallback computes the component from the forward edges together with reverse_, which
  // attach_reverse_adjacency must already have filled.
  main_component_ =
      compute_main_component_from_mmap(file_, layout_.edges, node_count_, edge_count_,
                                       layout_.node_record_size, layout_.edge_record_size, reverse_);
}

void MappedGraph::attach_string_pools(const format::GraphHeader& header) {
  const std::uint64_t offset = header.reverse_adjacency_offset;
  // The pools are chained after the main component section, so without a reverse adjacency offset
  // there is no place to start looking.
  if (version_ < format::kRefPoolSince || offset == 0) {
    return;
  }
  const std::uint64_t bitset = main_component_section_position(offset, node_count_, edge_count_);
  // If the main component head does not validate, no pool is attached at all, even when the
  // component was computed at open.
  if (!main_component_head_is_valid(file_, bitset, node_count_)) {
    return;
  }
  // The reference pool starts right after the bitset: the section position, plus the head size,
  // plus the bitset's byte count for node_count_ nodes.
  const std::uint64_t ref_position =
      bitset + format::kMainComponentHeadSize + format::main_component_byte_count(node_count_);
  const auto ref_pool = find_string_pool(file_, ref_position, format::kRefPoolMagic);
  if (!ref_pool) {
    return;
  }
  ref_pool_ = *ref_pool;
  // Versions from kRefPoolSince up to, but not including, kLabelPoolsSince carry only the
  // reference pool.
  if (version_ < format::kLabelPoolsSince) {
    return;
  }
  // Each pool follows the last one found; a missing pool is skipped.
  std::uint64_t position = ref_pool_.end_position;
  // The lambda captures position by reference. A missing pool returns an empty StringPool and
  // leaves position unchanged, so the next magic is searched at the same place.
  const auto next_pool = [&](std::string_view magic) {
    const auto pool = find_string_pool(file_, position, magic);
    if (!pool) {
      return StringPool{};
    }
    position = pool->end_position;
    return *pool;
  };
  // The calls must stay in file order (names, then destinations, then exits), because each search
  // starts where the previous pool ended.
  name_pool_ = next_pool(format::kNamePoolMagic);
  destination_pool_ = next_pool(format::kDestinationPoolMagic);
  exit_pool_ = next_pool(format::kExitPoolMagic);
}

}  // namespace tarnvel_routing
