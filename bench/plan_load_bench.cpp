// Trip planning through a running server: replays fixed origin–destination
// pairs through PlanRoute and PlanRouteV2 over one reused channel per client,
// and prints p50, p95 and p99 latency and the throughput with 1, 2 and 8
// clients. Loopback servers only; every cell is bounded in requests and time.
//
//   build/bin/plan_load_bench --server 127.0.0.1:50154 --pairs bench/data/liechtenstein-pairs.tsv
//   (scripts/bench-plan.sh starts a server on the sample region and runs this)

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <CLI/CLI.hpp>

#include "orvex_router.grpc.pb.h"
#include "plan_requests.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string server = "127.0.0.1:50154";
  std::string pairs = "bench/data/liechtenstein-pairs.tsv";
  // Each count gives one table row per method. The command line limits each count to 1–64.
  std::vector<int> client_counts = {1, 2, 8};
  // After this limit, client threads start no new calls. A call already in flight can still run to
  // its own 60 s deadline.
  double max_seconds_per_cell = 60.0;
  bool show_unplanned = false;
  // A widely used road router's median on these pairs on this kind of machine.
  double reference_server_ms = 0.70;
  // The ratio column divides the p50 latency by this value. reference_server_ms appears only in
  // the closing note.
  double reference_request_ms = 1.47;
};

enum class Method { plan_route, plan_route_v2 };

// requests counts the timed calls that got an answer. Answers without a plan are counted and
// timed, while gRPC failures are left out of the latencies.
struct CellResult {
  std::size_t requests = 0;
  int failures = 0;   // gRPC errors
  int unplanned = 0;  // answers with success false
  double seconds = 0.0;
  double p50_ms = 0.0;
  double p95_ms = 0.0;
  double p99_ms = 0.0;
};

// The check only matches prefixes of the address text, including gRPC's ipv4: and ipv6: target
// forms. Any other host name, even one that resolves locally, is refused.
bool is_loopback(const std::string& address) {
  for (const char* prefix : {"127.", "localhost:", "[::1]:", "ipv4:127.", "ipv6:[::1]:"}) {
    if (address.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// One call; true when the server answered with a plan.
bool call(orvex_router::OrvexEvRoutingService::Stub& stub, Method method, const orvex_bench::TripPair& pair,
          bool& answered, std::string& message) {
  grpc::ClientContext context;
  // Each call gets a fresh context, because a gRPC client context serves only one call.
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
  grpc::Status status;
  bool planned = false;
  if (method == Method::plan_route) {
    const orvex_router::OrvexEvRouteRequest request = orvex_bench::plan_route_request(pair);
    orvex_router::OrvexEvRouteResponse response;
    status = stub.PlanRoute(&context, request, &response);
    // If the call fails, the response keeps protobuf's default of success false, so a failed call
    // also reads as not planned.
    planned = response.success();
    message = response.message();
  } else {
    const orvex_router::PlanRouteRequest request = orvex_bench::plan_route_v2_request(pair);
    orvex_router::PlanRouteResponse response;
    status = stub.PlanRouteV2(&context, request, &response);
    planned = response.success();
    message = response.message();
  }
  // Transport status is returned apart from the planned flag, so the caller can tell gRPC errors
  // from answers without a plan.
  answered = status.ok();
  return planned;
}

// The input must already be sorted. The index is rounded to the nearest rank: with 101 values, p95
// takes index 0.95 × 100 + 0.5 = 95.5, cut to 95. An empty input gives 0.
double percentile(const std::vector<double>& sorted_values, double fraction) {
  if (sorted_values.empty()) return 0.0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted_values.size() - 1) + 0.5);
  return sorted_values[std::min(index, sorted_values.size() - 1)];
}

std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub> connect(const std::string& server) {
  grpc::ChannelArguments arguments;
  // A local subchannel pool keeps the clients from sharing one pooled connection.
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);  // a connection per client
  return orvex_router::OrvexEvRoutingService::NewStub(
      grpc::CreateCustomChannel(server, grpc::InsecureChannelCredentials(), arguments));
}

