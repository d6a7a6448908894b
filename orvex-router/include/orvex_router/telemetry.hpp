#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvex_router {

// The latest known vehicle data from the compute node. Every field is zero
// (false for the flags) until an update sets it; a latitude and longitude
// both 0 mean that no position fix has been received yet.
struct VehicleSnapshot {
  double latitude = 0.0;
  double longitude = 0.0;
  double speed_kmh = 0.0;
  double direction_degrees = 0.0;
  double altitude_meters = 0.0;
  std::int64_t gps_timestamp = 0;
  double soc_percent = 0.0;
  double pack_voltage_v = 0.0;
  double pack_current_a = 0.0;
  double vehicle_speed_kmh = 0.0;
  double instant_power_kw = 0.0;
  double range_km = 0.0;
  double odometer_km = 0.0;
  double odometer_fused_km = 0.0;
  double trip_energy_kwh = 0.0;
  std::int64_t received_at_unix_ms = 0;
  double ambient_outdoor_c = 0.0;
  bool is_charging = false;
  bool ignition_on = false;
  bool source_ok = false;

  friend bool operator==(const VehicleSnapshot&, const VehicleSnapshot&) = default;
};

// One GPS update as the feed applies it: the position only when the update
// carried one (the last position is kept otherwise).
struct GpsReading {
  struct Position {
    double latitude = 0.0;
    double longitude = 0.0;
  };
  std::optional<Position> position;
  double speed_kmh = 0.0;
  double direction_degrees = 0.0;
  double altitude_meters = 0.0;
  std::int64_t timestamp = 0;
};

// One vehicle-telemetry update as the feed applies it: every field is
// copied, absent ones as 0 or false.
struct VehicleReading {
  double soc_percent = 0.0;
  double pack_voltage_v = 0.0;
  double pack_current_a = 0.0;
  double vehicle_speed_kmh = 0.0;
  double instant_power_kw = 0.0;
  double range_km = 0.0;
  double odometer_km = 0.0;
  double odometer_fused_km = 0.0;
  double trip_energy_kwh = 0.0;
  std::int64_t received_at_unix_ms = 0;
  double ambient_outdoor_c = 0.0;
  bool is_charging = false;
  bool ignition_on = false;
  bool source_ok = false;
};

class TelemetryCell;

// A subscription to telemetry changes; dropping it unsubscribes (after
// which the callback is not called again, and a call in progress has
// returned).
class TelemetrySubscription {
 public:
  TelemetrySubscription() = default;
  TelemetrySubscription(std::shared_ptr<TelemetryCell> cell, std::uint64_t id)
      : cell_(std::move(cell)), id_(id) {}
  TelemetrySubscription(TelemetrySubscription&& other) noexcept;
  TelemetrySubscription& operator=(TelemetrySubscription&& other) noexcept;
  TelemetrySubscription(const TelemetrySubscription&) = delete;
  TelemetrySubscription& operator=(const TelemetrySubscription&) = delete;
  ~TelemetrySubscription();

 private:
  void reset() noexcept;
  std::shared_ptr<TelemetryCell> cell_;
  std::uint64_t id_ = 0;
};

// The reader side of the shared telemetry cell: cheap to copy, safe from
// any thread. Reading never waits for the network.
class TelemetryHandle {
 public:
  explicit TelemetryHandle(std::shared_ptr<TelemetryCell> cell) : cell_(std::move(cell)) {}

  // A copy of the current values, taken under the cell's read lock.
  VehicleSnapshot snapshot() const;
  // The snapshot with its version, read together.
  std::pair<VehicleSnapshot, std::uint64_t> versioned_snapshot() const;
  // Raised by every applied update (GPS or vehicle telemetry).
  std::uint64_t version() const;
  // Whether at least one vehicle-telemetry update (not a GPS update) has
  // been applied since the cell was made.
  bool vehicle_telemetry_received() const;
  // Calls `on_change` after every applied update, from the writer's thread,
  // after the write lock has been released. The callback must be short and
  // must not take the cell's locks through this handle in a way that
  // waits for the writer.
  TelemetrySubscription subscribe(std::function<void()> on_change) const;

 private:
  std::shared_ptr<TelemetryCell> cell_;
};

// The writer side, shared by the two feed tasks: each update is applied
// whole under the write lock, the version is raised while the lock is held,
// and subscribers are told after it is released.
class TelemetryWriter {
 public:
  explicit TelemetryWriter(std::shared_ptr<TelemetryCell> cell) : cell_(std::move(cell)) {}

  void apply_gps(const GpsReading& reading) const;
  void apply_vehicle(const VehicleReading& reading) const;

 private:
  std::shared_ptr<TelemetryCell> cell_;
};

// A new cell with an all-zero snapshot at version 0, and its two sides.
struct TelemetryChannel {
  TelemetryWriter writer;
  TelemetryHandle handle;
};
TelemetryChannel make_telemetry_channel();

}  // namespace orvex_router
