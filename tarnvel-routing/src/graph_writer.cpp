/*
 * Collects nodes, edges, labels and turn restrictions in a GraphWriter and turns them into a graph
 * file, either held in memory by build_image or written to disk by write_file. Both paths run
 * GraphSerializer in two steps. prepare validates the additions, fits a lat/lon grid, buckets the
 * nodes by cell, interns lengths too long for the 16-bit decimetre field, computes where each
 * node's edges start and places the optional sections. write then emits everything in exactly that
 * placement order. Output buffers the little-endian bytes and flushes them to the file in pieces,
 * keeping the first error.
 */
#include "tarnvel_routing/graph_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "tarnvel_routing/main_component.hpp"
#include "tarnvel_routing/reverse_adjacency.hpp"

namespace tarnvel_routing {
namespace {

namespace format = graph_format;

// Largest grid the writer lays out (its cell offsets alone take 4 GiB).
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 30;
// The largest decimetre value the 2-byte length field holds, which is 6553.5 m.
constexpr std::uint32_t kMaxShortLengthDm = 0xFFFF;
// Long lengths are referenced by a 16-bit index, so there can be at most 65536 distinct ones.
constexpr std::size_t kMaxLongLengths = std::size_t{0xFFFF} + 1;

// Decimetres of a length or elevation, clamped to the 2-byte field.
std::uint16_t to_decimetres(float metres) noexcept {
  // For example, 12.34 m becomes 123.4 and rounds to 123 dm.
  const double decimetres = std::round(static_cast<double>(metres) * 10.0);
  // Negative values and NaN both fail this test and store as 0.
  if (!(decimetres > 0.0)) {
    return 0;
  }
  return static_cast<std::uint16_t>(std::min(decimetres, double{kMaxShortLengthDm}));
}

bool fits_short_length(float metres) noexcept {
  // This uses the same rounding as to_decimetres. 6553.54 m gives 65535 dm and fits, while 6553.56
  // m rounds to 65536 dm and goes to the long-length table.
  return std::round(static_cast<double>(metres) * 10.0) <= kMaxShortLengthDm;
}

// Appends little-endian values to a buffer that goes to a file in large
// pieces, or stays whole in memory when there is no file.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}

  template <common::LittleEndianLoadable T>
  void put(T value) {
    std::byte bytes[sizeof(T)];
    common::store_le(bytes, value);
    put_bytes(bytes);
  }
  void put_bytes(std::span<const std::byte> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    // Without a file the buffer only grows, and it ends up holding the whole image.
    if (file_ != nullptr && buffer_.size() >= kFlushSize) {
      flush();
    }
  }
  void put_text(std::string_view text) { put_bytes(std::as_bytes(std::span(text.data(), text.size()))); }
  // Padding never triggers a flush; the next put_bytes or flush carries it along.
  void put_zeros(std::size_t count) { buffer_.insert(buffer_.end(), count, std::byte{0}); }

  // Counts every byte produced, including bytes that a failed write dropped.
  std::uint64_t position() const noexcept { return flushed_ + buffer_.size(); }

  // Writes the buffer to the file; the errno of the first failure stays.
  void flush() {
    if (file_ == nullptr || buffer_.empty()) {
      return;
    }
    // After the first failure, later buffers are discarded but still counted, and errno falls back
    // to EIO when fwrite left it unset.
    if (error_ == 0 && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      error_ = errno != 0 ? errno : EIO;
    }
    flushed_ += buffer_.size();
    buffer_.clear();
  }
  int error() const noexcept { return error_; }
  // Rvalue-qualified: moves the buffer out, leaving the Output spent.
  std::vector<std::byte> take_bytes() && { return std::move(buffer_); }

 private:
  // 8 MiB.
  static constexpr std::size_t kFlushSize = std::size_t{8} << 20;
  std::FILE* file_;
  std::vector<std::byte> buffer_;
  std::uint64_t flushed_ = 0;
  int error_ = 0;
};

}  // namespace

// Lays out and writes the file of one writer.
class GraphSerializer {
 public:
  // Keeps a reference, so the writer must outlive the serializer.
  explicit GraphSerializer(const GraphWriter& writer) : writer_(writer), version_(writer.options_.version) {}

  // Checks what was added and computes everything the header needs.
  common::Status prepare();
  void write(Output& out) const;
  const WrittenLayout& layout() const noexcept { return layout_; }