// Every client replays all pairs (client k starts at pair k × n / clients).
CellResult run_cell(const Options& options, const std::vector<orvex_bench::TripPair>& pairs, Method method,
                    int clients) {
  // Each client makes one warm-up call on the first pair before the clock starts; its outcome is
  // discarded. main has already refused an empty pair list.
  std::vector<std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub>> stubs;
  for (int i = 0; i < clients; ++i) {
    stubs.push_back(connect(options.server));
    bool answered = false;
    std::string message;
    call(*stubs.back(), method, pairs.front(), answered, message);  // connect and warm up
  }
  struct ClientRun {
    std::vector<double> latencies_ms;
    int failures = 0;
    int unplanned = 0;
  };
  std::vector<ClientRun> runs(static_cast<std::size_t>(clients));
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options.max_seconds_per_cell));
  {
    // The jthreads join when this block ends, so every client has finished before the cell's
    // elapsed time is read.
    std::vector<std::jthread> threads;
    for (int client = 0; client < clients; ++client) {
      threads.emplace_back([&, client] {
        ClientRun& run = runs[static_cast<std::size_t>(client)];
        // With 100 pairs and 8 clients, client 3 starts at 300 / 8 = 37, so the clients do not ask
        // for the same pair at the same moment.
        const std::size_t offset =
            pairs.size() * static_cast<std::size_t>(client) / static_cast<std::size_t>(clients);
        // Each client makes at most one pass over the pairs and stops early once the deadline
        // passes.
        for (std::size_t i = 0; i < pairs.size() && Clock::now() < deadline; ++i) {
          const orvex_bench::TripPair& pair = pairs[(offset + i) % pairs.size()];
          const auto begun = Clock::now();
          bool answered = false;
          std::string message;
          const bool planned =
              call(*stubs[static_cast<std::size_t>(client)], method, pair, answered, message);
          const std::chrono::duration<double, std::milli> elapsed = Clock::now() - begun;
          // Failed calls are counted but not timed, so they stay out of both the percentiles and
          // the throughput.
          if (!answered) {
            ++run.failures;
            continue;
          }
          if (!planned) {
            ++run.unplanned;
            // Only the first client prints, so a pair that no client can plan is reported once.
            if (client == 0 && options.show_unplanned) {
              std::cerr << fmt::format("not planned: {} {} -> {} {}: {}\n", pair.from_lat, pair.from_lon,
                                       pair.to_lat, pair.to_lon, message);
            }
          }
          run.latencies_ms.push_back(elapsed.count());
        }
      });
    }
  }
  CellResult cell;
  cell.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> latencies;
  for (const ClientRun& run : runs) {
    latencies.insert(latencies.end(), run.latencies_ms.begin(), run.latencies_ms.end());
    cell.failures += run.failures;
    cell.unplanned += run.unplanned;
  }
  // The latencies of all clients are merged and sorted once, as percentile requires.
  std::sort(latencies.begin(), latencies.end());
  cell.requests = latencies.size();
  cell.p50_ms = percentile(latencies, 0.50);
  cell.p95_ms = percentile(latencies, 0.95);
  cell.p99_ms = percentile(latencies, 0.99);
  return cell;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"PlanRoute and PlanRouteV2 over fixed trip pairs (loopback servers only)", "plan_load_bench"};
  Options options;
  app.add_option("--server", options.server, "server address (loopback)")->capture_default_str();
  app.add_option("--pairs", options.pairs, "trip pairs: lon lat lon lat per line")->capture_default_str();
  app.add_option("--clients", options.client_counts, "concurrent client counts")
      ->capture_default_str()
      ->check(CLI::Range(1, 64));
  app.add_option("--max-seconds", options.max_seconds_per_cell, "time limit of a cell")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 3600.0));
  app.add_flag("--show-unplanned", options.show_unplanned, "print why a pair was not planned (first client)");
  CLI11_PARSE(app, argc, argv);

  // A non-loopback address is rejected with status 2 before pairs are read or any connection is
  // made.
  if (!is_loopback(options.server)) {
    std::cerr << "Error: " << options.server
              << " is not a loopback address; this load is for local servers only\n";
    return 2;
  }
  const std::vector<orvex_bench::TripPair> pairs = orvex_bench::read_trip_pairs(options.pairs);
  if (pairs.empty()) {
    std::cerr << "Error: no trip pairs in " << options.pairs << "\n";
    return 2;
  }
  std::cout << fmt::format("{} trip pairs from {} against {}; {} hardware threads\n\n", pairs.size(),
                           options.pairs, options.server, std::thread::hardware_concurrency());
  std::cout << "| method | clients | plans/s | p50 ms | p95 ms | p99 ms | p50 ÷ reference | not planned | "
               "failed |\n"
               "|---|---|---|---|---|---|---|---|---|\n";
  for (const Method method : {Method::plan_route, Method::plan_route_v2}) {
    for (const int clients : options.client_counts) {
      const CellResult cell = run_cell(options, pairs, method, clients);
      // plans/s divides answered calls by the cell's wall time. For example, 400 answers in 0.5 s
      // show 800.
      std::cout << fmt::format("| {} | {} | {:.1f} | {:.2f} | {:.2f} | {:.2f} | {:.1f}× | {} | {} |\n",
                               method == Method::plan_route ? "PlanRoute" : "PlanRouteV2", clients,
                               static_cast<double>(cell.requests) / cell.seconds, cell.p50_ms, cell.p95_ms,
                               cell.p99_ms, cell.p50_ms / options.reference_request_ms, cell.unplanned,
                               cell.failures)
                << std::flush;
    }
  }
  // This note prints the two reference figures and says which one the ratio column divides by.
  std::cout << fmt::format(
      "\nReference: a widely used road router answers these pairs in a median of {:.2f} ms server-side, "
      "{:.2f} ms per request over a fresh HTTP connection (the ratio column divides by the latter).\n",
      options.reference_server_ms, options.reference_request_ms);
  return 0;
}
