// The `navigate` command against an in-process stand-in server that answers
// with a hand-made plan and streams scripted updates.
#include "orvex_cli/navigate_command.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <gmock/gmock.h>
#include <google/protobuf/util/message_differencer.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>

#include "orvex_cli/saved_plan.hpp"
#include "orvex_router.grpc.pb.h"
#include "plan_fixture.hpp"

namespace orvex_cli {
namespace {

using ::testing::HasSubstr;

// The expected output below depends on these two instruction strings: kind 2 prints as a reroute
// line, any other kind as the arrival text.
orvex_router::NavigationUpdate update_of_kind(int kind, double remaining_m) {
  orvex_router::NavigationUpdate update;
  update.set_update_kind(kind);
  update.set_remaining_distance_m(remaining_m);
  update.set_instruction_text(kind == 2 ? "Re-routing..." : "Arrive at destination");
  return update;
}

// Tests set the public fields before calling run(). PlanRouteV2, StartNavigation and
// StopNavigation run on gRPC server threads, not the test thread.
class StandInNavigation final : public orvex_router::OrvexEvRoutingService::Service {
 public:
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  // A 3100 m progress update followed by a 2000 m reroute; these produce the "3.1 km" and "2.0 km
  // left" text the tests expect.
  std::vector<orvex_router::NavigationUpdate> updates = {update_of_kind(1, 3100.0),
                                                         update_of_kind(2, 2000.0)};
  // Returned after all updates are written. OK makes the command print that the server ended
  // navigation; an error status makes it fail with that status as the cause.
  grpc::Status end = grpc::Status::OK;
  // Atomic because a handler thread increments it while the test thread reads it.
  std::atomic<int> stops{0};

  // The request is ignored, so a run that plans from two points follows exactly the same plan as a
  // run from a saved file.
  grpc::Status PlanRouteV2(grpc::ServerContext*, const orvex_router::PlanRouteRequest* /*request*/,
                           orvex_router::PlanRouteResponse* response) override {
    *response = plan;
    return grpc::Status::OK;
  }
  grpc::Status StartNavigation(grpc::ServerContext*, const orvex_router::StartNavigationRequest* request,
                               grpc::ServerWriter<orvex_router::NavigationUpdate>* writer) override {
    {
      // The lock guards followed_ against the test thread reading it through followed().
      const std::lock_guard lock(mutex_);
      followed_.push_back(request->initial_route());
    }
    // Write results are ignored; every scripted update is sent before the end status is returned.
    for (const orvex_router::NavigationUpdate& update : updates) writer->Write(update);
    return end;
  }
  grpc::Status StopNavigation(grpc::ServerContext*, const orvex_router::StopNavigationRequest*,
                              google::protobuf::Empty*) override {
    ++stops;
    return grpc::Status::OK;
  }
  // Returns a copy taken under the lock, so callers never share the vector with handler threads.
  std::vector<orvex_router::PlanRouteResponse> followed() const {
    const std::lock_guard lock(mutex_);
    return followed_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<orvex_router::PlanRouteResponse> followed_;
};

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

class NavigateCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grpc::ServerBuilder builder;
    int port = 0;
    // Port 0 lets the OS pick a free port, and gRPC stores the chosen port in `port` once
    // BuildAndStart runs.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&navigation_);
    server_ = builder.BuildAndStart();
    ASSERT_NE(server_, nullptr);
    server_options_.address = "127.0.0.1:" + std::to_string(port);
    // The process id and test name keep concurrent test processes and separate tests from sharing
    // a directory.
    directory_ = std::filesystem::temp_directory_path() /
                 ("navigate_command_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    // The guard is needed because server_ is null if the server failed to start.
    if (server_) server_->Shutdown();
    std::filesystem::remove_all(directory_);
  }

  // `terminal` selects between redrawing in place and printing one line per update.
  CommandRun run(const NavigateOptions& options, bool terminal = false) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_navigate(server_options_, options, terminal, out, err);
    return {status, out.str(), err.str()};
  }

  // Writes the current plan as JSON, so edits made to navigation_.plan beforehand are included.
  // The stream is a temporary, so it is flushed and closed before the path is returned.
  std::string saved_plan() const {
    const std::string path = (directory_ / "trip.json").string();
    std::ofstream(path) << saved_plan_json(navigation_.plan);
    return path;
  }