 private:
  common::Status check_additions() const;
  common::Status lay_out_grid();
  common::Status assign_cells();
  common::Status collect_long_lengths();
  void compute_run_starts();
  void lay_out_sections();

  void write_nodes(Output& out) const;
  void write_edges(Output& out) const;
  void write_restrictions(Output& out) const;
  void write_reverse_adjacency(Output& out, const ReverseCsr& reverse) const;
  void write_pool(Output& out, LabelPool pool) const;
  // A section is written only when the options ask for it and the format version has it.
  bool writes(bool requested, std::uint32_t since) const noexcept { return requested && version_ >= since; }

  const GraphWriter& writer_;
  std::uint32_t version_;
  GridGeometry grid_;
  std::vector<std::uint32_t> cell_offsets_;
  std::vector<NodeIndex> cell_nodes_;
  std::vector<float> long_lengths_;
  std::vector<std::uint16_t> long_length_index_;  // per edge; used when the edge is long
  // run_starts_[n] is the index of node n's first edge, and an extra last entry holds the edge
  // count.
  std::vector<std::uint32_t> run_starts_;
  WrittenLayout layout_;
};

// The order matters. The grid must exist before nodes are bucketed, all counts must be known
// before sections are placed, and endpoints must be checked before run starts index by edge.from.
common::Status GraphSerializer::prepare() {
  if (auto status = check_additions(); !status) {
    return status;
  }
  if (auto status = lay_out_grid(); !status) {
    return status;
  }
  if (auto status = assign_cells(); !status) {
    return status;
  }
  if (auto status = collect_long_lengths(); !status) {
    return status;
  }
  compute_run_starts();
  lay_out_sections();
  return {};
}

common::Status GraphSerializer::check_additions() const {
  if (!format::is_supported_version(version_)) {
    return common::Error(fmt::format("cannot write graph format version {}", version_));
  }
  // Holds the first problem recorded by add_node or add_edge.
  if (writer_.first_mistake_) {
    return common::Error(*writer_.first_mistake_);
  }
  const std::uint32_t nodes = writer_.node_count();
  for (std::size_t e = 0; e < writer_.edges_.size(); ++e) {
    const WriterEdge& edge = writer_.edges_[e];
    // Checking endpoints here lets the later steps index by from and to without bounds checks.
    if (edge.from >= nodes || edge.to >= nodes) {
      return common::Error(
          fmt::format("edge {} joins {} → {}, but there are {} nodes", e, edge.from, edge.to, nodes));
    }
    if (!std::isfinite(edge.length_m) || edge.length_m < 0.0f) {
      return common::Error(fmt::format("edge {} has length {} m", e, edge.length_m));
    }
  }
  return {};
}

common::Status GraphSerializer::lay_out_grid() {
  const auto& nodes = writer_.nodes_;
  // A preset grid is used as given; assign_cells then rejects any node that falls outside it.
  if (writer_.options_.grid) {
    grid_ = *writer_.options_.grid;
    return {};
  }
  const float size = writer_.options_.cell_size_deg;
  if (!(size > 0.0f) || !std::isfinite(size)) {
    return common::Error(fmt::format("cell size {} degrees is not a positive number", size));
  }
  // An empty graph gets a single cell at the origin, because assign_cells refuses a grid of zero
  // cells.
  if (nodes.empty()) {
    grid_ = GridGeometry{size, 0.0f, 0.0f, 1, 1};
    return {};
  }
  const auto [lowest_lat, highest_lat] = std::minmax_element(
      nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.lat < b.lat; });
  const auto [lowest_lon, highest_lon] = std::minmax_element(
      nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.lon < b.lon; });
  // The grid reaches as far as the cells of the highest latitude and longitude.
  const GridGeometry unbounded{size, lowest_lat->lat, lowest_lon->lon, UINT32_MAX, UINT32_MAX};
  const auto far_corner = grid_cell_of(unbounded, highest_lat->lat, highest_lon->lon);
  if (!far_corner) {
    return common::Error(fmt::format("the nodes span more than {} cells of {} degrees", UINT32_MAX, size));
  }
  // Rows and columns are one more than the far corner's cell index, so the node with the highest
  // coordinates lands in the last cell.
  grid_ =
      GridGeometry{size, lowest_lat->lat, lowest_lon->lon, static_cast<std::uint32_t>(far_corner->row + 1),
                   static_cast<std::uint32_t>(far_corner->col + 1)};
  return {};
}

