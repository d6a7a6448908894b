// Load on the map query service: GetRoadSegments for boxes of one map tile at
// zoom 10, 12 and 14 around a point, from 1, 2, 8 and 32 clients at once, each
// with a connection of its own. Prints requests per second and the p50 and p99
// latency of every cell. Loopback servers only; every cell is bounded in
// requests and in time.
//
//   build/bin/segments_load_bench --server 127.0.0.1:50153
//   (scripts/bench-map-query.sh starts a server on the sample region and runs this)

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <CLI/CLI.hpp>

#include "common/error.hpp"
#include "orvex_cli/map_box.hpp"
#include "orvex_cli/map_query_client.hpp"
#include "routing.grpc.pb.h"

namespace {

using Clock = std::chrono::steady_clock;

// Defaults that main's options replace. Each zoom is run with each client count, so the defaults
// give 3 × 4 = 12 cells, each one table row.
struct LoadOptions {
  std::string server = "127.0.0.1:50153";
  std::string around = "47.1410,9.5215";  // Vaduz
  int requests_per_client = 200;
  double max_seconds_per_cell = 10.0;
  std::vector<int> zooms = {10, 12, 14};
  std::vector<int> client_counts = {1, 2, 8, 32};
};

// What one client saw: the latency of each answered request and the failures.
struct ClientRun {
  std::vector<double> latencies_ms;
  int failures = 0;
  int segments = 0;  // in the last answer
};

// One printed row. requests counts only answered calls, and failures are kept apart from it.
struct CellResult {
  int zoom = 0;
  int clients = 0;
  std::size_t requests = 0;
  int failures = 0;
  int segments = 0;
  double seconds = 0.0;
  double p50_ms = 0.0;
  double p99_ms = 0.0;
};

bool is_loopback(const std::string& address) {
  for (const char* prefix : {"127.", "localhost:", "[::1]:", "ipv4:127.", "ipv6:[::1]:"}) {
    if (address.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

routing::GetRoadSegmentsRequest tile_request(const orvex_cli::MapPoint& centre, int zoom) {
  return orvex_cli::road_segments_request(orvex_cli::tile_box_around(centre, zoom), zoom);
}

// Called once per client in run_cell, so each client holds its own stub and channel.
std::unique_ptr<routing::RoutingService::Stub> connect(const std::string& server) {
  // A subchannel pool of the channel's own: every client gets a connection
  // of its own instead of sharing one with the others.
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return routing::RoutingService::NewStub(
      grpc::CreateCustomChannel(server, grpc::InsecureChannelCredentials(), arguments));
}

// Sends the same request up to requests times and stops early once deadline has passed. The
// deadline is checked only before each call, so a call started just before it may finish after it.
// Failed calls still count toward requests, and each call has its own 30 s gRPC deadline.
ClientRun run_client(routing::RoutingService::Stub& stub, const routing::GetRoadSegmentsRequest& request,
                     int requests, Clock::time_point deadline) {
  ClientRun run;
  run.latencies_ms.reserve(static_cast<std::size_t>(requests));
  for (int done = 0; done < requests && Clock::now() < deadline; ++done) {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    routing::GetRoadSegmentsResponse response;
    const auto start = Clock::now();
    const grpc::Status status = stub.GetRoadSegments(&context, request, &response);
    // Only the blocking call is timed, not building the context or response.
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    if (!status.ok()) {
      ++run.failures;
      continue;
    }
    run.latencies_ms.push_back(elapsed.count());
    // Overwritten on every success, so it holds the segment count of the last answer.
    run.segments = response.segments_size();
  }
  return run;
}

// Nearest rank with rounding; the values must already be sorted. For 200 values, p99 takes index
// 0.99 × 199 + 0.5 = 197.51, which truncates to 197, and p50 takes index 100. Empty input gives 0.
double percentile(std::vector<double>& sorted_values, double fraction) {
  if (sorted_values.empty()) return 0.0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted_values.size() - 1) + 0.5);
  // The min keeps a fraction above 1 inside the vector.
  return sorted_values[std::min(index, sorted_values.size() - 1)];
}

// Connects and warms every client one after another before the clock starts, so connection setup
// and the three warm-up calls are not counted in the cell.
CellResult run_cell(const LoadOptions& options, const orvex_cli::MapPoint& centre, int zoom, int clients) {
  const routing::GetRoadSegmentsRequest request = tile_request(centre, zoom);
  std::vector<std::unique_ptr<routing::RoutingService::Stub>> stubs;
  for (int client = 0; client < clients; ++client) {
    stubs.push_back(connect(options.server));
    run_client(*stubs.back(), request, 3, Clock::now() + std::chrono::seconds(30));  // connect and warm up
  }
  std::vector<ClientRun> runs(static_cast<std::size_t>(clients));
  const auto start = Clock::now();
  // Converts the fractional limit into the steady clock's ticks, so 0.1 becomes 100 ms.
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options.max_seconds_per_cell));
  {
    // The jthreads join when this block ends, so the elapsed seconds below cover the slowest
    // client.
    std::vector<std::jthread> threads;
    for (int client = 0; client < clients; ++client) {
      // Each thread writes only its own slot of runs and uses only its own stub. Shared values are
      // captured by reference and are only read.
      threads.emplace_back([&, client] {
        runs[static_cast<std::size_t>(client)] = run_client(*stubs[static_cast<std::size_t>(client)], request,
                                                            options.requests_per_client, deadline);
      });
    }
  }
  CellResult cell{.zoom = zoom, .clients = clients};
  cell.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> latencies;
  for (const ClientRun& run : runs) {
    latencies.insert(latencies.end(), run.latencies_ms.begin(), run.latencies_ms.end());
    cell.failures += run.failures;
    // The largest count seen by any client, since clients may see different answers.
    cell.segments = std::max(cell.segments, run.segments);
  }
  // percentile needs the merged latencies sorted.
  std::sort(latencies.begin(), latencies.end());
  cell.requests = latencies.size();
  cell.p50_ms = percentile(latencies, 0.50);
  cell.p99_ms = percentile(latencies, 0.99);
  return cell;
}