  // True only if StartNavigation was called exactly once and its initial_route equals the plan
  // field by field.
  bool followed_the_plan() const {
    const auto followed = navigation_.followed();
    return followed.size() == 1 &&
           google::protobuf::util::MessageDifferencer::Equals(followed[0], navigation_.plan);
  }

  StandInNavigation navigation_;
  std::unique_ptr<grpc::Server> server_;
  ServerOptions server_options_;
  std::filesystem::path directory_;
};

TEST_F(NavigateCommandTest, ASavedPlanIsFollowedLineByLineWhenNotOnATerminal) {
  NavigateOptions options;
  options.plan_from = saved_plan();
  const CommandRun run = this->run(options);
  EXPECT_EQ(run.status, 0) << run.err;
  // The zero time, energy and charge come from update_of_kind setting only kind, distance and
  // text.
  EXPECT_EQ(run.out,
            "progress: 3.1 km, 0 s, 0.00 kWh left; charge 0.0 % now, 0.0 % at arrival; next: Arrive at "
            "destination\n"
            "reroute: Re-routing... (2.0 km left)\n"
            "Navigation ended by the server.\n");
  EXPECT_TRUE(followed_the_plan());
}

// The two points are sent to PlanRouteV2, and the returned plan is then followed.
TEST_F(NavigateCommandTest, PlannedFirstFromTwoPoints) {
  NavigateOptions options;
  options.from = "47.0,9.0";
  options.to = "47.0,9.04";
  options.soc_percent = 80.0;
  const CommandRun run = this->run(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(followed_the_plan());
}

TEST_F(NavigateCommandTest, OnATerminalTheViewIsRedrawnInPlace) {
  NavigateOptions options;
  options.plan_from = saved_plan();
  const CommandRun live = run(options, true);
  EXPECT_EQ(live.status, 0) << live.err;
  EXPECT_THAT(live.out, HasSubstr("Left:    3.1 km"));
  // ESC[4F moves the cursor to the start of the line four lines up, and ESC[J clears from there to
  // the end of the screen.
  EXPECT_THAT(live.out, HasSubstr("\x1b[4F\x1b[J"));  // the second drawing goes back over the first
  EXPECT_THAT(live.out, HasSubstr("reroute: Re-routing... (2.0 km left)"));
  EXPECT_THAT(live.out, HasSubstr("Navigation ended by the server.\x1b[K\n"));

  options.plain = true;
  const CommandRun plain = run(options, true);
  // With --plain, a terminal gets the same line-per-update output with no escape bytes at all.
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << "--plain: no redrawing";
}

// --stop sends only StopNavigation and never starts a session.
TEST_F(NavigateCommandTest, StopOnlyStopsTheRunningSession) {
  NavigateOptions options;
  options.stop = true;
  const CommandRun run = this->run(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Navigation stopped.\n");
  EXPECT_EQ(navigation_.stops, 1);
  EXPECT_TRUE(navigation_.followed().empty());
}

TEST_F(NavigateCommandTest, FailuresSayWhatFailed) {
  NavigateOptions missing;
  missing.plan_from = (directory_ / "missing.json").string();
  CommandRun run = this->run(missing);
  EXPECT_EQ(run.status, 1);
  // Only the first line is fixed, because the cause text comes from the failed file read.
  EXPECT_THAT(run.err, ::testing::StartsWith("Error: read plan " + *missing.plan_from + "\n"));

  navigation_.end = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "initial_route required");
  NavigateOptions options;
  options.plan_from = saved_plan();
  run = this->run(options);
  EXPECT_EQ(run.status, 1);
  // The server's status code and message become the "Caused by" text.
  EXPECT_EQ(run.err, "Error: StartNavigation on " + server_options_.address +
                         "\n\nCaused by:\n    INVALID_ARGUMENT: initial_route required\n");

  // A plan with success false fails before StartNavigation, so the INVALID_ARGUMENT end status set
  // above is never reached.
  navigation_.plan.set_success(false);
  navigation_.plan.set_message("no way through");
  NavigateOptions planned;
  planned.from = "47.0,9.0";
  planned.to = "47.0,9.04";
  run = this->run(planned);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: PlanRouteV2 found no route\n\nCaused by:\n    no way through\n");
}

}  // namespace
}  // namespace orvex_cli
