/*
 * Reads a charger overlay file by mapping it into memory, checking that the whole content is
 * UTF-8, and then parsing the mapped bytes; errors from each stage get the file path as context.
 * Parsing drives nlohmann's SAX reader over two counting iterators that share one byte counter,
 * which the handler reads to place its errors, and the handler's finish decides the result.
 */
#include "routing_store/charger_overlay_reader.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "charger_overlay_handler.hpp"
#include "common/file_mapping.hpp"
#include "common/utf8.hpp"
#include "counting_iterator.hpp"

namespace routing_store {
namespace {

// The view points into the mapping and is valid only while the mapping stays open.
std::string_view as_text(const common::FileMapping& mapping) {
  return {reinterpret_cast<const char*>(mapping.data()), mapping.size()};
}

// The file mapped into memory, once it is known to hold UTF-8 text.
common::Result<common::FileMapping> map_utf8_text(const std::filesystem::path& path) {
  auto mapping = common::FileMapping::open(path);
  if (!mapping) {
    return std::move(mapping).error().system_error;
  }
  if (!common::is_valid_utf8(as_text(*mapping))) {
    return common::Error("file content is not valid UTF-8");
  }
  return std::move(mapping).value();
}

}  // namespace

common::Result<std::vector<ChargerOverlayRecord>> load_charger_overlay_records(
    const std::filesystem::path& path) {
  auto mapping = map_utf8_text(path);
  if (!mapping) {
    return std::move(mapping).error().with_context("Failed to read charger overlay records: " +
                                                   path.string());
  }
  // The records own their strings, since read_into copies them, so they outlive the mapping closed
  // on return.
  auto records = parse_charger_overlay_records(as_text(*mapping));
  if (!records) {
    return std::move(records).error().with_context("Failed to parse charger overlay records: " +
                                                   path.string());
  }
  return records;
}

common::Result<std::vector<ChargerOverlayRecord>> parse_charger_overlay_records(std::string_view text) {
  // Shared by both iterators; only the one the reader advances increments it, and equality
  // compares positions only.
  std::size_t consumed = 0;
  ChargerOverlayHandler handler(text, consumed);
  // The reader reports every problem through the handler; it does not throw.
  const bool completed = nlohmann::json::sax_parse(CountingIterator(text.data(), &consumed),
                                                   CountingIterator(text.data() + text.size(), &consumed),
                                                   &handler, nlohmann::json::input_format_t::json,
                                                   /*strict=*/true, /*ignore_comments=*/false);
  return std::move(handler).finish(completed);
}

}  // namespace routing_store