common::Status GraphSerializer::assign_cells() {
  const std::uint64_t cells = grid_.cell_count();
  // kMaxCells bounds the size of the cell offset table.
  if (cells == 0 || cells > kMaxCells) {
    return common::Error(fmt::format("a grid of {}x{} cells cannot be written", grid_.rows, grid_.cols));
  }
  const auto& nodes = writer_.nodes_;
  std::vector<std::uint32_t> cell_of_node(nodes.size());
  // Counting sort: each node is counted in the slot after its cell, and the prefix sum below turns
  // the counts into start offsets.
  cell_offsets_.assign(static_cast<std::size_t>(cells) + 1, 0);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const auto cell = grid_cell_of(grid_, nodes[n].lat, nodes[n].lon);
    if (!cell) {
      return common::Error(
          fmt::format("node {} at ({}, {}) lies outside the grid", n, nodes[n].lat, nodes[n].lon));
    }
    cell_of_node[n] = static_cast<std::uint32_t>(grid_cell_index(grid_, *cell));
    ++cell_offsets_[cell_of_node[n] + std::size_t{1}];
  }
  // For example, counts [0,2,0,1] become offsets [0,2,2,3].
  for (std::size_t k = 0; k < cells; ++k) {
    cell_offsets_[k + 1] += cell_offsets_[k];
  }
  // The cursors start at each cell's offset, so nodes sit in ascending index order within a cell.
  std::vector<std::uint32_t> cursor(cell_offsets_.begin(), cell_offsets_.end() - 1);
  cell_nodes_.resize(nodes.size());
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    cell_nodes_[cursor[cell_of_node[n]]++] = static_cast<NodeIndex>(n);
  }
  return {};
}

common::Status GraphSerializer::collect_long_lengths() {
  const auto& edges = writer_.edges_;
  long_length_index_.assign(edges.size(), 0);
  // Duplicates are found by exact float value, so equal lengths share one table slot.
  std::unordered_map<float, std::uint16_t> index_of_length;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const float length = edges[e].length_m;
    if (fits_short_length(length)) {
      continue;
    }
    // The proposed index is the current table size; a length seen before returns its existing
    // index instead.
    auto [slot, added] =
        index_of_length.try_emplace(length, static_cast<std::uint16_t>(long_lengths_.size()));
    if (added) {
      // Checked before the push, so every stored index fits in 16 bits.
      if (long_lengths_.size() == kMaxLongLengths) {
        return common::Error(
            fmt::format("more than {} distinct edge lengths above 6553.5 m", kMaxLongLengths));
      }
      long_lengths_.push_back(length);
    }
    // Short edges keep index 0, which write_edges never reads for them.
    long_length_index_[e] = slot->second;
  }
  return {};
}

void GraphSerializer::compute_run_starts() {
  const auto& edges = writer_.edges_;
  // Same counting pattern as the cells. With edge tails [0,0,2] over 3 nodes, the counts [0,2,0,1]
  // become [0,2,2,3], and node 1's run is empty.
  run_starts_.assign(std::size_t{writer_.node_count()} + 1, 0);
  for (const WriterEdge& edge : edges) {
    ++run_starts_[edge.from + std::size_t{1}];
  }
  for (std::size_t n = 0; n + 1 < run_starts_.size(); ++n) {
    run_starts_[n + 1] += run_starts_[n];
  }
}

