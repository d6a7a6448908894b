#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "common/result.hpp"
#include "json_scalar.hpp"
#include "record_fields.hpp"
#include "routing_store/charger_overlay_record.hpp"

namespace routing_store {

// Builds charger overlay records from the events of the JSON reader
// (nlohmann's SAX interface), checking each key and value as it arrives.
// The first problem is kept as the error and stops the reader.
class ChargerOverlayHandler {
 public:
  // `text` is the whole input; `consumed` counts the bytes the reader has
  // taken from it so far and must outlive the handler.
  ChargerOverlayHandler(std::string_view text, const std::size_t& consumed) noexcept
      : text_(text), consumed_(consumed) {}

  // The records, or the error that stopped the reader. `completed` is what
  // the reader returned.
  common::Result<std::vector<ChargerOverlayRecord>> finish(bool completed) &&;

  // SAX events.
  bool null();
  bool boolean(bool value);
  bool number_integer(std::int64_t value);
  bool number_unsigned(std::uint64_t value);
  bool number_float(double value, const std::string& text);
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t& value);
  bool start_object(std::size_t elements);
  bool key(std::string& key);
  bool end_object();
  bool start_array(std::size_t elements);
  bool end_array();
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::json::exception& error);

 private:
  enum class Container { array, object };
  enum class FrameKind { chargers, charger, offers, offer, ignored_array, ignored_object };

  // One array or object being read.
  struct Frame {
    FrameKind kind;
    std::string key;  // objects: the key whose value comes next
    KeySet keys;      // record objects: every field read so far
  };

  // Whether `key` names a field of the record an object of this kind holds.
  static bool is_record_field(FrameKind kind, std::string_view key);
  // A value other than an array or object, whose last byte is at `offset`.
  bool on_scalar(const JsonScalar& value, std::size_t offset);
  bool on_open(Container container);
  // An array or object as the value of the current key of a record object.
  template <typename Record>
  bool open_field_value(std::span<const FieldSpec<Record>> fields, Container container);
  bool push(FrameKind kind);

  // Stores a value under the current key of a record object; unknown keys are skipped.
  template <typename Record>
  bool store(std::span<const FieldSpec<Record>> fields, Record& record, const JsonScalar& value,
             std::size_t offset);
  // Ends a record object once its required keys are all there.
  template <typename Record>
  bool close_record(std::span<const FieldSpec<Record>> fields);

  // Each keeps the error, with the position of `offset`, and returns false.
  bool fail(std::string_view what, std::size_t offset);
  bool fail_expected(std::string_view expected, std::string_view found, std::size_t offset);
  bool fail_field(std::string_view key, std::string_view expected, std::string_view found,
                  std::size_t offset);

  // Offset of the last byte of the token just read.
  std::size_t last_byte() const noexcept;
  // The same for a number, which the reader ends by looking one byte ahead.
  std::size_t last_number_byte() const noexcept;

  std::string_view text_;
  const std::size_t& consumed_;
  std::vector<Frame> frames_;
  std::vector<ChargerOverlayRecord> records_;
  std::optional<common::Error> error_;
};

}  // namespace routing_store
