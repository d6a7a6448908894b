/*
 * Tests the gRPC adapters MapQueryGrpcService and EvRoutingGrpcService on a real loopback server,
 * sending raw request bodies and checking the status code, the status message and the messages
 * returned. Fakes stand in for the handlers: FakeMapQuery echoes the zoom level, and FakeEvRouting
 * counts its calls and hands out a QueueSource that the test feeds with navigation items. Each
 * test calls start() before making calls, and TearDown shuts the server down. The streaming tests
 * push items into the QueueSource before or after the stream asks for one, and check whether the
 * source is cancelled, and how many times.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>

#include "orvex_router_grpc/ev_routing_grpc_service.hpp"
#include "orvex_router_grpc/map_query_grpc_service.hpp"
#include "orvex_testing/raw_grpc_call.hpp"

namespace orvex_router {
namespace {

using namespace std::string_literals;
using orvex_testing::RawReply;

// Every expected decode error starts with this text, because expect_status compares the whole
// status message, so tests add it in front of the part that differs.
constexpr std::string_view kPrefix = "failed to decode Protobuf message: ";
constexpr auto kPatience = std::chrono::seconds(60);  // bounds a hang, measures nothing

// A source fed by the test: items pushed before the stream asks are handed
// out at once, later ones from the pushing thread; after a cancel every
// request is answered at once.
class QueueSource final : public NavigationUpdateSource {
 public:
  // When no request is pending the item is queued; otherwise the waiting callback is taken under
  // the lock and called after the lock is released, so a callback that calls next() again does not
  // block on the non-recursive mutex_.
  void push(Item item) {
    std::function<void(Item)> deliver;
    {
      const std::lock_guard lock(mutex_);
      if (!waiting_) {
        items_.push_back(std::move(item));
        return;
      }
      // Clearing waiting_ here means each pending request receives exactly one item, even if push
      // and cancel race.
      deliver = std::exchange(waiting_, nullptr);
    }
    deliver(std::move(item));
  }

  // The checks run in a fixed order: a cancel wins over queued items, so once cancel() has run
  // every request is answered with CANCELLED, even if items are still queued.
  void next(std::function<void(Item)> deliver) override {
    std::optional<Item> item;
    {
      const std::lock_guard lock(mutex_);
      // The stream may have at most one request open; asking again before the last answer arrived
      // would overwrite waiting_.
      EXPECT_FALSE(waiting_) << "asked for an item while a request was pending";
      if (cancel_calls_ > 0) {
        item = grpc::Status::CANCELLED;
      } else if (items_.empty()) {
        waiting_ = std::move(deliver);
        // asked_ makes sure the promise is fulfilled only once, because a second set_value on a
        // std::promise throws std::future_error.
        if (!asked_) {
          asked_ = true;
          asked_while_empty_.set_value();
        }
        return;
      } else {
        item = std::move(items_.front());
        items_.pop_front();
      }
    }
    // Like push, this delivers outside the lock, so the stream can ask again from inside the
    // callback.
    deliver(std::move(*item));
  }

  // Every call is counted, but only the first one fulfils cancelled_. A request still pending gets
  // CANCELLED, outside the lock, so tests can check both that the cancel arrived and that it
  // arrived once.
  void cancel() override {
    std::function<void(Item)> deliver;
    {
      const std::lock_guard lock(mutex_);
      if (++cancel_calls_ == 1) {
        cancelled_.set_value();
      }
      deliver = std::exchange(waiting_, nullptr);
    }
    if (deliver) {
      deliver(grpc::Status::CANCELLED);
    }
  }

  // get_future may be called only once per promise, so tests take these futures before they start
  // the call that fulfils them.
  std::future<void> asked_while_empty() { return asked_while_empty_.get_future(); }
  std::future<void> cancelled() { return cancelled_.get_future(); }
  int cancel_calls() {
    const std::lock_guard lock(mutex_);
    return cancel_calls_;
  }

 private:
  std::mutex mutex_;
  std::deque<Item> items_;
  // The callback of the request that is waiting for an item; empty when no request is pending.
  std::function<void(Item)> waiting_;
  bool asked_ = false;
  int cancel_calls_ = 0;
  std::promise<void> asked_while_empty_;
  std::promise<void> cancelled_;
};

// Refuses a negative zoom level with INVALID_ARGUMENT; otherwise it answers with one segment whose
// id is the zoom level, so a zoom of 14 comes back as id 14. This shows the decoded request
// reached the handler.
class FakeMapQuery final : public MapQueryHandler {
 public:
  CallResult<routing::GetRoadSegmentsResponse> get_road_segments(
      const routing::GetRoadSegmentsRequest& request) const override {
    if (request.zoom_level() < 0) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "negative zoom");
    }
    routing::GetRoadSegmentsResponse response;
    response.add_segments()->set_id(request.zoom_level());
    return response;
  }
};

// Each method increments calls, which lets a test prove that undecodable bodies never reach the
// handler. plan_route always fails, plan_route_v2 echoes the destination label, and
// start_navigation needs initial_route.
class FakeEvRouting final : public EvRoutingHandler {
 public:
  CallResult<OrvexEvRouteResponse> plan_route(const OrvexEvRouteRequest& /*request*/) override {
    ++calls;
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                        "waypoints must contain at least one destination");
  }
  CallResult<PlanRouteResponse> plan_route_v2(const PlanRouteRequest& request) override {
    ++calls;
    PlanRouteResponse response;
    response.set_message(request.destination().label());
    return response;
  }
  CallResult<std::shared_ptr<NavigationUpdateSource>> start_navigation(
      const StartNavigationRequest& request) override {
    ++calls;
    if (!request.has_initial_route()) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "initial_route required");
    }
    // Hands out whatever source is current when the call arrives; the test keeps its own pointer
    // to the same QueueSource so it can push items into it.
    return std::shared_ptr<NavigationUpdateSource>(source);
  }
  CallResult<google::protobuf::Empty> stop_navigation(const StopNavigationRequest& /*request*/) override {
    ++calls;
    return google::protobuf::Empty();
  }

  // Atomic because the handler is called from gRPC's threads while the test thread reads the
  // count.
  std::atomic<int> calls{0};
  std::shared_ptr<QueueSource> source = std::make_shared<QueueSource>();
};