void GraphSerializer::lay_out_sections() {
  format::GraphHeader& header = layout_.header;
  std::copy(format::kMagic.begin(), format::kMagic.end(), header.magic.begin());
  header.version = version_;
  header.node_count = writer_.node_count();
  header.edge_count = writer_.edge_count();
  header.cell_size_deg = grid_.cell_size_deg;
  header.grid_min_lat = grid_.min_lat;
  header.grid_min_lon = grid_.min_lon;
  header.grid_rows = grid_.rows;
  header.grid_cols = grid_.cols;
  header.long_length_count = static_cast<std::uint32_t>(long_lengths_.size());
  // The base sections are placed from the header alone; the optional sections follow from
  // base.end.
  layout_.base = format::base_layout(header);

  const GraphSections& sections = writer_.options_.sections;
  const std::uint32_t nodes = header.node_count;
  std::uint64_t position = layout_.base.end;
  // A skipped section gets offset 0. No real section can start at 0 because base.end lies past the
  // header.
  const auto place = [&](bool requested, std::uint32_t since, std::uint64_t size) -> std::uint64_t {
    if (!writes(requested, since)) {
      return 0;
    }
    const std::uint64_t start = position;
    position += size;
    return start;
  };
  const auto pool_size = [&](LabelPool pool) {
    // A pool is its head, n+1 four-byte offsets and the text bytes. For labels "A1" and "B", that
    // is the head plus 12 plus 3 bytes.
    std::uint64_t size =
        format::kStringPoolHeadSize + 4 * (writer_.pools_[static_cast<int>(pool)].labels.size() + 1);
    for (const std::string& label : writer_.pools_[static_cast<int>(pool)].labels) {
      size += label.size();
    }
    return size;
  };
  if (version_ >= format::kTurnRestrictionsSince) {
    header.restriction_pair_count = static_cast<std::uint32_t>(writer_.pairs_.size());
    header.restriction_triple_count = static_cast<std::uint32_t>(writer_.triples_.size());
  }
  layout_.restriction_payload = place(sections.restriction_payload, format::kTurnRestrictionsSince,
                                      8 + format::kRestrictionPairSize * writer_.pairs_.size() +
                                          format::kRestrictionTripleSize * writer_.triples_.size());
  layout_.reverse_adjacency = place(sections.reverse_adjacency, format::kReverseAdjacencySince,
                                    format::reverse_adjacency_section_size(nodes, header.edge_count));
  // The main component and the label pools are placed only when a reverse adjacency section is,
  // because write() stops right after that section is skipped.
  const bool after_reverse = layout_.reverse_adjacency != 0;
  layout_.main_component = place(after_reverse && sections.main_component, format::kMainComponentSince,
                                 format::kMainComponentHeadSize + format::main_component_byte_count(nodes));
  layout_.ref_pool =
      place(after_reverse && sections.ref_pool, format::kRefPoolSince, pool_size(LabelPool::road_ref));
  layout_.name_pool =
      place(after_reverse && sections.name_pool, format::kLabelPoolsSince, pool_size(LabelPool::street_name));
  layout_.destination_pool = place(after_reverse && sections.destination_pool, format::kLabelPoolsSince,
                                   pool_size(LabelPool::destination));
  layout_.exit_pool = place(after_reverse && sections.exit_pool, format::kLabelPoolsSince,
                            pool_size(LabelPool::junction_exit));
  // Of the optional sections, only these two offsets are stored in the header.
  header.restriction_payload_offset = layout_.restriction_payload;
  header.reverse_adjacency_offset = layout_.reverse_adjacency;
  layout_.file_size = position;
}

void GraphSerializer::write(Output& out) const {
  // The header already carries the offsets set by lay_out_sections, so prepare must have succeeded
  // first.
  out.put_bytes(format::encode_header(layout_.header));
  write_nodes(out);
  for (const WriterNode& node : writer_.nodes_) {
    out.put(node.osm_id);
  }
  write_edges(out);
  // The write order must match base_layout's offsets, and the optional sections must follow the
  // order of lay_out_sections.
  for (const std::uint32_t offset : cell_offsets_) {
    out.put(offset);
  }
  for (const NodeIndex node : cell_nodes_) {
    out.put(node);
  }
  for (const float length : long_lengths_) {
    out.put(length);
  }
  if (layout_.restriction_payload != 0) {
    write_restrictions(out);
  }
  if (layout_.reverse_adjacency == 0) {
    return;
  }
  const auto targets = [this](EdgeIndex e) { return writer_.edges_[e].to; };
  const ReverseCsr reverse = build_reverse_adjacency(run_starts_, targets);
  write_reverse_adjacency(out, reverse);
  if (layout_.main_component != 0) {
    // Built from the same run starts and reverse adjacency that were just written.
    const ComponentSearch component = main_component_of(run_starts_, targets, reverse);
    out.put_text(format::kMainComponentMagic);
    out.put(writer_.node_count());
    out.put(static_cast<std::uint32_t>(component.bits.size()));
    out.put_bytes(component.bits);
  }
  // Listed in the same order the pools were placed.
  const std::pair<std::uint64_t, LabelPool> pools[] = {{layout_.ref_pool, LabelPool::road_ref},
                                                       {layout_.name_pool, LabelPool::street_name},
                                                       {layout_.destination_pool, LabelPool::destination},
                                                       {layout_.exit_pool, LabelPool::junction_exit}};
  for (const auto& [position, pool] : pools) {
    if (position != 0) {
      write_pool(out, pool);
    }
  }
}

