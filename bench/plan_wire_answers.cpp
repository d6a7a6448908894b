// Prints a running server's PlanRoute and PlanRouteV2 answers for fixed trip
// pairs, every bit of them, so that two servers (two builds, two machines,
// two architectures) can be compared with diff: the same graph, overlay,
// chargers and requests must give the same bytes.
//
//   plan_wire_answers --server 127.0.0.1:50154 --pairs bench/data/liechtenstein-pairs.tsv --count 30
//
// Each call gives two lines: "<method> <pair index> soc=<start charge> <hex>", the
// response in protobuf's deterministic serialization as hexadecimal, then the
// same response as protobuf text (doubles printed to round-trip) for reading a
// difference. PlanRouteV2 runs each pair with a start charge from
// --soc-percent in turn (0: none given), so that low charges bring in charging
// stops and their energies, costs and charge levels.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <CLI/CLI.hpp>

#include "orvex_router.grpc.pb.h"
#include "plan_requests.hpp"

namespace {

struct Options {
  std::string server = "127.0.0.1:50154";
  std::string pairs = "bench/data/liechtenstein-pairs.tsv";
  std::size_t count = 30;
  std::vector<double> soc_percent = {0.0, 80.0, 12.0, 4.0};
};

// The message's bytes in deterministic order (map entries sorted), as hex.
std::string wire_hex(const google::protobuf::Message& message) {
  std::string bytes;
  {
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&coded);
  }
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    hex += fmt::format("{:02x}", static_cast<unsigned char>(byte));
  }
  return hex.empty() ? "-" : hex;
}

std::string one_line_text(const google::protobuf::Message& message) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  std::string text;
  printer.PrintToString(message, &text);
  return text;
}

void print_answer(const std::string& call, const grpc::Status& status,
                  const google::protobuf::Message& response) {
  if (!status.ok()) {
    std::cout << call << " status " << static_cast<int>(status.error_code()) << " " << status.error_message()
              << "\n";
    return;
  }
  std::cout << call << " " << wire_hex(response) << "\n  " << one_line_text(response) << "\n";
}

// The precheck refuses stale fixes: PlanRoute's stamps are the current time
// (the answers carry no time).
grpc::ClientContext* with_deadline(grpc::ClientContext& context) {
  // A server just started may not listen yet: the call waits for it.
  context.set_wait_for_ready(true);
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::minutes(5));
  return &context;
}

void plan_route(orvex_router::OrvexEvRoutingService::Stub& stub, std::size_t index,
                const orvex_bench::TripPair& pair) {
  const orvex_router::OrvexEvRouteRequest request = orvex_bench::plan_route_request(pair);
  orvex_router::OrvexEvRouteResponse response;
  grpc::ClientContext context;
  const grpc::Status status = stub.PlanRoute(with_deadline(context), request, &response);
  print_answer(fmt::format("PlanRoute {}", index), status, response);
}

void plan_route_v2(orvex_router::OrvexEvRoutingService::Stub& stub, std::size_t index,
                   const orvex_bench::TripPair& pair, double soc_percent) {
  orvex_router::PlanRouteRequest request = orvex_bench::plan_route_v2_request(pair);
  request.mutable_current_position()->set_fix_time_unix_ms(orvex_bench::now_unix_ms());
  request.mutable_destination()->set_label("destination");
  request.set_initial_soc_percent(soc_percent);
  orvex_router::PlanRouteResponse response;
  grpc::ClientContext context;
  const grpc::Status status = stub.PlanRouteV2(with_deadline(context), request, &response);
  print_answer(fmt::format("PlanRouteV2 {} soc={}", index, soc_percent), status, response);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"A server's PlanRoute and PlanRouteV2 answers for fixed trip pairs, byte for byte",
               "plan_wire_answers"};
  Options options;
  app.add_option("--server", options.server, "server address")->capture_default_str();
  app.add_option("--pairs", options.pairs, "trip pairs: lon lat lon lat per line")->capture_default_str();
  app.add_option("--count", options.count, "the first COUNT pairs")->capture_default_str();
  app.add_option("--soc-percent", options.soc_percent, "PlanRouteV2 start charges, taken in turn (0: none)")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  std::vector<orvex_bench::TripPair> pairs = orvex_bench::read_trip_pairs(options.pairs);
  if (pairs.empty()) {
    std::cerr << "Error: no trip pairs in " << options.pairs << "\n";
    return 2;
  }
  if (options.soc_percent.empty()) {
    std::cerr << "Error: --soc-percent needs at least one value\n";
    return 2;
  }
  pairs.resize(std::min(pairs.size(), options.count));
  auto stub = orvex_router::OrvexEvRoutingService::NewStub(
      grpc::CreateChannel(options.server, grpc::InsecureChannelCredentials()));
  for (std::size_t index = 0; index < pairs.size(); ++index) {
    plan_route(*stub, index, pairs[index]);
    plan_route_v2(*stub, index, pairs[index], options.soc_percent[index % options.soc_percent.size()]);
  }
  return 0;
}
