/*
 * Gives elevations from a directory of .hgt tiles, each one degree square and named after its
 * south-west corner. open_directory only indexes the file names. tile() opens a tile on first use
 * and caches the result, failures included. HgtTile reads big-endian signed 16-bit samples in rows
 * from the north edge and interpolates between the four samples around a point.
 * ElevationTiles::elevation_at also tries the neighbouring tile when a point lies on a tile edge.
 */
#include "graph_builder/elevation_tiles.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

namespace graph_builder {
namespace {

// "N47" / "e009": hemisphere letter and whole degrees.
std::optional<int> parse_degrees(std::string_view text, char positive, char negative) {
  if (text.empty()) {
    return std::nullopt;
  }
  const char hemisphere = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  if (hemisphere != positive && hemisphere != negative) {
    return std::nullopt;
  }
  int degrees = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), degrees);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // "S12" gives -12 and "E009" gives 9.
  return hemisphere == positive ? degrees : -degrees;
}

// Interpolation weights this small (a point within rounding error of a
// sample row or column) leave their sample out, so that a void next to a
// point does not hide the sample the point lies on.
constexpr double kNegligibleWeight = 1e-9;

bool ends_with_hgt(std::string_view name) {
  if (name.size() < 4) {
    return false;
  }
  const std::string_view suffix = name.substr(name.size() - 4);
  return suffix == ".hgt" || suffix == ".HGT";
}

}  // namespace

std::optional<TileCorner> tile_corner_of_name(std::string_view file_name) {
  // A name such as N47E009.hgt has 3 latitude characters, 4 longitude characters and a 4-character
  // suffix. The letters may be either case, but the suffix must be all lower or all upper case.
  if (file_name.size() != 11 || !ends_with_hgt(file_name)) {
    return std::nullopt;
  }
  const auto lat = parse_degrees(file_name.substr(0, 3), 'N', 'S');
  const auto lon = parse_degrees(file_name.substr(3, 4), 'E', 'W');
  if (!lat || !lon) {
    return std::nullopt;
  }
  return TileCorner{*lat, *lon};
}

common::Result<HgtTile> HgtTile::open(const std::filesystem::path& path, TileCorner corner) {
  auto mapping = common::FileMapping::open(path);
  if (!mapping) {
    return mapping.error().system_error.with_context(fmt::format("open elevation tile {}", path.string()));
  }
  // Two bytes per sample, and the samples must form a square. For example, 1201 × 1201 × 2 =
  // 2,884,802 bytes gives a side of 1201.
  const std::size_t samples = mapping->size() / 2;
  const auto side = static_cast<std::uint32_t>(std::llround(std::sqrt(static_cast<double>(samples))));
  if (side < 2 || std::size_t{side} * side * 2 != mapping->size()) {
    return common::Error(fmt::format("elevation tile {}: {} bytes is not a square tile of 16-bit samples",
                                     path.string(), mapping->size()));
  }
  return HgtTile(std::move(mapping).value(), corner, side);
}

std::int16_t HgtTile::sample(std::uint32_t row, std::uint32_t col) const noexcept {
  const std::size_t offset = (std::size_t{row} * side_ + col) * 2;
  // The high byte comes first, so the samples are big-endian.
  const auto high = std::to_integer<std::uint16_t>(mapping_.data()[offset]);
  const auto low = std::to_integer<std::uint16_t>(mapping_.data()[offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

std::optional<double> HgtTile::elevation_at(double lat, double lon) const noexcept {
  const double last = side_ - 1;
  // y is 0 on the north edge and last on the south edge. With side 1201 and corner latitude 47,
  // latitude 47.5 gives y = 600.
  const double y = (corner_.lat + 1 - lat) * last;  // rows count from the north edge
  const double x = (lon - corner_.lon) * last;
  if (!(y >= 0.0 && y <= last && x >= 0.0 && x <= last)) {
    return std::nullopt;
  }
  // Capping at last - 1 keeps row + 1 and col + 1 inside the tile. A point on the south edge, y =
  // last, gets row = last - 1 and fy = 1.
  const auto row = static_cast<std::uint32_t>(std::min(std::floor(y), last - 1));
  const auto col = static_cast<std::uint32_t>(std::min(std::floor(x), last - 1));
  const double fy = y - row;
  const double fx = x - col;
  const struct {
    std::int16_t value;
    double weight;
  } corners[4] = {{sample(row, col), (1 - fy) * (1 - fx)},
                  {sample(row, col + 1), (1 - fy) * fx},
                  {sample(row + 1, col), fy * (1 - fx)},
                  {sample(row + 1, col + 1), fy * fx}};
  double elevation = 0.0;
  double weights = 0.0;
  // Dividing by the summed weights of the samples kept renormalises after skipping. At least one
  // weight is 0.25 or more, so the sum is never zero.
  for (const auto& corner : corners) {
    if (corner.weight <= kNegligibleWeight) {
      continue;  // a point on a sample row or column does not depend on the next one
    }
    // A void in any sample that counts gives nullopt, and the caller then tries the next candidate
    // tile.
    if (corner.value == kVoidSample) {
      return std::nullopt;
    }
    elevation += corner.weight * corner.value;
    weights += corner.weight;
  }
  return elevation / weights;
}

common::Result<ElevationTiles> ElevationTiles::open_directory(const std::filesystem::path& directory) {
  ElevationTiles tiles;
  std::error_code error;
  // The error_code form turns a directory that cannot be read into an Error rather than an
  // exception.
  std::filesystem::directory_iterator entries(directory, error);
  if (error) {
    return common::Error(fmt::format("read elevation directory {}: {}", directory.string(), error.message()));
  }
  for (const auto& entry : entries) {
    if (const auto corner = tile_corner_of_name(entry.path().filename().string())) {
      // emplace keeps the first path when two names, such as .hgt and .HGT, give the same corner.
      tiles.paths_.emplace(*corner, entry.path());
    }
  }
  return tiles;
}

const std::optional<HgtTile>& ElevationTiles::tile(TileCorner corner) {
  // A missing or unreadable tile is cached as nullopt, so each one is tried once and its problem
  // is recorded once.
  auto opened = opened_.find(corner);
  if (opened == opened_.end()) {
    std::optional<HgtTile> tile;
    if (const auto path = paths_.find(corner); path != paths_.end()) {
      if (auto loaded = HgtTile::open(path->second, corner)) {
        tile.emplace(std::move(loaded).value());
      } else {
        tile_problems_.push_back(common::to_string(loaded.error()));
      }
    }
    opened = opened_.emplace(corner, std::move(tile)).first;
  }
  return opened->second;
}

std::optional<double> ElevationTiles::elevation_at(double lat, double lon) {
  const double south = std::floor(lat);
  const double west = std::floor(lon);
  // A point on a tile's north or east edge is also on the edge of the
  // tile below or to the left of the one floor() names.
  for (const double corner_lat : {south, south - 1.0}) {
    for (const double corner_lon : {west, west - 1.0}) {
      // Only a point exactly on a degree line tries the neighbouring tile. Latitude 47.0 and
      // longitude 9.3 try the corners (47, 9) and (46, 9), but skip (47, 8) and (46, 8).
      if ((corner_lat != south && lat != south) || (corner_lon != west && lon != west)) {
        continue;
      }
      const auto& candidate = tile(TileCorner{static_cast<int>(corner_lat), static_cast<int>(corner_lon)});
      if (candidate) {
        if (const auto elevation = candidate->elevation_at(lat, lon)) {
          return elevation;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace graph_builder
