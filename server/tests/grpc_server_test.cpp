/*
 * Tests GrpcServer in process on loopback port 0, which makes the transport choose the port. Each
 * test gets a fresh server holding default-constructed EV routing and map query services, plus a
 * channel to it, and TearDown shuts the server down. The tests check that both services answer on
 * one port, that the built-in health and reflection services answer through generic stubs with raw
 * bytes, and that a second server on the bound port fails with the system's bind error.
 */
#include "grpc_server.hpp"

#include <future>
#include <string>

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

#include "orvex_router.grpc.pb.h"
#include "orvex_router_grpc/ev_routing_grpc_service.hpp"
#include "orvex_router_grpc/map_query_grpc_service.hpp"
#include "routing.grpc.pb.h"

namespace orvex_router_server {
namespace {

class GrpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto address = parse_socket_address("127.0.0.1:0");
    ASSERT_TRUE(address.ok());
    auto started = GrpcServer::start(*address, {&ev_routing_, &map_query_});
    ASSERT_TRUE(started.ok()) << common::to_string(started.error());
    server_ = std::move(started).value();
    // The chosen port must have replaced the 0 that was asked for.
    ASSERT_GT(server_->port(), 0);
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->port()),
                                   grpc::InsecureChannelCredentials());
  }
  void TearDown() override {
    // An ASSERT in SetUp may have returned before the server existed.
    if (server_) {
      server_->shutdown();
    }
  }

  // Sends raw request bytes over a bidirectional stream and returns the
  // first response's bytes.
  std::string bidi_exchange(const std::string& method, const std::string& request_bytes) {
    grpc::GenericStub stub(channel_);
    grpc::CompletionQueue queue;
    grpc::ClientContext context;
    auto call = stub.PrepareCall(&context, method, &queue);
    // Waits for the next completion and checks that it belongs to the operation just started; the
    // calls below are issued one at a time, so no other tag can arrive.
    auto step = [&queue](void* tag) {
      void* got = nullptr;
      bool ok = false;
      EXPECT_TRUE(queue.Next(&got, &ok));
      EXPECT_EQ(got, tag);
      return ok;
    };
    // Only the addresses of these locals matter as tags; read_tag is used for both reads because
    // they never overlap.
    int start_tag = 1, write_tag = 2, done_tag = 3, read_tag = 4, finish_tag = 5;
    call->StartCall(&start_tag);
    EXPECT_TRUE(step(&start_tag));
    grpc::Slice slice(request_bytes);
    grpc::ByteBuffer request(&slice, 1);
    call->Write(request, &write_tag);
    EXPECT_TRUE(step(&write_tag));
    // Half-closes the client side so the server sees that no more requests follow.
    call->WritesDone(&done_tag);
    EXPECT_TRUE(step(&done_tag));
    grpc::ByteBuffer response;
    call->Read(&response, &read_tag);
    EXPECT_TRUE(step(&read_tag));
    grpc::Status status;
    grpc::ByteBuffer ignored;
    // Drains the stream up to its end; this read's result is ignored because it fails once no
    // message is left.
    call->Read(&ignored, &read_tag);
    step(&read_tag);
    call->Finish(&status, &finish_tag);
    EXPECT_TRUE(step(&finish_tag));
    EXPECT_TRUE(status.ok()) << status.error_message();
    // A completion queue must be shut down and drained before it is destroyed.
    queue.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    while (queue.Next(&tag, &ok)) {
    }
    // The response may arrive in several slices, which are joined in order.
    std::vector<grpc::Slice> slices;
    EXPECT_TRUE(response.Dump(&slices).ok());
    std::string bytes;
    for (const grpc::Slice& part : slices) {
      bytes.append(reinterpret_cast<const char*>(part.begin()), part.size());
    }
    return bytes;
  }

  // The services are declared before server_ and so are destroyed after it, which keeps them alive
  // as long as the server.
  orvex_router::EvRoutingGrpcService ev_routing_;
  orvex_router::MapQueryGrpcService map_query_;
  std::unique_ptr<GrpcServer> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

TEST_F(GrpcServerTest, BothServicesAnswerOnOnePort) {
  auto ev_stub = orvex_router::OrvexEvRoutingService::NewStub(channel_);
  grpc::ClientContext plan_context;
  orvex_router::PlanRouteResponse plan_response;
  const grpc::Status plan_status =
      ev_stub->PlanRouteV2(&plan_context, orvex_router::PlanRouteRequest(), &plan_response);
  // A default-constructed service answers this call with UNIMPLEMENTED; reaching the handler at
  // all shows that the service is registered on this port.
  EXPECT_EQ(plan_status.error_code(), grpc::StatusCode::UNIMPLEMENTED);

  auto map_stub = routing::RoutingService::NewStub(channel_);
  grpc::ClientContext segments_context;
  routing::GetRoadSegmentsResponse segments_response;
  const grpc::Status segments_status =
      map_stub->GetRoadSegments(&segments_context, routing::GetRoadSegmentsRequest(), &segments_response);
  EXPECT_EQ(segments_status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
}

TEST_F(GrpcServerTest, HealthServiceReportsServing) {
  grpc::GenericStub stub(channel_);
  grpc::ClientContext context;
  grpc::ByteBuffer request;  // HealthCheckRequest{service: ""} encodes to no bytes
  grpc::Slice empty("");
  request = grpc::ByteBuffer(&empty, 1);
  grpc::ByteBuffer response;
  // The callback runs on a gRPC thread; the future blocks the test until it has fired.
  std::promise<grpc::Status> done;
  stub.UnaryCall(&context, "/grpc.health.v1.Health/Check", grpc::StubOptions(), &request, &response,
                 [&done](grpc::Status status) { done.set_value(std::move(status)); });
  const grpc::Status status = done.get_future().get();
  ASSERT_TRUE(status.ok()) << status.error_message();
  std::vector<grpc::Slice> slices;
  ASSERT_TRUE(response.Dump(&slices).ok());
  std::string bytes;
  for (const grpc::Slice& part : slices) {
    bytes.append(reinterpret_cast<const char*>(part.begin()), part.size());
  }
  EXPECT_EQ(bytes, std::string("\x08\x01", 2));  // status: SERVING
}

TEST_F(GrpcServerTest, ReflectionListsBothServices) {
  // ServerReflectionRequest{list_services: ""}: field 7, length 0.
  const std::string listing = bidi_exchange("/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo",
                                            std::string("\x3a\x00", 2));
  EXPECT_NE(listing.find("orvex_router.OrvexEvRoutingService"), std::string::npos);
  EXPECT_NE(listing.find("routing.RoutingService"), std::string::npos);
  EXPECT_NE(listing.find("grpc.health.v1.Health"), std::string::npos);
}

TEST_F(GrpcServerTest, SecondServerOnTheSamePortFailsWithTheSystemReason) {
  // The same loopback address and port that the running server holds.
  auto address = parse_socket_address("127.0.0.1:" + std::to_string(server_->port()));
  ASSERT_TRUE(address.ok());
  // An empty callback service is enough, since start must fail at the probe before any service is
  // used.
  orvex_router::OrvexEvRoutingService::CallbackService other;
  auto second = GrpcServer::start(*address, {&other});
  ASSERT_FALSE(second.ok());
  // The message carries the start context and then the system's reason from probe_bind, not the
  // transport's generic failure.
  EXPECT_EQ(common::to_string(second.error()),
            "serve gRPC on " + address->to_string() + ": Address already in use (errno 98)");
}

}  // namespace
}  // namespace orvex_router_server
