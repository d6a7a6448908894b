#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include <grpcpp/channel.h>
#include <grpcpp/support/channel_arguments.h>

#include "common/result.hpp"
#include "orvex_router_grpc/telemetry_feed.hpp"

namespace orvex_router {

// Why a feed could not get a ready channel.
struct FeedConnectFailure {
  enum class Kind {
    invalid_url,  // the URL does not parse
    unreachable,  // no ready connection within the connect time-out
    stopped,      // the feed is shutting down
  };
  Kind kind;
  std::string reason;
};

// The feed's channel settings: keep-alive pings while a call is open, one
// connection per channel (the two feed tasks never share a connection).
grpc::ChannelArguments feed_channel_arguments(const TelemetryFeedSettings& settings);

// Parses `url`, opens a new channel to it (plaintext for http, TLS with the
// system's trust store for https) and waits until the channel is ready, has
// failed, the connect time-out has passed, or `stop` is requested.
common::Result<std::shared_ptr<grpc::Channel>, FeedConnectFailure> connect_feed_channel(
    const std::string& url, const TelemetryFeedSettings& settings, std::stop_token stop);

}  // namespace orvex_router
