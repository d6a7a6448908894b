/*
 * Runs the navigate command. It gets a plan from a file or from PlanRouteV2, starts a
 * StartNavigation stream with it and shows each update until the stream ends. An InterruptWatcher
 * sends Ctrl-C to an Interruption, which cancels the call or asks the server to stop the session,
 * depending on whether an update has arrived yet. The stream's context is attached to the
 * Interruption once the call starts and detached after Finish, while it still exists. --stop alone
 * only sends StopNavigation.
 */
#include "orvex_cli/navigate_command.hpp"

#include <ctime>
#include <memory>
#include <mutex>
#include <ostream>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "common/error.hpp"
#include "orvex_cli/ev_routing_client.hpp"
#include "orvex_cli/interrupt_watcher.hpp"
#include "orvex_cli/map_query_client.hpp"
#include "orvex_cli/navigation_view.hpp"
#include "orvex_cli/plan_request.hpp"
#include "orvex_cli/saved_plan.hpp"
#include "orvex_router.grpc.pb.h"

namespace orvex_cli {
namespace {

int fail(std::ostream& err, const common::Error& error) {
  err << common::format_for_terminal(error) << std::flush;
  return 1;
}

common::Error call_error(const std::string& method, const std::string& server, const grpc::Status& status) {
  return common::Error(status_code_name(status.error_code()) + ": " + status.error_message())
      .with_context(method + " on " + server);
}

common::Result<orvex_router::PlanRouteResponse> the_plan(const ServerOptions& server,
                                                         const NavigateOptions& options) {
  // A saved plan skips both the request and the success check below.
  if (options.plan_from) return read_saved_plan(*options.plan_from);
  PlanOptions plan_options;
  plan_options.from = options.from.value_or("");
  plan_options.to = options.to.value_or("");
  plan_options.soc_percent = options.soc_percent;
  const std::int64_t now_unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
  const auto request = plan_route_request(plan_options, now_unix_ms);
  if (!request.ok()) return request.error();
  auto plan = plan_route_v2(server.address, *request, server.timeout);
  if (!plan.ok()) return plan;
  // A call that succeeds may still hold no route; that becomes an error with the server's message,
  // or a stock reason when the message is empty.
  if (!plan->success()) {
    return common::Error(plan->message().empty() ? "no reason given" : plan->message())
        .with_context("PlanRouteV2 found no route");
  }
  return plan;
}

common::Status stop_navigation(const ServerOptions& server) {
  const auto stub = orvex_router::OrvexEvRoutingService::NewStub(
      grpc::CreateChannel(server.address, grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + server.timeout);
  google::protobuf::Empty empty;
  // The request is empty, so nothing in it names which session to stop.
  const grpc::Status status = stub->StopNavigation(&context, orvex_router::StopNavigationRequest(), &empty);
  if (!status.ok()) return call_error("StopNavigation", server.address, status);
  return {};
}

std::string clock_time() { return fmt::format("{:%H:%M:%S}", fmt::localtime(std::time(nullptr))); }

// What the interrupt and the stream share. An interrupt before the first
// update cancels the call (the session may not exist yet, so a stop could
// miss it); after it, StopNavigation ends the session and with it the
// stream, which then ends with OK.
class Interruption {
 public:
  explicit Interruption(ServerOptions server) : server_(std::move(server)) {}

  void attach(grpc::ClientContext* call) {
    const std::lock_guard lock(mutex_);
    call_ = call;
    // An interrupt that came before the call was attached is acted on here, so it is not lost
    // between the stream's start and attach.
    if (interrupted_) call_->TryCancel();
  }
  void session_seen() {
    const std::lock_guard lock(mutex_);
    session_seen_ = true;
  }
  bool interrupted() const {
    const std::lock_guard lock(mutex_);
    return interrupted_;
  }
  // From the watcher's thread.
  void interrupt() {
    {
      const std::lock_guard lock(mutex_);
      interrupted_ = true;
      // No update yet: cancel the call, or, with none attached, only record the flag for attach
      // and for the check after planning.
      if (!session_seen_) {
        if (call_) call_->TryCancel();
        return;
      }
    }
    // StopNavigation runs outside the lock, since it can wait up to the timeout and would block
    // attach and session_seen meanwhile; if it fails, the stream is cancelled instead so the read
    // loop still ends.
    if (!stop_navigation(server_).ok()) {
      const std::lock_guard lock(mutex_);
      if (call_) call_->TryCancel();
    }
  }
  // Before the call's context goes away.
  void detach() {
    const std::lock_guard lock(mutex_);
    call_ = nullptr;
    // With call_ cleared, a later interrupt cannot touch the context after run_navigate has
    // dropped it.
    session_seen_ = false;
  }

 private:
  const ServerOptions server_;
  mutable std::mutex mutex_;
  // Not owned; points to the context on run_navigate's stack while attached.
  grpc::ClientContext* call_ = nullptr;
  bool session_seen_ = false;
  bool interrupted_ = false;
};

// Shows the updates as they come: redrawn in place, or line by line.
class Display {
 public:
  Display(bool live, std::ostream& out) : live_(live), out_(out) {}

  void show(const orvex_router::NavigationUpdate& update) {
    // Plain mode prints one line per update, and endl flushes it so a reader on a pipe sees it at
    // once.
    if (!live_) {
      out_ << navigation_line(update) << std::endl;
      return;
    }
    view_.add(update, clock_time());
    draw();
  }
  void end(const std::string& text) {
    if (!live_) {
      out_ << text << std::endl;
      return;
    }
    view_.end(text);
    draw();
  }

 private:
  void draw() {
    const std::vector<std::string> lines = view_.lines();
    // redraw is told how many lines the last draw left, and shown_ then records the new count for
    // the next draw.
    out_ << redraw(shown_, lines) << std::flush;
    shown_ = lines.size();
  }

  bool live_;
  std::ostream& out_;
  NavigationView view_;
  std::size_t shown_ = 0;
};

}  // namespace

int run_navigate(const ServerOptions& server, const NavigateOptions& options, bool terminal,
                 std::ostream& out, std::ostream& err) {
  // --stop excludes every other option, so no plan or stream is involved.
  if (options.stop) {
    const common::Status stopped = stop_navigation(server);
    if (!stopped.ok()) return fail(err, stopped.error());
    out << "Navigation stopped." << std::endl;
    return 0;
  }
  // Declared before the watcher so it outlives it: the watcher's destructor joins its thread
  // before interruption is destroyed.
  Interruption interruption(server);
  // Before any gRPC thread exists.
  const InterruptWatcher watcher([&interruption] { interruption.interrupt(); });

  const auto plan = the_plan(server, options);
  if (!plan.ok()) return fail(err, plan.error());
  // Ctrl-C during planning only set the flag, so the command leaves quietly before any session
  // starts.
  if (interruption.interrupted()) return 0;

  const auto stub = orvex_router::OrvexEvRoutingService::NewStub(
      grpc::CreateChannel(server.address, grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  orvex_router::StartNavigationRequest request;
  *request.mutable_initial_route() = *plan;
  const auto reader = stub->StartNavigation(&context, request);
  // Attached only after StartNavigation returns; an interrupt in between is handled by attach
  // itself.
  interruption.attach(&context);

  Display display(terminal && !options.plain, out);
  orvex_router::NavigationUpdate update;
  bool first = true;
  // Read blocks until the next update and returns false once the stream ends, is cancelled or
  // fails.
  while (reader->Read(&update)) {
    if (first) {
      // From the first update on the session exists, so an interrupt now asks the server to stop
      // it rather than cancelling.
      interruption.session_seen();
      first = false;
    }
    display.show(update);
  }
  const grpc::Status status = reader->Finish();
  // Detached right after Finish, while context still lives.
  interruption.detach();
  const bool interrupted = interruption.interrupted();
  // CANCELLED counts as a clean end only after an interrupt; without one it is reported as a
  // failed call.
  if (status.ok() || (interrupted && status.error_code() == grpc::StatusCode::CANCELLED)) {
    display.end(interrupted ? "Navigation stopped." : "Navigation ended by the server.");
    return 0;
  }
  return fail(err, call_error("StartNavigation", server.address, status));
}

}  // namespace orvex_cli
