#include "orvex_router_grpc/wire_decode.hpp"

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.pb.h>

#include "common/utf8.hpp"
#include "wire_reader.hpp"

namespace orvex_router {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

constexpr std::string_view kErrorPrefix = "failed to decode Protobuf message: ";

WireType wire_type_of(const FieldDescriptor& field) noexcept {
  switch (field.type()) {
    case FieldDescriptor::TYPE_DOUBLE:
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
      return WireType::SixtyFourBit;
    case FieldDescriptor::TYPE_FLOAT:
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
      return WireType::ThirtyTwoBit;
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE:
      return WireType::LengthDelimited;
    case FieldDescriptor::TYPE_GROUP:
      return WireType::StartGroup;
    default:  // the integer types, bool and enum
      return WireType::Varint;
  }
}

// Walks one encoded message against its descriptor.
//
// Nested values are read from the whole buffer and their declared end is
// checked afterwards: a value that runs past the end of its enclosing message
// or packed list fails as "delimited length exceeded" unless reading it
// failed first.
//
// `budget` is the number of nesting levels still allowed below the message
// being walked. A nested message, a map entry and an unknown group each take
// one; skipping any unknown field needs one to spare, so a message at the
// deepest level accepts no unknown fields.
class MessageWalker {
 public:
  explicit MessageWalker(std::string_view bytes) noexcept : reader_(bytes) {}

  bool walk(const Descriptor& type) {
    return fields(type, reader_.position() + reader_.remaining(), kMaxMessageNesting);
  }

  std::string error_text() const {
    std::string text(kErrorPrefix);
    for (const auto& [message, field] : levels_) {
      text.append(message).append(".").append(field).append(": ");
    }
    return text + reader_.failure();
  }

 private:
  bool fields(const Descriptor& type, const char* stop, int budget) {
    while (reader_.position() < stop) {
      FieldKey key;
      if (!reader_.read_key(key)) {
        return false;
      }
      const FieldDescriptor* field = type.FindFieldByNumber(static_cast<int>(key.field_number));
      if (field == nullptr) {
        if (!unknown_field(key, budget)) {
          return false;
        }
      } else if (!known_field(*field, key.wire_type, budget)) {
        // The key and value of a map entry are reported as the map field itself.
        if (!type.options().map_entry()) {
          levels_.emplace_back(type.name(), field->name());
        }
        return false;
      }
    }
    return true;
  }

  bool known_field(const FieldDescriptor& field, WireType wire_type, int budget) {
    const WireType expected = wire_type_of(field);
    if (wire_type == expected) {
      return value(field, budget);
    }
    if (wire_type == WireType::LengthDelimited && field.is_packable()) {
      return packed(field);
    }
    return reader_.fail("invalid wire type: " + std::string(wire_type_name(wire_type)) + " (expected " +
                        std::string(wire_type_name(expected)) + ")");
  }

  bool value(const FieldDescriptor& field, int budget) {
    switch (field.type()) {
      case FieldDescriptor::TYPE_STRING:
        return string_value();
      case FieldDescriptor::TYPE_BYTES: {
        std::string_view ignored;
        return reader_.read_delimited(ignored);
      }
      case FieldDescriptor::TYPE_MESSAGE:
        return nested_message(*field.message_type(), budget);
      case FieldDescriptor::TYPE_GROUP:
        // Only proto2 declares groups; their contents are skipped unchecked.
        return unknown_field(FieldKey{static_cast<std::uint32_t>(field.number()), WireType::StartGroup},
                             budget);
      default:
        return scalar(wire_type_of(field));
    }
  }

  bool scalar(WireType wire_type) {
    switch (wire_type) {
      case WireType::SixtyFourBit:
        return reader_.skip(8);
      case WireType::ThirtyTwoBit:
        return reader_.skip(4);
      default: {
        std::uint64_t ignored = 0;
        return reader_.read_varint(ignored);
      }
    }
  }

  bool string_value() {
    std::string_view text;
    if (!reader_.read_delimited(text)) {
      return false;
    }
    return common::is_valid_utf8(text) || reader_.fail("invalid string value: data is not UTF-8 encoded");
  }

  bool packed(const FieldDescriptor& field) {
    std::size_t length = 0;
    if (!reader_.read_length(length)) {
      return false;
    }
    const char* stop = reader_.position() + length;
    const WireType element = wire_type_of(field);
    while (reader_.position() < stop) {
      if (!scalar(element)) {
        return false;
      }
    }
    return ended_at(stop);
  }

  bool nested_message(const Descriptor& type, int budget) {
    if (budget == 0) {
      return reader_.fail("recursion limit reached");
    }
    std::size_t length = 0;
    if (!reader_.read_length(length)) {
      return false;
    }
    const char* stop = reader_.position() + length;
    return fields(type, stop, budget - 1) && ended_at(stop);
  }

  bool unknown_field(FieldKey key, int budget) {
    if (budget == 0) {
      return reader_.fail("recursion limit reached");
    }
    switch (key.wire_type) {
      case WireType::LengthDelimited: {
        std::string_view ignored;
        return reader_.read_delimited(ignored);
      }
      case WireType::StartGroup:
        return unknown_group(key.field_number, budget - 1);
      case WireType::EndGroup:
        return reader_.fail("unexpected end group tag");
      default:
        return scalar(key.wire_type);
    }
  }

  // The fields of a group up to the end-group key with the group's number.
  bool unknown_group(std::uint32_t field_number, int budget) {
    for (;;) {
      FieldKey key;
      if (!reader_.read_key(key)) {
        return false;
      }
      if (key.wire_type == WireType::EndGroup) {
        return key.field_number == field_number || reader_.fail("unexpected end group tag");
      }
      if (!unknown_field(key, budget)) {
        return false;
      }
    }
  }

  bool ended_at(const char* stop) {
    return reader_.position() == stop || reader_.fail("delimited length exceeded");
  }

  WireReader reader_;
  // Message and field name of each level the failure passed through, innermost first.
  std::vector<std::pair<std::string_view, std::string_view>> levels_;
};

}  // namespace

common::Status check_wire_encoding(std::string_view bytes, const Descriptor& type) {
  MessageWalker walker(bytes);
  if (walker.walk(type)) {
    return {};
  }
  return common::Error(walker.error_text());
}

common::Status decode_message(std::string_view bytes, google::protobuf::Message& message) {
  common::Status checked = check_wire_encoding(bytes, *message.GetDescriptor());
  if (!checked.ok()) {
    return checked;
  }
  // The walk passes nothing that the parser refuses (the fuzz target holds
  // the two to that); a refusal here is a fault of the walk.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
      !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    return common::Error(std::string(kErrorPrefix) + "rejected by the protobuf parser");
  }
  return {};
}

}  // namespace orvex_router
