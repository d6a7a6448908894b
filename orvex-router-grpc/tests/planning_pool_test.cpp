#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>

#include "common/worker_pool.hpp"
#include "orvex_router_grpc/ev_routing_grpc_service.hpp"
#include "orvex_router_grpc/map_query_grpc_service.hpp"
#include "orvex_testing/raw_grpc_call.hpp"

namespace orvex_router {
namespace {

using orvex_testing::RawReply;
constexpr auto kPatience = std::chrono::seconds(30);  // bounds a hang, measures nothing

// Plans that wait until the test lets them finish.
class BlockingPlanner final : public EvRoutingHandler {
 public:
  CallResult<OrvexEvRouteResponse> plan_route(const OrvexEvRouteRequest& /*request*/) override {
    if (++calls == 1) {
      first_started.set_value();
    }
    released.wait();
    return OrvexEvRouteResponse();
  }
  CallResult<PlanRouteResponse> plan_route_v2(const PlanRouteRequest& request) override {
    ++calls;
    released.wait();
    PlanRouteResponse response;
    response.set_message(request.destination().label());
    return response;
  }
  CallResult<std::shared_ptr<NavigationUpdateSource>> start_navigation(
      const StartNavigationRequest& /*request*/) override {
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "");
  }
  CallResult<google::protobuf::Empty> stop_navigation(const StopNavigationRequest& /*request*/) override {
    return google::protobuf::Empty();
  }

  std::atomic<int> calls{0};
  std::promise<void> first_started;  // PlanRoute only
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
};

class NoMapQuery final : public MapQueryHandler {
 public:
  CallResult<routing::GetRoadSegmentsResponse> get_road_segments(
      const routing::GetRoadSegmentsRequest& /*request*/) const override {
    return routing::GetRoadSegmentsResponse();
  }
};

std::string plan_request_labelled(const std::string& label) {
  PlanRouteRequest request;
  request.mutable_destination()->set_label(label);
  return request.SerializeAsString();
}

class PlanningPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grpc::EnableDefaultHealthCheckService(true);
    planner_ = std::make_shared<BlockingPlanner>();
    pool_ = std::make_shared<common::WorkerPool>(1);
    ev_routing_ = std::make_unique<EvRoutingGrpcService>(planner_, pool_);
    map_query_ = std::make_unique<MapQueryGrpcService>(std::make_shared<NoMapQuery>());
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(ev_routing_.get());
    builder.RegisterService(map_query_.get());
    server_ = builder.BuildAndStart();
    ASSERT_NE(server_, nullptr);
    address_ = "127.0.0.1:" + std::to_string(port);
  }

  void TearDown() override {
    release_plans();
    server_->Shutdown();
  }

  void release_plans() {
    if (!released_) {
      released_ = true;
      planner_->release.set_value();
    }
  }

  // Every call on a channel of its own, so that none waits behind another.
  std::future<RawReply> call_async(const std::string& method, std::string body,
                                   std::chrono::milliseconds timeout = kPatience) {
    return std::async(std::launch::async, [this, method, body = std::move(body), timeout] {
      auto channel = grpc::CreateChannel(address_, grpc::InsecureChannelCredentials());
      return orvex_testing::raw_grpc_call(channel, method, body, timeout);
    });
  }

  std::shared_ptr<BlockingPlanner> planner_;
  std::shared_ptr<common::WorkerPool> pool_;
  std::unique_ptr<EvRoutingGrpcService> ev_routing_;
  std::unique_ptr<MapQueryGrpcService> map_query_;
  std::unique_ptr<grpc::Server> server_;
  std::string address_;
  bool released_ = false;
};

TEST_F(PlanningPoolTest, HealthChecksAndMapQueriesAnswerWhilePlansRun) {
  std::vector<std::future<RawReply>> plans;
  for (int i = 0; i < 16; ++i) {
    plans.push_back(call_async("/orvex_router.OrvexEvRoutingService/PlanRouteV2",
                               plan_request_labelled(std::to_string(i))));
  }
  // Every plan is running or queued, none has finished.
  const RawReply health = call_async("/grpc.health.v1.Health/Check", "").get();
  EXPECT_TRUE(health.status.ok()) << health.status.error_message();
  const RawReply segments = call_async("/routing.RoutingService/GetRoadSegments", "").get();
  EXPECT_TRUE(segments.status.ok()) << segments.status.error_message();
  for (auto& plan : plans) {
    EXPECT_EQ(plan.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }

  release_plans();
  for (int i = 0; i < 16; ++i) {
    const RawReply reply = plans[static_cast<std::size_t>(i)].get();
    ASSERT_TRUE(reply.status.ok()) << reply.status.error_message();
    ASSERT_EQ(reply.messages.size(), 1U);
    PlanRouteResponse response;
    ASSERT_TRUE(response.ParseFromString(reply.messages[0]));
    EXPECT_EQ(response.message(), std::to_string(i));
  }
  EXPECT_EQ(planner_->calls.load(), 16);
}

TEST_F(PlanningPoolTest, PlanWhoseDeadlinePassedWhileQueuedIsNotRun) {
  auto running = call_async("/orvex_router.OrvexEvRoutingService/PlanRoute", "");
  planner_->first_started.get_future().wait();
  // The one worker is busy with the first plan; the second waits for it
  // longer than its client does.
  const RawReply expired = call_async("/orvex_router.OrvexEvRoutingService/PlanRouteV2",
                                      plan_request_labelled("late"), std::chrono::milliseconds(300))
                               .get();
  EXPECT_EQ(expired.status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  // The server's deadline for that call is the client's plus the time the
  // request took to arrive, so it may not have passed yet when the client
  // gives up: let it pass before the worker is freed to look at the job.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  release_plans();
  EXPECT_TRUE(running.get().status.ok());
  // Jobs run in order: once this one is answered, the expired one was taken up.
  const RawReply after =
      call_async("/orvex_router.OrvexEvRoutingService/PlanRouteV2", plan_request_labelled("after")).get();
  EXPECT_TRUE(after.status.ok()) << after.status.error_message();
  EXPECT_EQ(planner_->calls.load(), 2);
}

TEST_F(PlanningPoolTest, UndecodableBodyIsAnsweredWithoutAWorker) {
  // Tag 0 does not decode; the answer comes while the only worker is busy.
  auto running = call_async("/orvex_router.OrvexEvRoutingService/PlanRoute", "");
  const RawReply reply =
      call_async("/orvex_router.OrvexEvRoutingService/PlanRouteV2", std::string("\x00", 1)).get();
  EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(reply.status.error_message(), "failed to decode Protobuf message: invalid tag value: 0");
  release_plans();
  EXPECT_TRUE(running.get().status.ok());
}

}  // namespace
}  // namespace orvex_router
