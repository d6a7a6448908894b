#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex_router {

// The six wire types of the Protocol Buffers encoding, by their numbers.
enum class WireType : std::uint8_t {
  Varint = 0,
  SixtyFourBit = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  ThirtyTwoBit = 5,
};

// "Varint", "SixtyFourBit", ... as written in decode errors.
std::string_view wire_type_name(WireType type) noexcept;

// The key in front of every field value.
struct FieldKey {
  std::uint32_t field_number = 0;
  WireType wire_type = WireType::Varint;
};

// A cursor over encoded bytes. Every read either succeeds and moves past what
// it read, or records why it failed (the reason of a decode error) and
// returns false; the cursor is not used after a failure.
//
// Lengths and keys are limited to five bytes, as the protobuf parser reads
// them: a longer, zero-padded form is refused as an invalid varint.
class WireReader {
 public:
  explicit WireReader(std::string_view bytes) noexcept
      : position_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  const char* position() const noexcept { return position_; }
  std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - position_); }
  const std::string& failure() const noexcept { return failure_; }

  // A base-128 varint of at most ten bytes.
  bool read_varint(std::uint64_t& value);
  bool read_key(FieldKey& key);
  // The length in front of a length-delimited value; it must fit the bytes left.
  bool read_length(std::size_t& length);
  // A length-delimited value.
  bool read_delimited(std::string_view& bytes);
  bool skip(std::size_t count);

  // Records `reason` as the failure; returns false.
  bool fail(std::string reason);

 private:
  bool read_varint(std::uint64_t& value, std::size_t& encoded_length);

  const char* position_;
  const char* end_;
  std::string failure_;
};

}  // namespace orvex_router