void GraphSerializer::write_nodes(Output& out) const {
  const std::uint32_t record_size = format::node_record_size(version_);
  for (std::size_t n = 0; n < writer_.nodes_.size(); ++n) {
    const WriterNode& node = writer_.nodes_[n];
    out.put(node.lat);
    out.put(node.lon);
    out.put(run_starts_[n]);
    // Version 6 node records add the junction kind and 3 bytes of padding.
    if (record_size >= format::kVersion6NodeSize) {
      out.put(node.junction_kind);
      out.put_zeros(3);
    }
    if (record_size >= format::kVersion7NodeSize) {
      out.put(node.exit_ref_label);
    }
  }
}

void GraphSerializer::write_edges(Output& out) const {
  const std::uint32_t record_size = format::edge_record_size(version_);
  for (std::size_t e = 0; e < writer_.edges_.size(); ++e) {
    const WriterEdge& edge = writer_.edges_[e];
    const bool is_long = !fits_short_length(edge.length_m);
    const auto flag = [](bool set, std::uint8_t bit) { return set ? bit : std::uint8_t{0}; };
    // A single flags byte; access keeps only its low 3 bits, shifted into position.
    const auto flags = static_cast<std::uint8_t>(
        flag(edge.toll, format::edge::kToll) | flag(edge.flag_bit1, format::edge::kFlagBit1) |
        flag(edge.flag_bit2, format::edge::kFlagBit2) |
        flag(edge.has_elevation, format::edge::kHasElevation) | flag(is_long, format::edge::kLongLength) |
        (edge.access & 0x7u) << format::edge::kAccessShift);
    out.put(edge.to);
    // A long edge stores its long-length index and sets kLongLength; a short edge stores its
    // decimetres.
    out.put(is_long ? long_length_index_[e] : to_decimetres(edge.length_m));
    out.put(edge.road_class);
    out.put(edge.max_speed_kmh);
    out.put(flags);
    out.put(edge.country);
    // Elevations use the same clamp, so values below 0 or above 6553.5 m are stored as 0 and
    // 6553.5 m.
    out.put(to_decimetres(edge.elevation_from_m));
    out.put(to_decimetres(edge.elevation_to_m));
    if (record_size >= format::kVersion6EdgeSize) {
      out.put(edge.ref_label);
    }
    if (record_size >= format::kVersion7EdgeSize) {
      out.put(edge.name_label);
      out.put(edge.destination_label);
      out.put(edge.destination_ref_label);
      out.put(edge.lanes);
      // One byte of padding ends the record.
      out.put_zeros(1);
    }
  }
}

void GraphSerializer::write_restrictions(Output& out) const {
  out.put(static_cast<std::uint32_t>(writer_.pairs_.size()));
  for (const RestrictionPair& pair : writer_.pairs_) {
    out.put(pair.from_edge);
    out.put(pair.to_edge);
  }
  out.put(static_cast<std::uint32_t>(writer_.triples_.size()));
  for (const RestrictionTriple& triple : writer_.triples_) {
    out.put(triple.from);
    out.put(triple.via);
    out.put(triple.to);
  }
}

void GraphSerializer::write_reverse_adjacency(Output& out, const ReverseCsr& reverse) const {
  out.put_text(format::kReverseAdjacencyMagic);
  out.put(writer_.node_count());
  out.put(writer_.edge_count());
  out.put_bytes(reverse.offset_bytes());
  out.put_bytes(reverse.entry_bytes());
}

void GraphSerializer::write_pool(Output& out, LabelPool pool) const {
  const auto& labels = writer_.pools_[static_cast<int>(pool)].labels;
  static constexpr std::string_view kMagics[] = {format::kRefPoolMagic, format::kNamePoolMagic,
                                                 format::kDestinationPoolMagic, format::kExitPoolMagic};
  out.put_text(kMagics[static_cast<int>(pool)]);
  out.put(static_cast<std::uint32_t>(labels.size()));
  // The offsets are cumulative and have n+1 entries; for "A1" and "B" they are 0, 2 and 3.
  std::uint32_t offset = 0;
  out.put(offset);
  for (const std::string& label : labels) {
    offset += static_cast<std::uint32_t>(label.size());
    out.put(offset);
  }
  for (const std::string& label : labels) {
    out.put_text(label);
  }
}

