/*
 * Turns the JSON reader's SAX events into charger overlay records as the text is read, so each key
 * and value is checked where it appears. A stack of frames mirrors the open arrays and objects:
 * the top-level array, each charger object, its offers array and each offer object, plus frames
 * for containers under unknown keys, whose content is accepted unchecked. Opening a charger or
 * offer appends an empty record that later scalar events fill through the field tables, and
 * closing it checks its required keys. The first failing event keeps its error and returns false
 * to stop the reader; finish returns that error or the records.
 */
#include "charger_overlay_handler.hpp"

#include <utility>

#include <fmt/format.h>

#include "routing_store/charger_overlay_reader.hpp"
#include "text_position.hpp"

namespace routing_store {
namespace {

// What the top-level value, an element of the charger array and an element of an offers array must
// be, used in texts such as "expected a charger object, found 3".
constexpr std::string_view kExpectedChargerArray = "an array of charger objects";
constexpr std::string_view kExpectedCharger = "a charger object";
constexpr std::string_view kExpectedOffer = "a connector offer object";
constexpr std::string_view kUnexpectedNul = "unexpected NUL byte";

// Bytes that end a number, in valid text or as the reader's end of input:
// the reader has read one of them to see where the number ends.
bool ends_number(char byte) noexcept {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == ',' || byte == ']' ||
         byte == '}' || byte == '\0';
}

// The reader's description of an error without its exception name and its
// own position, e.g. "syntax error while parsing value - unexpected end of
// input; expected '[', '{', or a literal".
std::string_view reader_description(std::string_view what) {
  // The reader's text starts with a bracketed exception id and, for parse errors, a position part
  // ending in ": "; both are cut because fail appends this handler's own position. Text without "]
  // " is kept whole.
  if (const std::size_t name_end = what.find("] "); name_end != std::string_view::npos) {
    what.remove_prefix(name_end + 2);
  }
  if (what.starts_with("parse error")) {
    if (const std::size_t colon = what.find(": "); colon != std::string_view::npos) {
      what.remove_prefix(colon + 2);
    }
  }
  return what;
}

}  // namespace

// Only charger and offer frames hold record fields; for every other kind key() skips the duplicate
// check.
bool ChargerOverlayHandler::is_record_field(FrameKind kind, std::string_view key) {
  switch (kind) {
    case FrameKind::charger:
      return find_field(charger_fields(), key) != nullptr;
    case FrameKind::offer:
      return find_field(offer_fields(), key) != nullptr;
    default:
      return false;
  }
}

// Rvalue-qualified because the records and the error are moved out; the handler is spent
// afterwards.
common::Result<std::vector<ChargerOverlayRecord>> ChargerOverlayHandler::finish(bool completed) && {
  if (!completed) {
    // Every event that stops the reader records its error first.
    return std::move(error_).value_or(common::Error("reading stopped without an error"));
  }
  // The reader takes a NUL byte for the end of the input and may stop
  // there with bytes left over; the NUL is then the last byte it read.
  if (consumed_ < text_.size()) {
    // Reading stopped early at a NUL, so the last byte read is that NUL and the position points at
    // it.
    return common::Error(std::string(kUnexpectedNul) + describe_position(text_, last_byte()));
  }
  return std::move(records_);
}

bool ChargerOverlayHandler::null() { return on_scalar(nullptr, last_byte()); }

bool ChargerOverlayHandler::boolean(bool value) { return on_scalar(value, last_byte()); }

// Numbers take their position from last_number_byte, because the reader has already read the byte
// after them.
bool ChargerOverlayHandler::number_integer(std::int64_t value) {
  return on_scalar(value, last_number_byte());
}

bool ChargerOverlayHandler::number_unsigned(std::uint64_t value) {
  return on_scalar(value, last_number_byte());
}

// The view into `text` is used only during this call: describe_json copies it and the float fields
// keep only `value`.
bool ChargerOverlayHandler::number_float(double value, const std::string& text) {
  return on_scalar(JsonFloat{value, text}, last_number_byte());
}

// The view is only valid during this event; read_into for string fields copies it into the record.
bool ChargerOverlayHandler::string(std::string& value) {
  const std::string_view text = value;
  return on_scalar(text, last_byte());
}

bool ChargerOverlayHandler::binary(nlohmann::json::binary_t& /*value*/) {
  // JSON text has no binary values; only the binary formats report them.
  return fail("unexpected binary value", last_byte());
}

bool ChargerOverlayHandler::start_object(std::size_t /*elements*/) { return on_open(Container::object); }

bool ChargerOverlayHandler::start_array(std::size_t /*elements*/) { return on_open(Container::array); }

bool ChargerOverlayHandler::key(std::string& key) {
  // Key events come only inside an object, and on_open pushes a frame for every object it accepts,
  // so frames_ is not empty here.
  Frame& frame = frames_.back();
  // Only a record's own fields must not repeat; any other key is skipped
  // with its value, as often as it comes and wherever it is.
  if (is_record_field(frame.kind, key)) {
    if (frame.keys.contains(key)) {
      return fail(fmt::format("duplicate key \"{}\"", key), last_byte());
    }
    frame.keys.insert(key);
  }
  // Stored for ignored objects too; there the key only sits unused until the next one.
  frame.key = std::move(key);
  return true;
}

bool ChargerOverlayHandler::end_object() {
  // Only record objects check required keys; ignored objects just close. The array kinds never get
  // here, since an object never opens directly as one of them.
  switch (frames_.back().kind) {
    case FrameKind::charger:
      return close_record(charger_fields());
    case FrameKind::offer:
      return close_record(offer_fields());
    default:
      frames_.pop_back();
      return true;
  }
}

bool ChargerOverlayHandler::end_array() {
  // Arrays have nothing to check: an empty charger array gives no records and an empty offers
  // array no offers.
  frames_.pop_back();
  return true;
}

bool ChargerOverlayHandler::parse_error(std::size_t position, const std::string& /*last_token*/,
                                        const nlohmann::json::exception& error) {
  // `position` counts the bytes read, the offending one included.
  const std::size_t offset = position == 0 ? 0 : position - 1;
  // The reader reports a NUL byte as the end of the input, which misleads.
  if (offset < text_.size() && text_[offset] == '\0') {
    return fail(kUnexpectedNul, offset);
  }
  return fail(reader_description(error.what()), offset);
}

bool ChargerOverlayHandler::on_scalar(const JsonScalar& value, std::size_t offset) {
  // A top-level scalar, e.g. the text "5", gives "expected an array of charger objects, found 5".
  if (frames_.empty()) {
    return fail_expected(kExpectedChargerArray, describe_json(value), offset);
  }
  switch (frames_.back().kind) {
    case FrameKind::chargers:
      return fail_expected(kExpectedCharger, describe_json(value), offset);
    case FrameKind::offers:
      return fail_expected(kExpectedOffer, describe_json(value), offset);
    case FrameKind::charger:
      // records_.back() exists because on_open appended the record when it pushed this charger
      // frame; the same holds for the offer below.
      return store(charger_fields(), records_.back(), value, offset);
    case FrameKind::offer:
      return store(offer_fields(), records_.back().connector_offers.back(), value, offset);
    // Scalars inside containers under unknown keys are accepted whatever they are.
    case FrameKind::ignored_array:
    case FrameKind::ignored_object:
      return true;
  }
  return true;
}

bool ChargerOverlayHandler::on_open(Container container) {
  const std::size_t offset = last_byte();
  // Counts the frames already open, so with a limit of 128 a 129th nested container is refused;
  // ignored containers count too.
  if (frames_.size() >= kMaxChargerOverlayDepth) {
    return fail(fmt::format("nesting deeper than {} levels", kMaxChargerOverlayDepth), offset);
  }
  const std::string_view found = container == Container::array ? "an array" : "an object";
  if (frames_.empty()) {
    return container == Container::array ? push(FrameKind::chargers)
                                         : fail_expected(kExpectedChargerArray, found, offset);
  }
  switch (frames_.back().kind) {
    case FrameKind::chargers:
      if (container == Container::array) {
        return fail_expected(kExpectedCharger, found, offset);
      }
      // The record is appended before its fields arrive; if reading fails partway, finish returns
      // the error and the partial record never leaves the handler.
      records_.emplace_back();
      return push(FrameKind::charger);
    case FrameKind::offers:
      if (container == Container::array) {
        return fail_expected(kExpectedOffer, found, offset);
      }
      records_.back().connector_offers.emplace_back();
      return push(FrameKind::offer);
    case FrameKind::charger:
      return open_field_value(charger_fields(), container);
    case FrameKind::offer:
      return open_field_value(offer_fields(), container);
    case FrameKind::ignored_array:
    case FrameKind::ignored_object:
      // Containers inside ignored ones are ignored in turn, whatever their key.
      break;
  }
  return push(container == Container::array ? FrameKind::ignored_array : FrameKind::ignored_object);
}

template <typename Record>
bool ChargerOverlayHandler::open_field_value(std::span<const FieldSpec<Record>> fields, Container container) {
  const std::string& key = frames_.back().key;
  const FieldSpec<Record>* field = find_field(fields, key);
  if (field == nullptr) {
    return push(container == Container::array ? FrameKind::ignored_array : FrameKind::ignored_object);
  }
  if (field->key == kConnectorOffersKey && container == Container::array) {
    return push(FrameKind::offers);
  }
  const std::string_view found = container == Container::array ? "an array" : "an object";
  return fail_field(key, field->expected, found, last_byte());
}

template <typename Record>
bool ChargerOverlayHandler::store(std::span<const FieldSpec<Record>> fields, Record& record,
                                  const JsonScalar& value, std::size_t offset) {
  const std::string& key = frames_.back().key;
  const FieldSpec<Record>* field = find_field(fields, key);
  // Unknown keys are skipped; a known key fails only when read_into rejects the value, e.g.
  // "count": 1.5. Repeats were already refused in key().
  if (field == nullptr || field->store(record, value)) {
    return true;
  }
  return fail_field(key, field->expected, describe_json(value), offset);
}

template <typename Record>
bool ChargerOverlayHandler::close_record(std::span<const FieldSpec<Record>> fields) {
  // Reported at the closing brace, the last byte read, after every field of the object has been
  // seen.
  if (const auto missing = first_missing_key(fields, frames_.back().keys)) {
    return fail(fmt::format("missing key \"{}\"", *missing), last_byte());
  }
  frames_.pop_back();
  return true;
}

bool ChargerOverlayHandler::push(FrameKind kind) {
  // Each frame starts with no current key and an empty key set.
  frames_.push_back(Frame{.kind = kind, .key = {}, .keys = {}});
  return true;
}

bool ChargerOverlayHandler::fail(std::string_view what, std::size_t offset) {
  // Returning false is what stops the reader, so the error kept here is the one finish returns.
  error_ = common::Error(std::string(what) + describe_position(text_, offset));
  return false;
}

bool ChargerOverlayHandler::fail_expected(std::string_view expected, std::string_view found,
                                          std::size_t offset) {
  return fail(fmt::format("expected {}, found {}", expected, found), offset);
}

bool ChargerOverlayHandler::fail_field(std::string_view key, std::string_view expected,
                                       std::string_view found, std::size_t offset) {
  return fail(fmt::format("key \"{}\": expected {}, found {}", key, expected, found), offset);
}

// consumed_ counts bytes stepped over, so the last byte read is consumed_ - 1; with nothing read
// the position falls back to offset 0.
std::size_t ChargerOverlayHandler::last_byte() const noexcept { return consumed_ == 0 ? 0 : consumed_ - 1; }

std::size_t ChargerOverlayHandler::last_number_byte() const noexcept {
  const std::size_t last = last_byte();
  // Example: for "[12," consumed_ is 4 after the number, byte 3 is ',', so the result is 2, the
  // '2'. When "12" ends the text no extra byte was read and the last byte is already the '2'.
  const bool looked_ahead = last > 0 && last < text_.size() && ends_number(text_[last]);
  return looked_ahead ? last - 1 : last;
}

}  // namespace routing_store
