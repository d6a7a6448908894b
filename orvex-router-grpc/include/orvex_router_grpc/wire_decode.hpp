#pragma once

#include <string_view>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "common/result.hpp"

namespace orvex_router {

// Strict decoding of request bodies for both gRPC services.
//
// The bytes are first walked against the message type's descriptor. The walk
// checks the whole wire encoding and, on a fault, says where decoding stopped;
// only bytes that pass are handed to the protobuf parser, which fills in the
// values.
//
// Accepted: fields in any order; a field given more than once (the last value
// wins, messages merge); unknown fields of every wire type, groups included,
// which are skipped; repeated numeric fields packed or unpacked; map entries
// in any field order; any varint for bools and enums. Strings must be UTF-8.
// The messages are proto3: every string field is checked.
//
// A fault yields an error whose message is the complete text for the client:
//   "failed to decode Protobuf message: " + "<Message>.<field>: " for each
//   message level the fault passed through, innermost first + the reason,
// for example "failed to decode Protobuf message: PlanRouteWaypoint.label:
// PlanRouteRequest.destination: invalid string value: data is not UTF-8 encoded".
// A level names itself only when the fault arose in one of its known fields;
// faults in a key, or in an unknown field, add nothing at that level.
//
// Reasons: "invalid varint", "invalid key value: N", "invalid wire type
// value: N", "invalid tag value: 0", "invalid wire type: <Actual> (expected
// <Expected>)", "buffer underflow", "delimited length exceeded", "unexpected
// end group tag", "invalid string value: data is not UTF-8 encoded",
// "recursion limit reached".

// Nesting below the top-level message (level 0) that still decodes: a message
// at level 100 decodes, one at level 101 is refused with "recursion limit
// reached". Unknown groups count as levels too.
inline constexpr int kMaxMessageNesting = 100;

// Checks that `bytes` are a well-formed encoding of `type`.
common::Status check_wire_encoding(std::string_view bytes, const google::protobuf::Descriptor& type);

// Checks `bytes` against the type of `message` and, when they pass, parses them
// into `message`, replacing its contents.
common::Status decode_message(std::string_view bytes, google::protobuf::Message& message);

}  // namespace orvex_router