GraphWriter::GraphWriter(GraphWriterOptions options) : options_(std::move(options)) {}

void GraphWriter::reserve(std::size_t nodes, std::size_t edges) {
  nodes_.reserve(nodes);
  edges_.reserve(edges);
}

NodeIndex GraphWriter::add_node(const WriterNode& node) {
  // Flags the node whose index would equal kNoIndex. Only the first mistake is kept, and the node
  // is still added.
  if (nodes_.size() == kNoIndex && !first_mistake_) {
    first_mistake_ = "more nodes than node indices";
  }
  nodes_.push_back(node);
  return static_cast<NodeIndex>(nodes_.size() - 1);
}

EdgeIndex GraphWriter::add_edge(const WriterEdge& edge) {
  // Edges from the same tail may follow one another, but a smaller tail after a larger one is
  // recorded as a mistake.
  if (!edges_.empty() && edge.from < edges_.back().from && !first_mistake_) {
    first_mistake_ =
        fmt::format("edge {} from node {} follows an edge from node {}; edges must be added by tail",
                    edges_.size(), edge.from, edges_.back().from);
  }
  if (edges_.size() == kNoIndex && !first_mistake_) {
    first_mistake_ = "more edges than edge indices";
  }
  edges_.push_back(edge);
  return static_cast<EdgeIndex>(edges_.size() - 1);
}

std::uint32_t GraphWriter::add_label(LabelPool pool, std::string_view text) {
  Pool& labels = pools_[static_cast<int>(pool)];
  // Label ids start at 1, so 0 is never an id, and adding a text again returns its existing id.
  const auto [slot, added] =
      labels.index_of.try_emplace(std::string(text), static_cast<std::uint32_t>(labels.labels.size() + 1));
  if (added) {
    labels.labels.emplace_back(text);
  }
  return slot->second;
}

void GraphWriter::add_restriction_pair(EdgeIndex from_edge, EdgeIndex to_edge) {
  pairs_.push_back({from_edge, to_edge});
}

void GraphWriter::add_restriction_triple(std::int64_t from, std::int64_t via, std::int64_t to) {
  triples_.push_back({from, via, to});
}

common::Result<GraphImage> GraphWriter::build_image() const {
  GraphSerializer serializer(*this);
  if (auto status = serializer.prepare(); !status) {
    return status.error();
  }
  // With no file, every byte stays in the buffer and becomes the image.
  Output out(nullptr);
  serializer.write(out);
  return GraphImage{std::move(out).take_bytes(), serializer.layout()};
}

common::Result<WrittenLayout> GraphWriter::write_file(const std::filesystem::path& path) const {
  GraphSerializer serializer(*this);
  if (auto status = serializer.prepare(); !status) {
    return status.error();
  }
  const auto write_failure = [&](int error_number) {
    return common::system_error(error_number).with_context("write graph file " + path.string());
  };
  // The unique_ptr closes the file on every early return.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    return write_failure(errno);
  }
  Output out(file.get());
  serializer.write(out);
  // Writes whatever is still buffered after the last automatic flush.
  out.flush();
  if (out.error() != 0) {
    return write_failure(out.error());
  }
  // The file is released before fclose so the deleter cannot close it twice. fclose's result is
  // checked because closing can write data too.
  if (std::fclose(file.release()) != 0) {
    return write_failure(errno);
  }
  return serializer.layout();
}

void GraphImage::patch_text(std::uint64_t offset, std::string_view text) {
  // The caller must keep offset plus text size within bytes.
  std::transform(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 [](char c) { return static_cast<std::byte>(c); });
}

common::Status GraphImage::write_file(const std::filesystem::path& path) const {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  // If fopen or fwrite fails, the evaluation stops and the unique_ptr closes the file. fclose is
  // reached only after a full write.
  if (!file || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) ||
      std::fclose(file.release()) != 0) {
    return common::system_error(errno).with_context("write graph file " + path.string());
  }
  return {};
}

}  // namespace tarnvel_routing