NavigationUpdate update_of_kind(int kind) {
  NavigationUpdate update;
  update.set_update_kind(kind);
  return update;
}

// start() registers both services on a port the system picks and opens an insecure channel to it.
// A test passes nullptr for a handler it does not need.
class GrpcServicesTest : public ::testing::Test {
 protected:
  void start(std::shared_ptr<const MapQueryHandler> map_query, std::shared_ptr<EvRoutingHandler> ev_routing) {
    map_query_service_ = std::make_unique<MapQueryGrpcService>(std::move(map_query));
    ev_routing_service_ = std::make_unique<EvRoutingGrpcService>(std::move(ev_routing));
    grpc::ServerBuilder builder;
    int port = 0;
    // Port 0 leaves the choice to the system; BuildAndStart writes the port it bound into `port`,
    // which the next lines check.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(ev_routing_service_.get());
    builder.RegisterService(map_query_service_.get());
    server_ = builder.BuildAndStart();
    ASSERT_NE(server_, nullptr);
    ASSERT_GT(port, 0);
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
  }

  // Only tests that got as far as start() have a server to shut down.
  void TearDown() override {
    if (server_) {
      server_->Shutdown();
    }
  }

  // Sends `body` as it stands, without serializing a message, so tests can send bytes that no
  // generated stub would produce.
  RawReply call(const std::string& method, const std::string& body) {
    return orvex_testing::raw_grpc_call(channel_, method, body);
  }

