/*
 * Tests decode_message, the strict Protobuf wire decoder, against bodies built by hand so that
 * each case controls padding, field order, wire types and truncation byte by byte. Valid encodings
 * are checked against the generated parser's ParseFromString or against expected field values.
 * Error cases compare the whole status text: kPrefix, then the field path innermost first, then
 * the reason. A fixture builds a self-nesting message type at run time through a DescriptorPool
 * and a DynamicMessageFactory to probe kMaxMessageNesting. The helpers share no state, and each
 * decode goes into a fresh message.
 */
#include "orvex_router_grpc/wire_decode.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "orvex_router.pb.h"
#include "routing.pb.h"

namespace orvex_router {
namespace {

using namespace std::string_literals;

// Every failing status text starts with this, so ErrorCase.expected leaves it out and the loop
// adds it back.
constexpr std::string_view kPrefix = "failed to decode Protobuf message: ";

// ---- Hand encoding ----

std::string varint(std::uint64_t value) {
  // Base-128 groups, lowest seven bits first, with the high bit set on every byte except the last.
  // Example: 300 gives 0xAC then 0x02, and 0 gives a single zero byte. The largest uint64 takes
  // ten bytes.
  std::string out;
  while (value >= 0x80u) {
    out.push_back(static_cast<char>((value & 0x7Fu) | 0x80u));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

// The field number is shifted past the three wire-type bits, since << binds tighter than |.
// Example: key(1, 2) is the single byte 0x0A.
std::string key(std::uint32_t field, std::uint32_t wire_type) { return varint(field << 3 | wire_type); }

std::string varint_field(std::uint32_t field, std::uint64_t value) { return key(field, 0) + varint(value); }

std::string double_field(std::uint32_t field, double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);  // the test hosts are little-endian, as the wire is
  return key(field, 1) + bytes;
}

// The length prefix counts bytes, so nesting delimited calls builds nested messages and packed
// lists.
std::string delimited(std::uint32_t field, const std::string& content) {
  return key(field, 2) + varint(content.size()) + content;
}

// `value` in exactly `length` bytes: the bytes beyond its own length are
// zero-padded continuation groups, as encoders are free to write them.
std::string padded_varint(std::uint64_t value, std::size_t length) {
  // Writes length - 1 groups, each with its continuation bit, and puts what remains in the last
  // byte. Once the value runs out, the extra groups are 0x80 and the final byte is 0. Example:
  // padded_varint(1, 3) gives 0x81 0x80 0x00.
  std::string out;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    out.push_back(static_cast<char>((value & 0x7Fu) | 0x80u));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

// ---- Decoding ----

template <typename Message>
Message decode_ok(const std::string& bytes) {
  Message message;
  // A failure records a non-fatal expectation, but the partly filled message is still returned so
  // the caller's checks run.
  const common::Status status = decode_message(bytes, message);
  EXPECT_TRUE(status.ok()) << common::to_string(status.error());
  return message;
}

// The error text for `bytes` decoded as the type of `prototype`, or "ok".
std::string decode_error(const google::protobuf::Message& prototype, const std::string& bytes) {
  // New() on the prototype gives an empty message of the same type, so one helper serves every
  // generated or dynamic type.
  const std::unique_ptr<google::protobuf::Message> message(prototype.New());
  const common::Status status = decode_message(bytes, *message);
  return status.ok() ? "ok" : common::to_string(status.error());
}

// ---- Valid encodings ----

TEST(WireDecodeTest, PaddedVarintsAreReadAsTheGeneratedParserReadsThem) {
  // Keys and lengths are read in at most five bytes, values in at most ten,
  // by the generated parser (which the clients of both services use) and by
  // the strict decoder alike.
  struct Case {
    const char* what;
    // Lengths above this one must be refused by both parsers.
    std::size_t longest;  // the longest padded form that decodes
    std::string (*body)(std::size_t length);
    const google::protobuf::Message& prototype;
  };
  // Key case: field 1 as fixed64 followed by its eight bytes. Length case: a padded length of 1
  // followed by one byte. Value case: 7 padded as the value of field 1.
  const Case cases[] = {
      {"key", 5, [](std::size_t n) { return padded_varint(1 << 3 | 1, n) + std::string(8, '\0'); },
       routing::FindNodesByCoordinatesRequest::default_instance()},
      {"length", 5, [](std::size_t n) { return key(1, 2) + padded_varint(1, n) + "a"; },
       routing::LoadGraphFileRequest::default_instance()},
      {"value", 10, [](std::size_t n) { return key(1, 0) + padded_varint(7, n); },
       routing::FindNodesByNodeRequest::default_instance()},
  };
  for (const Case& c : cases) {
    for (std::size_t length = 1; length <= 10; ++length) {
      SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(length) + " bytes");
      const std::string body = c.body(length);
      const std::unique_ptr<google::protobuf::Message> generated(c.prototype.New());
      const bool generated_reads = generated->ParseFromString(body);
      // Pins the generated parser's limits first, so the comparison below cannot pass with both
      // parsers wrong in the same way.
      EXPECT_EQ(generated_reads, length <= c.longest);
      const std::string strict = decode_error(c.prototype, body);
      // The strict decoder must accept exactly the lengths the generated parser accepts.
      EXPECT_EQ(strict == "ok", generated_reads) << strict;
      if (generated_reads) {
        const std::unique_ptr<google::protobuf::Message> decoded(c.prototype.New());
        ASSERT_TRUE(decode_message(body, *decoded).ok());
        // Where both accept, the padding must not change what was read.
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*decoded, *generated));
      }
    }
  }
}

TEST(WireDecodeTest, FieldsComeInAnyOrderAndTheLastValueWins) {
  // Field 4 comes before fields 1 and 2, and latitude is sent twice, so the later 46.0 must
  // replace 47.5.
  const auto request = decode_ok<routing::FindNodesByCoordinatesRequest>(
      varint_field(4, 25) + double_field(1, 47.5) + double_field(2, 8.25) + double_field(1, 46.0));
  EXPECT_EQ(request.latitude(), 46.0);
  EXPECT_EQ(request.longitude(), 8.25);
  EXPECT_EQ(request.max_results(), 25);

  const auto file =
      decode_ok<routing::LoadGraphFileRequest>(delimited(1, "a.graph") + delimited(1, "b.graph"));
  EXPECT_EQ(file.graph_file_path(), "b.graph");
}

TEST(WireDecodeTest, MessagesGivenTwiceMergeAndRepeatedOnesAppend) {
  // destination (field 2) arrives twice. The second copy adds only a longitude, so the label and
  // latitude surviving from the first show a merge, not a replace. waypoints (field 3) come
  // interleaved and must keep their order.
  const std::string body = delimited(2, delimited(3, "Basel") + double_field(1, 47.0)) +
                           delimited(3, delimited(3, "Olten")) + delimited(2, double_field(2, 7.5)) +
                           delimited(3, delimited(3, "Bern"));
  const auto request = decode_ok<PlanRouteRequest>(body);
  EXPECT_EQ(request.destination().label(), "Basel");
  EXPECT_EQ(request.destination().latitude(), 47.0);
  EXPECT_EQ(request.destination().longitude(), 7.5);
  ASSERT_EQ(request.waypoints_size(), 2);
  EXPECT_EQ(request.waypoints(0).label(), "Olten");
  EXPECT_EQ(request.waypoints(1).label(), "Bern");
}

TEST(WireDecodeTest, RepeatedNumbersDecodeAlikePackedUnpackedAndMixed) {
  // int64 node ids, one of them negative (a ten-byte varint).
  const std::uint64_t minus_one = ~std::uint64_t{0};
  // Packed form: one length-delimited field 1 holding the varints back to back.
  const auto ids_packed =
      decode_ok<routing::CalculateRouteRequest>(delimited(1, varint(7) + varint(300) + varint(minus_one)));
  const auto ids_unpacked = decode_ok<routing::CalculateRouteRequest>(
      varint_field(1, 7) + varint_field(1, 300) + varint_field(1, minus_one));
  const auto ids_mixed = decode_ok<routing::CalculateRouteRequest>(
      varint_field(1, 7) + delimited(1, varint(300) + varint(minus_one)));
  EXPECT_EQ(std::vector<std::int64_t>(ids_packed.node_ids().begin(), ids_packed.node_ids().end()),
            (std::vector<std::int64_t>{7, 300, -1}));
  // Comparing serialized bytes compares the whole contents in one check.
  EXPECT_EQ(ids_unpacked.SerializeAsString(), ids_packed.SerializeAsString());
  EXPECT_EQ(ids_mixed.SerializeAsString(), ids_packed.SerializeAsString());

  // Doubles, and uint32 speeds beside int64 ids.
  const std::string coordinates = double_field(5, 8.5).substr(1) + double_field(5, 47.25).substr(1);
  const auto segment_packed = decode_ok<routing::RoadSegment>(delimited(5, coordinates));
  const auto segment_unpacked =
      decode_ok<routing::RoadSegment>(double_field(5, 8.5) + double_field(5, 47.25));
  ASSERT_EQ(segment_packed.coordinates_size(), 2);
  EXPECT_EQ(segment_packed.coordinates(1), 47.25);
  EXPECT_EQ(segment_unpacked.SerializeAsString(), segment_packed.SerializeAsString());

  // The packed lists come in reverse field order, and the unpacked form interleaves fields 13 and
  // 18. Both must yield the same two lists.
  const auto plan_packed = decode_ok<PlanRouteResponse>(delimited(18, varint(50) + varint(120)) +
                                                        delimited(13, varint(9) + varint(10)));
  const auto plan_unpacked = decode_ok<PlanRouteResponse>(varint_field(13, 9) + varint_field(18, 50) +
                                                          varint_field(13, 10) + varint_field(18, 120));
  ASSERT_EQ(plan_packed.segment_max_speed_kmh_size(), 2);
  EXPECT_EQ(plan_packed.segment_max_speed_kmh(1), 120u);
  EXPECT_EQ(plan_unpacked.SerializeAsString(), plan_packed.SerializeAsString());
}

TEST(WireDecodeTest, UnknownFieldsOfEveryWireTypeAreSkipped) {
  // Group 20 holds a varint, a nested group 21 and a fixed32, so the skipper must match each end
  // tag to its own start across the nesting.
  const std::string group = key(20, 3) + varint_field(1, 5) + key(21, 3) + delimited(2, "x") + key(21, 4) +
                            key(3, 5) + "\x01\x02\x03\x04"s + key(20, 4);
  const std::string unknowns =
      varint_field(9, 150) + double_field(10, 1.0) + delimited(11, "\xff\xfe"s) + key(12, 5) + "abcd" + group;
  EXPECT_EQ(decode_error(StopNavigationRequest::default_instance(), unknowns), "ok");
  // An empty body is a valid message with every field unset.
  EXPECT_EQ(decode_error(routing::GetRoutingFinePartitionOverlaysRequest::default_instance(), ""), "ok");

  // Unknown fields on both sides of the known one must not disturb it.
  const auto request = decode_ok<routing::FindNodesByNodeRequest>(unknowns + varint_field(1, 42) + unknowns);
  EXPECT_EQ(request.node_id(), 42);
}

TEST(WireDecodeTest, MapEntriesDecodeInAnyFieldOrder) {
  // Each map entry is a length-delimited message with the key as field 1 and the value as field 2.
  auto entry = [](const std::string& fields) { return delimited(1, fields); };
  const std::string tolls =
      entry(delimited(1, "ch") + varint_field(2, 1)) +
      entry(varint_field(2, 2) + delimited(1, "de")) +  // value first; any varint is true
      entry(delimited(1, "it")) +                       // no value: false
      entry(delimited(1, "fr") + varint_field(3, 9) + varint_field(2, 1)) +  // unknown field
      entry(delimited(1, "ch") + varint_field(2, 0));                        // the same key again: last wins
  const auto request = decode_ok<PlanRouteRequest>(delimited(6, tolls));
  const auto& avoid = request.toll_avoidance().avoid_tolls();
  // Five entries but four keys, because "ch" appears twice.
  EXPECT_EQ(avoid.size(), 4u);
  EXPECT_FALSE(avoid.at("ch"));
  EXPECT_TRUE(avoid.at("de"));
  EXPECT_FALSE(avoid.at("it"));
  EXPECT_TRUE(avoid.at("fr"));
}

TEST(WireDecodeTest, BoolsAndEnumsTakeAnyVarint) {
  const auto stop = decode_ok<ChargeStop>(varint_field(9, 300));
  EXPECT_TRUE(stop.is_user_requested());

  // An enum number outside the declared values is kept as its number.
  const auto unknown_value = decode_ok<PlanRouteResponse>(varint_field(3, 7));
  EXPECT_EQ(static_cast<int>(unknown_value.precheck_failure()), 7);
  // A ten-byte all-ones varint is read as -1 once narrowed to the enum's width.
  const auto negative = decode_ok<PlanRouteResponse>(varint_field(3, ~std::uint64_t{0}));
  EXPECT_EQ(static_cast<int>(negative.precheck_failure()), -1);
}

// ---- Errors ----

struct ErrorCase {
  const char* what;
  // A default instance used only as the prototype for decode_error.
  const google::protobuf::Message& type;
  std::string bytes;
  std::string expected;  // without the common prefix
};

TEST(WireDecodeTest, ErrorsNameWhereAndWhyDecodingStopped) {
  const auto& coordinates = routing::FindNodesByCoordinatesRequest::default_instance();
  const auto& by_node = routing::FindNodesByNodeRequest::default_instance();
  const auto& graph_file = routing::LoadGraphFileRequest::default_instance();
  const auto& route = routing::CalculateRouteRequest::default_instance();
  const auto& segment = routing::RoadSegment::default_instance();
  const auto& plan = PlanRouteRequest::default_instance();
  const auto& stop = StopNavigationRequest::default_instance();
  const auto& start = StartNavigationRequest::default_instance();
  const auto& tolls = TollAvoidance::default_instance();
  const std::string not_utf8 = "\xc3\x28"s;
  const std::string surrogate = "\xed\xa0\x80"s;
  const std::string eight_zeros(8, '\0');

  // Errors in a key or in an unknown field carry no path. Errors inside a known field's value are
  // prefixed with Type.field, once for each enclosing level.
  const std::vector<ErrorCase> cases = {
      // Keys: no level names itself.
      {"wire type 6", stop, "\x0e"s, "invalid wire type value: 6"},
      {"wire type 7 on a known field", coordinates, "\x0f"s, "invalid wire type value: 7"},
      {"tag 0", stop, "\x00"s, "invalid tag value: 0"},
      {"tag 0 with a wire type", coordinates, "\x02\x00"s, "invalid tag value: 0"},
      {"key above 32 bits", stop, "\x80\x80\x80\x80\x10"s, "invalid key value: 4294967296"},
      {"key padded to six bytes", coordinates, "\x88\x80\x80\x80\x80\x00"s, "invalid varint"},
      {"key cut off", stop, "\x80"s, "invalid varint"},
      {"tag 0 inside a nested message", plan, delimited(2, "\x00"s),
       "PlanRouteRequest.destination: invalid tag value: 0"},
      // Values of known fields.
      {"double sent as varint", coordinates, varint_field(1, 1),
       "FindNodesByCoordinatesRequest.latitude: invalid wire type: Varint (expected SixtyFourBit)"},
      {"end group on a known field", coordinates, key(1, 4),
       "FindNodesByCoordinatesRequest.latitude: invalid wire type: EndGroup (expected SixtyFourBit)"},
      {"repeated int64 sent as fixed64", route, key(1, 1) + eight_zeros,
       "CalculateRouteRequest.node_ids: invalid wire type: SixtyFourBit (expected Varint)"},
      {"repeated message sent as fixed32", plan, key(3, 5) + "\x00\x00\x00\x00"s,
       "PlanRouteRequest.waypoints: invalid wire type: ThirtyTwoBit (expected LengthDelimited)"},
      {"message sent as a group", plan, key(3, 3) + key(3, 4),
       "PlanRouteRequest.waypoints: invalid wire type: StartGroup (expected LengthDelimited)"},
      {"map sent as varint", tolls, varint_field(1, 0),
       "TollAvoidance.avoid_tolls: invalid wire type: Varint (expected LengthDelimited)"},
      {"varint cut off", by_node, "\x08"s, "FindNodesByNodeRequest.node_id: invalid varint"},
      {"varint cut off after a continuation", by_node, "\x08\xff"s,
       "FindNodesByNodeRequest.node_id: invalid varint"},
      {"varint of eleven bytes", by_node, "\x08"s + std::string(10, '\xff') + "\x01"s,
       "FindNodesByNodeRequest.node_id: invalid varint"},
      {"varint overflowing 64 bits", by_node, "\x08"s + std::string(9, '\xff') + "\x02"s,
       "FindNodesByNodeRequest.node_id: invalid varint"},
      {"double cut off", coordinates, key(1, 1) + "\x00\x00\x00"s,
       "FindNodesByCoordinatesRequest.latitude: buffer underflow"},
      {"string longer than the body", graph_file, key(1, 2) + varint(5) + "ab",
       "LoadGraphFileRequest.graph_file_path: buffer underflow"},
      {"length padded to six bytes", graph_file, key(1, 2) + "\x81\x80\x80\x80\x80\x00"s + "a",
       "LoadGraphFileRequest.graph_file_path: invalid varint"},
      {"string not UTF-8", graph_file, delimited(1, not_utf8),
       "LoadGraphFileRequest.graph_file_path: invalid string value: data is not UTF-8 encoded"},
      {"string holding a surrogate", graph_file, delimited(1, surrogate),
       "LoadGraphFileRequest.graph_file_path: invalid string value: data is not UTF-8 encoded"},
      // Nested messages name every level, innermost first.
      {"string not UTF-8, one level down", plan, delimited(2, delimited(3, not_utf8)),
       "PlanRouteWaypoint.label: PlanRouteRequest.destination: invalid string value: data is not UTF-8 "
       "encoded"},
      {"string not UTF-8, two levels down", start, delimited(1, delimited(10, delimited(7, not_utf8))),
       "RouteLeg.end_label: PlanRouteResponse.legs: StartNavigationRequest.initial_route: "
       "invalid string value: data is not UTF-8 encoded"},
      {"map key not UTF-8", plan, delimited(6, delimited(1, delimited(1, not_utf8))),
       "TollAvoidance.avoid_tolls: PlanRouteRequest.toll_avoidance: invalid string value: data is not UTF-8 "
       "encoded"},
      {"map value of the wrong wire type", plan, delimited(6, delimited(1, delimited(2, "x"))),
       "TollAvoidance.avoid_tolls: PlanRouteRequest.toll_avoidance: invalid wire type: LengthDelimited "
       "(expected Varint)"},
      {"unknown field cut off inside a nested message", plan, delimited(2, key(9, 2) + varint(5)),
       "PlanRouteRequest.destination: buffer underflow"},
      {"nested message shorter than its last value", plan, key(1, 2) + varint(2) + key(1, 1) + eight_zeros,
       "PlanRouteRequest.current_position: delimited length exceeded"},
      {"packed list cutting a varint", route, key(1, 2) + varint(1) + varint(150),
       "CalculateRouteRequest.node_ids: delimited length exceeded"},
      {"packed doubles cut off", segment, key(5, 2) + varint(3) + "\x00\x00\x00"s,
       "RoadSegment.coordinates: buffer underflow"},
      // Unknown fields: no level names itself.
      {"unknown string longer than the body", stop, key(9, 2) + varint(5), "buffer underflow"},
      {"end group without a start", stop, key(1, 4), "unexpected end group tag"},
      {"group closed by another number", stop, key(1, 3) + key(2, 4), "unexpected end group tag"},
      {"group never closed", stop, key(1, 3) + varint_field(2, 1), "invalid varint"},
  };
  // << c.what labels a failing case, since the cases share one line of the test.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(decode_error(c.type, c.bytes), std::string(kPrefix) + c.expected) << c.what;
  }
}

