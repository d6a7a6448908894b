/*
 * Two loops pace updates against a steady clock from one start time: replay_timeline walks the
 * scripted events, and drive_route computes a fresh drive state on each tick. Each loop waits for
 * the next target time with wait_until, which a stop request cuts short, then publishes through
 * the node's hubs and prints one line with the number of streams reached. Targets are measured
 * from the start rather than from the previous send, so slow publishing does not add drift.
 */
#include "compute_node_sim/simulation.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <variant>

#include "compute_node_sim/drive_updates.hpp"
#include "compute_node_sim/update_lines.hpp"

namespace compute_node_sim {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `deadline`; false when `stop` came first.
bool wait_until(Clock::time_point deadline, const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate is always false, so only the deadline or the stop token ends the wait; spurious
  // wakeups just wait again.
  woken.wait_until(lock, stop, deadline, [] { return false; });
  // Stop is checked after waking, so a stop that comes right at the deadline still counts as
  // stopped.
  return !stop.stop_requested();
}

Clock::time_point at(Clock::time_point start, double elapsed_s) {
  // Turns fractional seconds, such as 0.25, into the clock's own duration type.
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(elapsed_s));
}

std::int64_t unix_ms_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// std::endl flushes, so each line shows at once even when output is piped.
void print(std::ostream& out, const std::string& line) { out << line << std::endl; }

// Carries out one event; false for the stop event.
bool carry_out(ComputeNodeServer& node, const TimelineEvent& event, std::ostream& out) {
  if (const auto* gps = std::get_if<navigation::GpsUpdate>(&event.action)) {
    print(out, gps_line(event.at_s, *gps, node.gps().publish(*gps)));
  } else if (const auto* telemetry = std::get_if<navigation::VehicleTelemetryUpdate>(&event.action)) {
    print(out, telemetry_line(event.at_s, *telemetry, node.telemetry().publish(*telemetry)));
  } else if (const auto* drop = std::get_if<DropStreams>(&event.action)) {
    // Clients receive UNAVAILABLE with this message as their stream's final status.
    const grpc::Status dropped(grpc::StatusCode::UNAVAILABLE, "stream dropped by the simulator");
    const std::size_t ended =
        (drop->gps ? node.gps().drop(dropped) : 0U) + (drop->telemetry ? node.telemetry().drop(dropped) : 0U);
    print(out, drop_line(event.at_s, *drop, ended));
  } else {
    print(out, "stop");
    return false;
  }
  return true;
}

}  // namespace

void replay_timeline(ComputeNodeServer& node, const std::vector<TimelineEvent>& timeline,
                     const std::stop_token& stop, std::ostream& out) {
  const Clock::time_point start = Clock::now();
  for (const TimelineEvent& event : timeline) {
    // Events that are already due run at once, one after another in the order of the timeline.
    if (!wait_until(at(start, event.at_s), stop) || !carry_out(node, event, out)) {
      return;
    }
  }
  // After the last event the streams stay open and the node keeps serving until a stop is
  // requested.
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait(lock, stop, [] { return false; });
}

void drive_route(ComputeNodeServer& node, const RouteLine& route, const DrivePlan& plan, double rate_hz,
                 const std::stop_token& stop, std::ostream& out) {
  const Clock::time_point start = Clock::now();
  for (long tick = 0;; ++tick) {
    // The time is derived from tick rather than summed intervals: at 4 Hz, tick 10 is exactly 2.5
    // s.
    const double elapsed_s = static_cast<double>(tick) / rate_hz;
    if (!wait_until(at(start, elapsed_s), stop)) {
      return;
    }
    const DriveState state = drive_state_at(route, plan, elapsed_s);
    // Both messages of a tick share one wall-clock stamp.
    const std::int64_t now = unix_ms_now();
    const navigation::GpsUpdate gps = gps_update_from(state, now);
    print(out, gps_line(elapsed_s, gps, node.gps().publish(gps)));
    const navigation::VehicleTelemetryUpdate telemetry = telemetry_update_from(state, now);
    print(out, telemetry_line(elapsed_s, telemetry, node.telemetry().publish(telemetry)));
  }
}

}  // namespace compute_node_sim