  std::unique_ptr<MapQueryGrpcService> map_query_service_;
  std::unique_ptr<EvRoutingGrpcService> ev_routing_service_;
  std::unique_ptr<grpc::Server> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

// Checks that the call failed with exactly this code and message and returned no message; `what`
// labels the failure output.
void expect_status(const RawReply& reply, grpc::StatusCode code, const std::string& message,
                   const std::string& what) {
  EXPECT_EQ(reply.status.error_code(), code) << what << ": " << reply.status.error_message();
  EXPECT_EQ(reply.status.error_message(), message) << what;
  EXPECT_TRUE(reply.messages.empty()) << what;
}

// One row per unimplemented method: the method name, a body that fails to decode, the decode error
// without kPrefix, and the method name expected in the UNIMPLEMENTED message.
struct UnimplementedMethod {
  std::string path;
  std::string undecodable;
  std::string decode_error;  // without the common prefix
  std::string message;
};

// For each method, an empty body and a body with only an unknown field both decode and get
// UNIMPLEMENTED with the method's name. The undecodable body gets INTERNAL with the decode error,
// which shows that decoding happens before the UNIMPLEMENTED answer.
TEST_F(GrpcServicesTest, UnimplementedMapQueryMethodsDecodeFirstThenAnswerWithTheirNames) {
  start(std::make_shared<FakeMapQuery>(), nullptr);
  // Each row uses whichever of these two bodies clashes with the wire type its request's field
  // expects, as the expected errors state.
  const std::string varint_one = "\x08\x01"s;
  const std::string fixed64_zero = "\x09"s + std::string(8, '\0');
  const std::vector<UnimplementedMethod> methods = {
      {"LoadArea", varint_one,
       "LoadAreaRequest.min_longitude: invalid wire type: Varint (expected SixtyFourBit)", "load_area"},
      {"LoadGraphFile", varint_one,
       "LoadGraphFileRequest.graph_file_path: invalid wire type: Varint (expected LengthDelimited)",
       "load_graph_file"},
      {"CalculateRoute", fixed64_zero,
       "CalculateRouteRequest.node_ids: invalid wire type: SixtyFourBit (expected Varint)",
       "calculate_route"},
      {"FindNodesByNode", fixed64_zero,
       "FindNodesByNodeRequest.node_id: invalid wire type: SixtyFourBit (expected Varint)",
       "find_nodes_by_node"},
      {"CalculateEvRoute", varint_one,
       "CalculateEvRouteRequest.waypoints: invalid wire type: Varint (expected LengthDelimited)",
       "calculate_ev_route"},
      {"EnsureNodesLoaded", fixed64_zero,
       "EnsureNodesLoadedRequest.node_ids: invalid wire type: SixtyFourBit (expected Varint)",
       "ensure_nodes_loaded"},
      {"FindNodesByAddress", varint_one,
       "FindNodesByAddressRequest.address: invalid wire type: Varint (expected LengthDelimited)",
       "find_nodes_by_address"},
      {"FindNodesByCoordinates", varint_one,
       "FindNodesByCoordinatesRequest.latitude: invalid wire type: Varint (expected SixtyFourBit)",
       "find_nodes_by_coordinates"},
      {"GetChargingStationsInBox", varint_one,
       "GetChargingStationsInBoxRequest.min_longitude: invalid wire type: Varint (expected SixtyFourBit)",
       "get_charging_stations_in_box"},
      {"CalculateRouteByCoordinates", varint_one,
       "CalculateRouteByCoordinatesRequest.waypoints: invalid wire type: Varint (expected LengthDelimited)",
       "calculate_route_by_coordinates"},
      {"GetRoutingFinePartitionOverlays", "\x00"s, "invalid tag value: 0",
       "get_routing_fine_partition_overlays"},
  };
  // No request declares this field, so the decoders skip it and the call still reaches the
  // UNIMPLEMENTED answer.
  const std::string unknown_fields = "\xf8\x07\x01"s;  // field 127, varint 1
  for (const UnimplementedMethod& method : methods) {
    const std::string path = "/routing.RoutingService/" + method.path;
    expect_status(call(path, ""), grpc::StatusCode::UNIMPLEMENTED, method.message, path);
    expect_status(call(path, unknown_fields), grpc::StatusCode::UNIMPLEMENTED, method.message, path);
    expect_status(call(path, method.undecodable), grpc::StatusCode::INTERNAL,
                  std::string(kPrefix) + method.decode_error, path);
  }
}

// A valid body, empty or with one waypoint, gets the fixed UNIMPLEMENTED message. A waypoint label
// that is not UTF-8 fails decoding, and the error names the nested field path.
TEST_F(GrpcServicesTest, UpdateWaypointsDecodesItsRequestThenAnswersUnimplemented) {
  start(nullptr, std::make_shared<FakeEvRouting>());
  const std::string path = "/orvex_router.OrvexEvRoutingService/UpdateWaypoints";
  const std::string message = "UpdateWaypoints will be wired once Phase 3 nav session is complete";
  expect_status(call(path, ""), grpc::StatusCode::UNIMPLEMENTED, message, "empty");
  expect_status(call(path, "\x0a\x03\x1a\x01z"s), grpc::StatusCode::UNIMPLEMENTED, message, "one waypoint");
  expect_status(
      call(path, "\x0a\x04\x1a\x02\xc3\x28"s), grpc::StatusCode::INTERNAL,
      std::string(kPrefix) +
          "PlanRouteWaypoint.label: UpdateWaypointsRequest.waypoints: invalid string value: data is not "
          "UTF-8 encoded",
      "label not UTF-8");
}

// When both handlers are nullptr every method still decodes its body first. A decodable body gets
// UNIMPLEMENTED with an empty message, and an undecodable one gets INTERNAL.
TEST_F(GrpcServicesTest, MethodsWithoutAHandlerDecodeFirstThenAnswerUnimplementedWithoutMessage) {
  start(nullptr, nullptr);
  const std::vector<std::string> paths = {
      "/routing.RoutingService/GetRoadSegments",
      "/orvex_router.OrvexEvRoutingService/PlanRoute",
      "/orvex_router.OrvexEvRoutingService/PlanRouteV2",
      "/orvex_router.OrvexEvRoutingService/StartNavigation",
      "/orvex_router.OrvexEvRoutingService/StopNavigation",
  };
  for (const std::string& path : paths) {
    expect_status(call(path, ""), grpc::StatusCode::UNIMPLEMENTED, "", path);
    expect_status(call(path, "\x0e"s), grpc::StatusCode::INTERNAL,
                  std::string(kPrefix) + "invalid wire type value: 6", path);
  }
}

// A method name unknown to either service, or a service that is not registered at all, gets
// UNIMPLEMENTED.
TEST_F(GrpcServicesTest, UnknownMethodsAnswerUnimplemented) {
  start(std::make_shared<FakeMapQuery>(), std::make_shared<FakeEvRouting>());
  // Each const char* in the list is copied into the std::string loop variable.
  for (const std::string path :
       {"/routing.RoutingService/GetRoadSegmentsV2", "/orvex_router.OrvexEvRoutingService/PlanRouteV3",
        "/other.Service/PlanRoute"}) {
    EXPECT_EQ(call(path, "").status.error_code(), grpc::StatusCode::UNIMPLEMENTED) << path;
  }
}

TEST_F(GrpcServicesTest, HandlersGetDecodedRequestsAndTheirAnswersReachTheClient) {
  auto ev_routing = std::make_shared<FakeEvRouting>();
  start(std::make_shared<FakeMapQuery>(), ev_routing);

  // GetRoadSegmentsRequest{zoom_level: 14}
  const RawReply segments = call("/routing.RoutingService/GetRoadSegments", "\x28\x0e"s);
  // ASSERTs are used from here on because the lines after them index into and parse the reply.
  ASSERT_TRUE(segments.status.ok()) << segments.status.error_message();
  ASSERT_EQ(segments.messages.size(), 1u);
  routing::GetRoadSegmentsResponse segments_response;
  ASSERT_TRUE(segments_response.ParseFromString(segments.messages[0]));
  ASSERT_EQ(segments_response.segments_size(), 1);
  // The fake's id echoes the zoom level sent, 14.
  EXPECT_EQ(segments_response.segments(0).id(), 14);
  // zoom_level -1: the handler's status goes back as it is.
  expect_status(call("/routing.RoutingService/GetRoadSegments", "\x28"s + std::string(9, '\xff') + "\x01"s),
                grpc::StatusCode::INVALID_ARGUMENT, "negative zoom", "handler status");

  // PlanRouteRequest{destination: {label: "Basel"}}
  const RawReply plan = call("/orvex_router.OrvexEvRoutingService/PlanRouteV2",
                             "\x12\x07\x1a\x05"
                             "Basel"s);
  // PlanRouteV2 reaches plan_route_v2, which echoes the destination label.
  ASSERT_TRUE(plan.status.ok()) << plan.status.error_message();
  ASSERT_EQ(plan.messages.size(), 1u);
  PlanRouteResponse plan_response;
  ASSERT_TRUE(plan_response.ParseFromString(plan.messages[0]));
  EXPECT_EQ(plan_response.message(), "Basel");

  // PlanRoute always fails in the fake, and its status reaches the client unchanged.
  expect_status(call("/orvex_router.OrvexEvRoutingService/PlanRoute", ""), grpc::StatusCode::INVALID_ARGUMENT,
                "waypoints must contain at least one destination", "PlanRoute");
  const RawReply stop = call("/orvex_router.OrvexEvRoutingService/StopNavigation", "\x08\x01"s);
  EXPECT_TRUE(stop.status.ok()) << stop.status.error_message();
  // google::protobuf::Empty serializes to zero bytes, so a successful StopNavigation returns one
  // empty message.
  EXPECT_EQ(stop.messages, std::vector<std::string>{""});
  // Three handler calls so far: PlanRouteV2, PlanRoute and StopNavigation. GetRoadSegments goes to
  // the map query fake.
  EXPECT_EQ(ev_routing->calls, 3);

  // An undecodable body never reaches the handler.
  for (const std::string method : {"PlanRoute", "PlanRouteV2", "StartNavigation", "StopNavigation"}) {
    // A single zero byte fails decoding on every method, so each call ends with INTERNAL.
    EXPECT_EQ(call("/orvex_router.OrvexEvRoutingService/" + method, "\x00"s).status.error_code(),
              grpc::StatusCode::INTERNAL);
  }
  // Still 3, so none of the four failing calls reached the handler.
  EXPECT_EQ(ev_routing->calls, 3);
}

// One streaming scenario: the items pushed before the call, the status code the client should end
// with, and the update kinds it should read.
struct StreamScript {
  const char* what;
  std::vector<NavigationUpdateSource::Item> items;
  grpc::StatusCode code;
  std::vector<int> kinds;  // update kinds the client receives
};

// The items are pushed before the call, so the stream receives each one at once as it asks. The
// first status ends the stream, and the client sees that status after the updates that came before
// it.
TEST_F(GrpcServicesTest, StartNavigationWritesTheSourceUpdatesUntilItEndsTheStream) {
  auto ev_routing = std::make_shared<FakeEvRouting>();
  start(nullptr, ev_routing);
  const std::string path = "/orvex_router.OrvexEvRoutingService/StartNavigation";
  const std::string with_plan = "\x0a\x02\x08\x01"s;  // initial_route: {success: true}
  const std::vector<StreamScript> scripts = {
      {"updates then OK",
       {update_of_kind(1), update_of_kind(2), grpc::Status::OK},
       grpc::StatusCode::OK,
       {1, 2}},
      {"update then an error",
       {update_of_kind(3), grpc::Status(grpc::StatusCode::ABORTED, "session failed")},
       grpc::StatusCode::ABORTED,
       {3}},
      {"no updates", {grpc::Status::OK}, grpc::StatusCode::OK, {}},
  };
  for (const StreamScript& script : scripts) {
    // Each script gets a new source, because the previous one has already handed out its final
    // status; FakeEvRouting serves the current source to the next call.
    ev_routing->source = std::make_shared<QueueSource>();
    for (const NavigationUpdateSource::Item& item : script.items) {
      ev_routing->source->push(item);
    }
    const RawReply reply = call(path, with_plan);
    EXPECT_EQ(reply.status.error_code(), script.code) << script.what;
    std::vector<int> kinds;
    for (const std::string& bytes : reply.messages) {
      NavigationUpdate update;
      EXPECT_TRUE(update.ParseFromString(bytes)) << script.what;
      kinds.push_back(update.update_kind());
    }
    EXPECT_EQ(kinds, script.kinds) << script.what;
    // A stream that ends with the source's own status must not cancel the source.
    EXPECT_EQ(ev_routing->source->cancel_calls(), 0) << script.what;
  }

  // Without initial_route the handler's refusal comes back as the call's status, and no update is
  // sent.
  expect_status(call(path, ""), grpc::StatusCode::INVALID_ARGUMENT, "initial_route required", "no plan");
}

// Here the stream asks while the source is empty, so each later push delivers through the waiting
// callback from the test thread rather than through the queue.
TEST_F(GrpcServicesTest, StartNavigationWritesUpdatesProducedLater) {
  auto ev_routing = std::make_shared<FakeEvRouting>();
  start(nullptr, ev_routing);
  // The future is taken before the call starts, because asked_while_empty_ is fulfilled at most
  // once.
  std::future<void> asked = ev_routing->source->asked_while_empty();
  auto stub = OrvexEvRoutingService::NewStub(channel_);
  grpc::ClientContext context;
  StartNavigationRequest request;
  request.mutable_initial_route()->set_success(true);
  auto reader = stub->StartNavigation(&context, request);

  // Waiting until the stream has a request pending makes sure the push below takes the
  // waiting-callback path.
  ASSERT_EQ(asked.wait_for(kPatience), std::future_status::ready);
  ev_routing->source->push(update_of_kind(1));
  NavigationUpdate update;
  ASSERT_TRUE(reader->Read(&update));
  EXPECT_EQ(update.update_kind(), 1);
  ev_routing->source->push(update_of_kind(2));
  ASSERT_TRUE(reader->Read(&update));
  EXPECT_EQ(update.update_kind(), 2);
  // An OK status ends the stream: Read returns false and Finish reports OK.
  ev_routing->source->push(grpc::Status::OK);
  EXPECT_FALSE(reader->Read(&update));
  const grpc::Status status = reader->Finish();
  EXPECT_TRUE(status.ok()) << status.error_message();
}

// One update is queued so the first Read succeeds and the call is known to be running before the
// client cancels it.
TEST_F(GrpcServicesTest, StartNavigationCancelsTheSourceOnceWhenTheClientGoes) {
  auto ev_routing = std::make_shared<FakeEvRouting>();
  start(nullptr, ev_routing);
  std::future<void> cancelled = ev_routing->source->cancelled();
  ev_routing->source->push(update_of_kind(1));
  auto stub = OrvexEvRoutingService::NewStub(channel_);
  grpc::ClientContext context;
  StartNavigationRequest request;
  request.mutable_initial_route()->set_success(true);
  auto reader = stub->StartNavigation(&context, request);

  NavigationUpdate update;
  ASSERT_TRUE(reader->Read(&update));
  context.TryCancel();
  // The cancel reaches the server asynchronously, so the test waits for the source's cancelled
  // future before checking the client side.
  ASSERT_EQ(cancelled.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(reader->Read(&update));
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
  // Exactly one cancel, even though the client's cancel and the end of the call could each have
  // led to one.
  EXPECT_EQ(ev_routing->source->cancel_calls(), 1);
}

}  // namespace
}  // namespace orvex_router
