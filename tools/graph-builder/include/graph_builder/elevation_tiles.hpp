#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_mapping.hpp"
#include "common/result.hpp"

namespace graph_builder {

// South-west corner of a one-degree tile, whole degrees.
struct TileCorner {
  int lat = 0;
  int lon = 0;

  friend auto operator<=>(const TileCorner&, const TileCorner&) = default;
};

// The corner named by an SRTM tile file name such as "N47E009.hgt" or
// "s12w077.HGT"; none for other names.
std::optional<TileCorner> tile_corner_of_name(std::string_view file_name);

// Value of a void sample in a tile.
inline constexpr std::int16_t kVoidSample = -32768;

// One SRTM height tile: n × n big-endian signed 16-bit samples in metres,
// rows from north to south, columns from west to east, the outermost rows
// and columns shared with the neighbouring tiles (n = 1201 for 3 arc
// seconds, 3601 for 1 arc second).
class HgtTile {
 public:
  // Maps the file; fails when its size is not 2n² for some n ≥ 2.
  static common::Result<HgtTile> open(const std::filesystem::path& path, TileCorner corner);

  // Bilinear interpolation of the four samples around the point; none when
  // the point is outside the tile or any sample with a weight in it is
  // void.
  std::optional<double> elevation_at(double lat, double lon) const noexcept;

 private:
  HgtTile(common::FileMapping mapping, TileCorner corner, std::uint32_t side)
      : mapping_(std::move(mapping)), corner_(corner), side_(side) {}
  std::int16_t sample(std::uint32_t row, std::uint32_t col) const noexcept;

  common::FileMapping mapping_;
  TileCorner corner_;
  std::uint32_t side_ = 0;
};

// The tiles of a directory, opened on first use.
class ElevationTiles {
 public:
  // Indexes the directory's tile files by name; fails when it cannot be read.
  static common::Result<ElevationTiles> open_directory(const std::filesystem::path& directory);

  // Elevation in metres at a point, from the tile that holds it (a point on
  // a border between tiles from either); none without a tile or where the
  // tile has voids. A tile file that
  // cannot be read counts as missing; tile_problems() says why.
  std::optional<double> elevation_at(double lat, double lon);

  std::size_t tile_files() const noexcept { return paths_.size(); }
  const std::vector<std::string>& tile_problems() const noexcept { return tile_problems_; }

 private:
  // The tile with this corner, opened on first use; none without a file.
  const std::optional<HgtTile>& tile(TileCorner corner);

  std::map<TileCorner, std::filesystem::path> paths_;
  std::map<TileCorner, std::optional<HgtTile>> opened_;
  std::vector<std::string> tile_problems_;
};

}  // namespace graph_builder
