#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "routing_store/charger_overlay_record.hpp"

namespace routing_store {

// Nesting of arrays and objects allowed in a charger overlay file.
inline constexpr std::size_t kMaxChargerOverlayDepth = 128;

// Reads a charger overlay file: one JSON array of charger objects, returned
// in file order. Nothing is loaded partially. Errors:
// "Failed to read charger overlay records: <path>" over the file-system
// error or the UTF-8 check, and "Failed to parse charger overlay records:
// <path>" over the error of `parse_charger_overlay_records`.
common::Result<std::vector<ChargerOverlayRecord>> load_charger_overlay_records(
    const std::filesystem::path& path);

// Parses the JSON text of a charger overlay file. The reader is strict:
// every required key must be present, no key may appear twice in an object,
// integer fields take integers only (not 1.0 or 1e3) within their range,
// nesting deeper than kMaxChargerOverlayDepth is refused, and only white
// space may follow the array. Keys the format does not know are skipped.
// An error names the key where there is one and ends in
// " at line L column C" (1-based, columns counted in bytes) for the last
// byte read when the problem was found.
common::Result<std::vector<ChargerOverlayRecord>> parse_charger_overlay_records(std::string_view text);

}  // namespace routing_store