// Throughput is answered requests over the cell's wall time. For example, 6400 answers in 4.0 s
// prints 1600. Flushing shows each row as soon as its cell ends.
void print_cell(const CellResult& cell) {
  std::cout << fmt::format("| {} | {} | {} | {:.0f} | {:.2f} | {:.2f} | {} |\n", cell.zoom, cell.segments,
                           cell.clients, static_cast<double>(cell.requests) / cell.seconds, cell.p50_ms,
                           cell.p99_ms, cell.failures)
            << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"GetRoadSegments under load from concurrent clients (loopback servers only)",
               "segments_load_bench"};
  LoadOptions options;
  app.add_option("--server", options.server, "server address (loopback)")->capture_default_str();
  app.add_option("--around", options.around, "centre LAT,LON of the boxes")->capture_default_str();
  app.add_option("--requests", options.requests_per_client, "requests per client and cell")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  app.add_option("--max-seconds", options.max_seconds_per_cell, "time limit of a cell")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 600.0));
  app.add_option("--zooms", options.zooms, "zoom levels")->capture_default_str();
  app.add_option("--clients", options.client_counts, "concurrent client counts")
      ->capture_default_str()
      ->check(CLI::Range(1, 256));
  CLI11_PARSE(app, argc, argv);

  // Refuses before any connection is made, so a remote address never gets load.
  if (!is_loopback(options.server)) {
    std::cerr << "Error: " << options.server
              << " is not a loopback address; this load is for local servers only\n";
    return 2;
  }
  const auto centre = orvex_cli::parse_map_point(options.around);
  if (!centre.ok()) {
    std::cerr << common::format_for_terminal(centre.error());
    return 2;
  }

  std::cout << fmt::format(
      "GetRoadSegments on {}, one map tile around {}, {} requests per client, at most {} s "
      "per cell; {} hardware threads\n\n",
      options.server, options.around, options.requests_per_client, options.max_seconds_per_cell,
      std::thread::hardware_concurrency());
  std::cout << "| zoom | segments | clients | requests/s | p50 ms | p99 ms | failed |\n"
               "|---|---|---|---|---|---|---|\n";
  // Cells run one after another, grouped by zoom, so only the clients within a cell run
  // concurrently.
  for (const int zoom : options.zooms) {
    for (const int clients : options.client_counts) {
      print_cell(run_cell(options, *centre, zoom, clients));
    }
  }
  return EXIT_SUCCESS;
}
