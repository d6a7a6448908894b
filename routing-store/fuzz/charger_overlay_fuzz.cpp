// Feeds arbitrary bytes to the charger overlay reader. Beyond what the
// sanitizers catch, it checks that any text the reader accepts is UTF-8:
// the file loader checks UTF-8 before parsing, but records built from
// other bytes would still reach the planner's text handling.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "common/utf8.hpp"
#include "routing_store/charger_overlay_reader.hpp"
#include "routing_store/charger_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto records = routing_store::parse_charger_overlay_records(text);
  if (!records.ok()) {
    return 0;
  }
  if (!common::is_valid_utf8(text)) {
    std::abort();
  }
  const auto chargers = routing_store::to_charger_records(std::move(records).value());
  static_cast<void>(chargers);
  return 0;
}
