#pragma once

#include <stop_token>

#include "feed_loop.hpp"
#include "navigation.grpc.pb.h"
#include "orvex_router/telemetry.hpp"

namespace orvex_router {

// The vehicle reading of one update: the fourteen fields the snapshot
// keeps, absent ones as 0 or false.
VehicleReading vehicle_reading_from(const navigation::VehicleTelemetryUpdate& update);

// The VehicleTelemetryService/StreamVehicleTelemetry stream as a feed task
// uses it.
struct VehicleTelemetryStream {
  static constexpr std::string_view kName = "Vehicle telemetry";
  using Stub = navigation::VehicleTelemetryService::Stub;
  using Request = navigation::StreamVehicleTelemetryRequest;
  using Response = navigation::VehicleTelemetryUpdate;

  // One update per second.
  static Request request();
  static void start(Stub& stub, grpc::ClientContext* context, const Request* request,
                    grpc::ClientReadReactor<Response>* reactor) {
    stub.async()->StreamVehicleTelemetry(context, request, reactor);
  }
  static void apply(const TelemetryWriter& writer, const Response& update) {
    writer.apply_vehicle(vehicle_reading_from(update));
  }
};

// The vehicle-telemetry feed task: runs until `stop` is requested.
void run_vehicle_telemetry_feed(const FeedEnvironment& environment, const TelemetryWriter& writer,
                                const std::stop_token& stop);

}  // namespace orvex_router
