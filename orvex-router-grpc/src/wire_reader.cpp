/*
 * Implements the byte cursor behind the protobuf wire check: varints, keys, lengths and skips.
 * Each read advances the cursor only on success; otherwise it stores a reason and returns false.
 * Keys and lengths are read first as full varints and then held to five encoded bytes, so an
 * overlong, zero-padded form is refused just as the parser refuses it.
 */
#include "wire_reader.hpp"

#include <algorithm>
#include <utility>

namespace orvex_router {
namespace {

// Ten groups of seven bits give 70 bits, enough for any 64-bit value.
constexpr std::size_t kMaxVarintLength = 10;
// The longest key or length the protobuf parser reads.
constexpr std::size_t kMaxPrefixLength = 5;
// A key must fit 32 bits, which keeps the field number at or below 2^29 - 1 after the shift by
// three.
constexpr std::uint64_t kMaxKey = 0xFFFF'FFFFu;

}  // namespace

std::string_view wire_type_name(WireType type) noexcept {
  switch (type) {
    case WireType::Varint:
      return "Varint";
    case WireType::SixtyFourBit:
      return "SixtyFourBit";
    case WireType::LengthDelimited:
      return "LengthDelimited";
    case WireType::StartGroup:
      return "StartGroup";
    case WireType::EndGroup:
      return "EndGroup";
    case WireType::ThirtyTwoBit:
      return "ThirtyTwoBit";
  }
  return "Unknown";
}

bool WireReader::read_varint(std::uint64_t& value) {
  std::size_t encoded_length = 0;
  return read_varint(value, encoded_length);
}

// The tenth byte may hold only the top bit of a 64-bit value.
bool WireReader::read_varint(std::uint64_t& value, std::size_t& encoded_length) {
  value = 0;
  // Reading stops at the end of the buffer or after ten bytes, whichever comes first. Running out
  // before a byte below 0x80 is an invalid varint.
  const std::size_t available = std::min(remaining(), kMaxVarintLength);
  for (std::size_t i = 0; i < available; ++i) {
    const auto byte = static_cast<std::uint8_t>(position_[i]);
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if (byte < 0x80u) {
      // At i = 9 the shift is 63, so only bit 0 of the last byte fits. For example, nine 0xFF
      // bytes followed by 0x01 read as 2^64 - 1, while a final byte of 2 or more is refused.
      if (i == kMaxVarintLength - 1 && byte > 1) {
        break;
      }
      encoded_length = i + 1;
      position_ += encoded_length;
      return true;
    }
  }
  return fail("invalid varint");
}

bool WireReader::read_key(FieldKey& key) {
  std::uint64_t value = 0;
  std::size_t encoded_length = 0;
  if (!read_varint(value, encoded_length)) {
    return false;
  }
  // The value is checked before the encoded length, so an oversized key reports its value rather
  // than "invalid varint".
  if (value > kMaxKey) {
    return fail("invalid key value: " + std::to_string(value));
  }
  if (encoded_length > kMaxPrefixLength) {
    return fail("invalid varint");
  }
  const std::uint64_t wire_type = value & 0x7u;
  // Key values 6 and 7 have no wire type.
  if (wire_type > static_cast<std::uint64_t>(WireType::ThirtyTwoBit)) {
    return fail("invalid wire type value: " + std::to_string(wire_type));
  }
  // At most 2^29 - 1, since the key fits 32 bits.
  key.field_number = static_cast<std::uint32_t>(value >> 3);
  // A key with no bits above the wire type, such as the single byte 0x02, names field 0 and is
  // refused.
  if (key.field_number == 0) {
    return fail("invalid tag value: 0");
  }
  key.wire_type = static_cast<WireType>(wire_type);
  return true;
}

bool WireReader::read_length(std::size_t& length) {
  std::uint64_t value = 0;
  std::size_t encoded_length = 0;
  if (!read_varint(value, encoded_length)) {
    return false;
  }
  // Because the length is held to the bytes left, callers can form position() + length and the
  // string_view without passing end_.
  if (value > remaining()) {
    return fail("buffer underflow");
  }
  if (encoded_length > kMaxPrefixLength) {
    return fail("invalid varint");
  }
  length = static_cast<std::size_t>(value);
  return true;
}

bool WireReader::read_delimited(std::string_view& bytes) {
  std::size_t length = 0;
  if (!read_length(length)) {
    return false;
  }
  bytes = std::string_view(position_, length);
  position_ += length;
  return true;
}

bool WireReader::skip(std::size_t count) {
  if (count > remaining()) {
    return fail("buffer underflow");
  }
  position_ += count;
  return true;
}

// Only the latest reason is kept.
bool WireReader::fail(std::string reason) {
  failure_ = std::move(reason);
  return false;
}

}  // namespace orvex_router