// ---- Nesting limit ----

// A self-nesting message type, built at run time: message Node { Node child = 1; }.
class NestingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proto3 file declaring message Node with an optional field child of type Node, so nesting
    // depth is limited only by the bytes.
    google::protobuf::FileDescriptorProto file;
    file.set_name("nesting.proto");
    file.set_package("nesting");
    file.set_syntax("proto3");
    google::protobuf::DescriptorProto* node = file.add_message_type();
    node->set_name("Node");
    google::protobuf::FieldDescriptorProto* child = node->add_field();
    child->set_name("child");
    child->set_number(1);
    child->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
    child->set_type(google::protobuf::FieldDescriptorProto::TYPE_MESSAGE);
    child->set_type_name(".nesting.Node");
    // BuildFile returns null if the descriptor is rejected; a fatal assertion in SetUp skips the
    // test body.
    ASSERT_NE(pool_.BuildFile(file), nullptr);
    node_type_ = pool_.FindMessageTypeByName("nesting.Node");
    ASSERT_NE(node_type_, nullptr);
  }

  // A top-level Node with nested children down to level `levels`.
  static std::string nested(int levels) {
    // Each pass wraps the previous bytes as field 1. nested(0) is empty, nested(1) is 0x0A 0x00,
    // and nested(2) is 0x0A 0x02 0x0A 0x00, so the top-level Node has levels nested children.
    std::string bytes;
    for (int level = 0; level < levels; ++level) {
      bytes = delimited(1, bytes);
    }
    return bytes;
  }

  std::unique_ptr<google::protobuf::Message> new_node() {
    // Messages come from factory_'s prototype for node_type_.
    return std::unique_ptr<google::protobuf::Message>(factory_.GetPrototype(node_type_)->New());
  }

  google::protobuf::DescriptorPool pool_;
  google::protobuf::DynamicMessageFactory factory_;
  const google::protobuf::Descriptor* node_type_ = nullptr;
};

