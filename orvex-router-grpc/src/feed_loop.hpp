#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include <grpcpp/channel.h>
#include <grpcpp/support/status.h>
#include <spdlog/logger.h>

#include "feed_call.hpp"
#include "feed_channel.hpp"
#include "orvex_router/telemetry.hpp"
#include "orvex_router_grpc/feed_clock.hpp"
#include "orvex_router_grpc/telemetry_feed.hpp"

namespace orvex_router {

// What one feed task works with: the compute node's URL, its waits and its
// connection settings.
struct FeedEnvironment {
  std::string url;
  std::shared_ptr<FeedClock> clock;
  TelemetryFeedSettings settings;
};

// The feed's log target, orvex_router::telemetry_sub.
const std::shared_ptr<spdlog::logger>& feed_log();

// A status as the feed logs it: the code's name, then ": " and the message
// when there is one ("UNIMPLEMENTED", "UNAVAILABLE: Socket closed").
std::string describe_status(const grpc::Status& status);

// Logs why a connection attempt failed ("telemetry invalid URI …" or
// "telemetry connect to …").
void log_connect_failure(const std::string& url, const FeedConnectFailure& failure);

// One stream of the compute node, as a feed task uses it:
//   Stream::kName                  the name in log lines ("GPS")
//   Stream::Request, ::Response    the message types
//   Stream::request()              the request sent
//   Stream::start(stub, context, request, reactor)
//                                  starts the call on a stub made from the channel
//   Stream::Stub                   the generated stub type
//   Stream::apply(writer, message) applies one received message to the cell

// Calls the stream on a ready channel and applies its messages until it
// ends. False when it ended because `stop` was requested.
template <typename Stream>
bool stream_until_end(const std::shared_ptr<grpc::Channel>& channel, const FeedEnvironment& environment,
                      const TelemetryWriter& writer, const std::stop_token& stop) {
  typename Stream::Stub stub(channel);
  FeedCall<typename Stream::Request, typename Stream::Response> call(
      Stream::request(), [&stub](auto* context, auto* request, auto* reactor) {
        Stream::start(stub, context, request, reactor);
      });
  switch (call.wait_until_open(stop)) {
    case decltype(call)::Opening::stopped:
      return false;
    case decltype(call)::Opening::failed:
      feed_log()->warn("{} stream RPC failed: {}", Stream::kName, describe_status(call.await_status()));
      return true;
    case decltype(call)::Opening::open:
      break;
  }
  feed_log()->info("{} stream connected to {}", Stream::kName, environment.url);
  while (auto message = call.next(stop)) {
    Stream::apply(writer, *message);
  }
  if (stop.stop_requested()) {
    return false;
  }
  feed_log()->warn("{} stream ended, reconnecting…", Stream::kName);
  return true;
}

// A feed task: connect, call, stream, and after any failure wait and start
// again, until `stop` is requested.
template <typename Stream>
void run_feed(const FeedEnvironment& environment, const TelemetryWriter& writer,
              const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    auto channel = connect_feed_channel(environment.url, environment.settings, stop);
    if (!channel.ok()) {
      if (channel.error().kind == FeedConnectFailure::Kind::stopped) {
        return;
      }
      log_connect_failure(environment.url, channel.error());
      if (!environment.clock->wait_for(environment.settings.retry_after_connect_failure, stop)) {
        return;
      }
      continue;
    }
    if (!stream_until_end<Stream>(*channel, environment, writer, stop)) {
      return;
    }
    if (!environment.clock->wait_for(environment.settings.retry_after_stream_failure, stop)) {
      return;
    }
  }
}

}  // namespace orvex_router
