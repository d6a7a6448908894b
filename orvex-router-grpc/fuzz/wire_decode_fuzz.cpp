// Decodes arbitrary bytes as a PlanRouteRequest and as a
// GetRoadSegmentsRequest and holds the strict decoder to the protobuf parser:
// whatever the walk accepts, the parser parses; every refusal is worded as a
// decode error. The sanitizers report any read outside the input.
//
//   wire_decode_fuzz -max_total_time=600 <corpus dir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <google/protobuf/stubs/logging.h>

#include "orvex_router.pb.h"
#include "orvex_router_grpc/wire_decode.hpp"
#include "routing.pb.h"

namespace {

constexpr std::string_view kPrefix = "failed to decode Protobuf message: ";

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

template <typename Message>
void check(std::string_view bytes) {
  Message parsed;
  const bool parser_accepts = parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
  const common::Status walked = orvex_router::check_wire_encoding(bytes, *Message::descriptor());
  Message decoded;
  const common::Status status = orvex_router::decode_message(bytes, decoded);
  require(status.ok() == walked.ok());
  if (walked.ok()) {
    require(parser_accepts);
    return;
  }
  const std::string text = common::to_string(status.error());
  require(text == common::to_string(walked.error()));
  require(text.size() > kPrefix.size() && text.starts_with(kPrefix));
}

}  // namespace

// The parser logs every string that is not UTF-8; the fuzzer makes many.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  google::protobuf::SetLogHandler([](google::protobuf::LogLevel, const char*, int, const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check<orvex_router::PlanRouteRequest>(bytes);
  check<routing::GetRoadSegmentsRequest>(bytes);
  return 0;
}
