#pragma once

#include <stop_token>

#include "feed_loop.hpp"
#include "navigation.grpc.pb.h"
#include "orvex_router/telemetry.hpp"

namespace orvex_router {

// The GPS reading of one update: the position only when the update has one.
GpsReading gps_reading_from(const navigation::GpsUpdate& update);

// The GpsService/StreamGps stream as a feed task uses it.
struct GpsStream {
  static constexpr std::string_view kName = "GPS";
  using Stub = navigation::GpsService::Stub;
  using Request = navigation::StreamGpsRequest;
  using Response = navigation::GpsUpdate;

  // One update per second, no subscriber name.
  static Request request();
  static void start(Stub& stub, grpc::ClientContext* context, const Request* request,
                    grpc::ClientReadReactor<Response>* reactor) {
    stub.async()->StreamGps(context, request, reactor);
  }
  static void apply(const TelemetryWriter& writer, const Response& update) {
    writer.apply_gps(gps_reading_from(update));
  }
};

// The GPS feed task: runs until `stop` is requested.
void run_gps_feed(const FeedEnvironment& environment, const TelemetryWriter& writer,
                  const std::stop_token& stop);

}  // namespace orvex_router