TEST_F(NestingTest, AMessageAtLevelOneHundredDecodesAndOneAtLevelOneHundredAndOneDoesNot) {
  const auto deepest = new_node();
  const common::Status accepted = decode_message(nested(kMaxMessageNesting), *deepest);
  ASSERT_TRUE(accepted.ok()) << common::to_string(accepted.error());
  int levels = 0;
  const google::protobuf::FieldDescriptor* child = node_type_->FindFieldByName("child");
  // Counts the levels actually built by following child until a message has none set.
  for (const google::protobuf::Message* at = deepest.get(); at->GetReflection()->HasField(*at, child);
       at = &at->GetReflection()->GetMessage(*at, child)) {
    ++levels;
  }
  EXPECT_EQ(levels, kMaxMessageNesting);

  // The refusal passes through every level above the one that held the child.
  std::string expected(kPrefix);
  // With kMaxMessageNesting + 1 children there are that many child fields on the way down, and
  // each one adds a path entry as the refusal unwinds.
  for (int level = 0; level <= kMaxMessageNesting; ++level) {
    expected += "Node.child: ";
  }
  expected += "recursion limit reached";
  const auto too_deep = new_node();
  // One child deeper than the accepted case must be refused, not truncated.
  const common::Status refused = decode_message(nested(kMaxMessageNesting + 1), *too_deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(common::to_string(refused.error()), expected);
}

TEST_F(NestingTest, UnknownGroupsCountAsLevels) {
  // Each pass wraps the previous bytes in a start and end group for field 2, so count is the group
  // depth.
  auto groups = [](int count) {
    std::string bytes;
    for (int level = 0; level < count; ++level) {
      bytes = key(2, 3) + bytes + key(2, 4);
    }
    return bytes;
  };
  // Field 2 is skipped as unknown, yet its group depth still counts against the limit.
  EXPECT_EQ(decode_error(StopNavigationRequest::default_instance(), groups(kMaxMessageNesting)), "ok");
  EXPECT_EQ(decode_error(StopNavigationRequest::default_instance(), groups(kMaxMessageNesting + 1)),
            std::string(kPrefix) + "recursion limit reached");
  // Inside a nested message the group levels add to the message's own.
  EXPECT_EQ(decode_error(*factory_.GetPrototype(node_type_), delimited(1, groups(kMaxMessageNesting))),
            std::string(kPrefix) + "Node.child: recursion limit reached");
}

}  // namespace
}  // namespace orvex_router
