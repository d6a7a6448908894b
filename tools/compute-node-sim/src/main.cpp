// orvex-compute-node-sim: a stand-in compute node that serves GPS fixes and
// vehicle telemetry to orvex-router-server (and any other client), from a
// scripted timeline or by driving along a route.

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "common/result.hpp"
#include "compute_node_sim/compute_node_server.hpp"
#include "compute_node_sim/listen_address.hpp"
#include "compute_node_sim/route_file.hpp"
#include "compute_node_sim/simulation.hpp"
#include "compute_node_sim/timeline.hpp"

namespace {

// 1 is for failures after the command line was accepted; 2 is for bad options or a bad listen
// address.
constexpr int kExitFailure = 1;
constexpr int kExitBadCommandLine = 2;

// Turns SIGINT and SIGTERM into a stop request. The signals are blocked in
// every thread and taken by a thread of its own with sigwait; SIGUSR1 from
// the destructor ends that thread.
class SignalWatcher {
 public:
  // The mask is set in the calling thread, and threads started after this inherit it; main builds
  // the watcher before it starts the server.
  explicit SignalWatcher(std::stop_source stop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The copied stop_source shares its stop state with main's, so request_stop here is seen by
    // the tokens that main hands on.
    thread_ = std::thread([signals, stop]() mutable {
      int signal_number = 0;
      // Any of the three signals ends the wait. SIGUSR1 from the destructor also requests a stop,
      // and by then main is returning.
      sigwait(&signals, &signal_number);
      stop.request_stop();
    });
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;
  ~SignalWatcher() {
    // SIGUSR1 is blocked, so it only wakes sigwait and never ends the process.
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }

 private:
  std::thread thread_;
};

// Values of the drive subcommand's options; through capture_default_str these defaults appear in
// the help text.
struct DriveOptions {
  std::string route_path;
  double speed_kmh = 50.0;
  double rate_hz = 1.0;
  std::optional<double> energy_wh;
  double battery_kwh = 75.0;
  double soc_percent = 80.0;
  double odometer_km = 0.0;
  double offset_m = 0.0;
  double offset_at_km = 0.0;
  double soc_drop_percent = 0.0;
  double soc_drop_at_s = 0.0;
};

common::Result<compute_node_sim::DrivePlan> drive_plan_from(const DriveOptions& options,
                                                            const compute_node_sim::RouteFile& route) {
  // The command-line energy wins over the route's property; either may be absent, but not both.
  const std::optional<double> energy_wh = options.energy_wh ? options.energy_wh : route.energy_wh;
  if (!energy_wh) {
    return common::Error("the route has no energy_wh or total_energy_wh property: give --energy-wh");
  }
  compute_node_sim::DrivePlan plan;
  plan.speed_kmh = options.speed_kmh;
  plan.energy_wh = *energy_wh;
  plan.battery_kwh = options.battery_kwh;
  plan.start_soc_percent = options.soc_percent;
  plan.start_odometer_km = options.odometer_km;
  plan.offset_m = options.offset_m;
  // Kilometres on the command line, metres in the plan: --offset-at-km 1.5 gives 1500.
  plan.offset_from_m = options.offset_at_km * 1000.0;
  plan.soc_drop_percent = options.soc_drop_percent;
  plan.soc_drop_at_s = options.soc_drop_at_s;
  return plan;
}

// Prints the error chain for a terminal and returns exit code 1.
int fail(const common::Error& error) {
  std::cerr << common::format_for_terminal(error) << std::flush;
  return kExitFailure;
}

CLI::App* add_drive_command(CLI::App& app, DriveOptions& options) {
  CLI::App* drive = app.add_subcommand("drive", "drive along a route (GeoJSON LineString) at a steady speed");
  drive->add_option("route", options.route_path, "GeoJSON FeatureCollection; its first LineString is driven")
      ->required();
  drive->add_option("--speed-kmh", options.speed_kmh, "driving speed")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  drive->add_option("--rate-hz", options.rate_hz, "updates per second")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 50.0));
  // energy_wh is optional, so leaving the option out lets drive_plan_from fall back to the route
  // file.
  drive->add_option("--energy-wh", options.energy_wh,
                    "energy of the whole route (default: the route's energy_wh or total_energy_wh property)");
  drive->add_option("--battery-kwh", options.battery_kwh, "usable battery capacity")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  drive->add_option("--soc", options.soc_percent, "state of charge at the start, percent")
      ->capture_default_str();
  drive->add_option("--odometer-km", options.odometer_km, "odometer at the start")->capture_default_str();
  drive->add_option("--offset-m", options.offset_m,
                    "report positions this far to the right of the route (left when negative) ...");
  drive->add_option("--offset-at-km", options.offset_at_km, "... from this distance along the route on")
      ->capture_default_str();
  drive->add_option("--soc-drop", options.soc_drop_percent,
                    "lower the state of charge by this many points ...");
  drive->add_option("--soc-drop-at-s", options.soc_drop_at_s, "... this many seconds after the start")
      ->capture_default_str();
  return drive;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "A stand-in compute node: serves navigation.GpsService/StreamGps and\n"
      "navigation.VehicleTelemetryService/StreamVehicleTelemetry from a scripted timeline or a drive\n"
      "along a route, and prints one line per update sent.\n"
      "Examples: orvex-compute-node-sim replay timeline.json\n"
      "          orvex-compute-node-sim drive trip.geojson --speed-kmh 80",
      "orvex-compute-node-sim"};
  // Exactly one of replay or drive must be given, so one of the branches below always runs.
  app.require_subcommand(1);
  std::string listen = "127.0.0.1:50051";
  bool allow_remote = false;
  app.add_option("--listen", listen, "address to serve on, HOST:PORT (port 0: any free port)")
      ->capture_default_str();
  app.add_flag("--allow-remote", allow_remote, "allow an address other than loopback");
  std::string timeline_path;
  CLI::App* replay =
      app.add_subcommand("replay", "send the updates of a scripted JSON timeline at their times");
  replay->add_option("timeline", timeline_path, "timeline file")->required();
  DriveOptions drive_options;
  CLI::App* drive = add_drive_command(app, drive_options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help text or the error. A help request has exit code 0 and keeps it, and
    // any real parse error becomes 2.
    const int status = app.exit(error);
    return error.get_exit_code() == 0 ? status : kExitBadCommandLine;
  }

  // The address is checked before any file is read, so a bad address fails at once with code 2.
  auto address = compute_node_sim::check_listen_address(listen, allow_remote);
  if (!address.ok()) {
    std::cerr << common::format_for_terminal(address.error()) << std::flush;
    return kExitBadCommandLine;
  }

  std::optional<std::vector<compute_node_sim::TimelineEvent>> timeline;
  std::optional<compute_node_sim::RouteLine> route;
  // On the replay path plan stays default-constructed and is never used.
  compute_node_sim::DrivePlan plan;
  if (replay->parsed()) {
    auto read = compute_node_sim::read_timeline(timeline_path);
    if (!read.ok()) return fail(read.error());
    timeline = std::move(read).value();
  } else if (drive->parsed()) {
    auto read = compute_node_sim::read_route_geojson(drive_options.route_path);
    if (!read.ok()) return fail(read.error());
    auto drive_plan = drive_plan_from(drive_options, *read);
    if (!drive_plan.ok()) return fail(drive_plan.error());
    plan = *drive_plan;
    // read->points is copied into from_points, which takes its vector by value; read has already
    // served the plan.
    auto line = compute_node_sim::RouteLine::from_points(read->points);
    if (!line.ok()) return fail(line.error().with_context("read route " + drive_options.route_path));
    route = std::move(line).value();
  }

  std::stop_source stop;
  // Destroyed in reverse order, node goes before signals, so the server shuts down before the
  // watcher thread is woken and joined.
  const SignalWatcher signals(stop);
  auto node = compute_node_sim::ComputeNodeServer::start(*address);
  if (!node.ok()) return fail(node.error());
  std::cout << "orvex-compute-node-sim listening on " << *address << " (port " << (*node)->port() << ")"
            << std::endl;
  // timeline is set only for replay; otherwise drive was parsed and route is set.
  if (timeline) {
    compute_node_sim::replay_timeline(**node, *timeline, stop.get_token(), std::cout);
  } else {
    // For example "route 12.3 km, 1800 Wh".
    std::cout << "route " << route->length_m() / 1000.0 << " km, " << plan.energy_wh << " Wh" << std::endl;
    compute_node_sim::drive_route(**node, *route, plan, drive_options.rate_hz, stop.get_token(), std::cout);
  }
  // Both loops return only on a stop request or a stop event, so this is a normal end.
  return EXIT_SUCCESS;
}
