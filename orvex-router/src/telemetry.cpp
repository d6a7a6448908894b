/*
 * Shares one vehicle state between a writer and any number of readers and subscribers.
 * make_telemetry_channel gives a TelemetryWriter and a TelemetryHandle the same TelemetryCell.
 * Each write applies a GPS or vehicle reading under the exclusive lock, bumps the version, then
 * calls every subscriber after that lock is released. Readers take the shared lock and get copies.
 * A TelemetrySubscription holds the cell and its subscriber id, keeping the cell alive and
 * unsubscribing on reset or destruction.
 */
#include "orvex_router/telemetry.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace orvex_router {

// The shared state behind the telemetry handles and the writer.
class TelemetryCell {
 public:
  // Returns a copy, so the caller holds no lock once it has the value.
  VehicleSnapshot snapshot() const {
    std::shared_lock lock(values_mutex_);
    return snapshot_;
  }

  // Snapshot and version are read under one lock so they match; separate snapshot() and version()
  // calls could straddle a write.
  std::pair<VehicleSnapshot, std::uint64_t> versioned_snapshot() const {
    std::shared_lock lock(values_mutex_);
    return {snapshot_, version_};
  }

  std::uint64_t version() const {
    std::shared_lock lock(values_mutex_);
    return version_;
  }

  bool vehicle_telemetry_received() const {
    std::shared_lock lock(values_mutex_);
    return vehicle_received_;
  }

  // The version rises on every write, even if apply changes nothing.
  template <typename Apply>
  void write(Apply&& apply) {
    {
      std::unique_lock lock(values_mutex_);
      apply(snapshot_);
      ++version_;
    }
    // Runs after the values lock is released, so a subscriber may call snapshot() from its
    // callback without blocking on this writer.
    notify();
  }

  // Takes no lock itself; apply_vehicle calls it inside its write callback, while the values lock
  // is held exclusively.
  void mark_vehicle_received() { vehicle_received_ = true; }

  std::uint64_t subscribe(std::function<void()> on_change) {
    std::lock_guard lock(subscribers_mutex_);
    // Ids start at 1 and only increase, so 0 never names a subscriber and is free to mark a
    // moved-from subscription.
    const std::uint64_t id = ++last_subscriber_id_;
    subscribers_.emplace(id, std::move(on_change));
    return id;
  }

  void unsubscribe(std::uint64_t id) {
    std::lock_guard lock(subscribers_mutex_);
    // Erasing an id that is not present does nothing.
    subscribers_.erase(id);
  }

 private:
  // Subscribers are called under their own lock (never the values' lock),
  // so unsubscribing waits for a call in progress to return.
  void notify() {
    std::lock_guard lock(subscribers_mutex_);
    // Callbacks run in id order while subscribers_mutex_ is held, so a callback must not subscribe
    // or unsubscribe on this cell.
    for (const auto& [id, on_change] : subscribers_) {
      on_change();
    }
  }

  mutable std::shared_mutex values_mutex_;
  VehicleSnapshot snapshot_;
  std::uint64_t version_ = 0;
  bool vehicle_received_ = false;

  std::mutex subscribers_mutex_;
  std::map<std::uint64_t, std::function<void()>> subscribers_;
  std::uint64_t last_subscriber_id_ = 0;
};

// The moved-from subscription is left with an empty cell and id 0, so its destructor does nothing.
TelemetrySubscription::TelemetrySubscription(TelemetrySubscription&& other) noexcept
    : cell_(std::move(other.cell_)), id_(std::exchange(other.id_, 0)) {}

TelemetrySubscription& TelemetrySubscription::operator=(TelemetrySubscription&& other) noexcept {
  if (this != &other) {
    // The subscription held so far is released before this one takes over the other's.
    reset();
    cell_ = std::move(other.cell_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

TelemetrySubscription::~TelemetrySubscription() { reset(); }

// Unsubscribes only while a cell is held, so calling it twice is harmless.
void TelemetrySubscription::reset() noexcept {
  if (cell_) {
    cell_->unsubscribe(id_);
    cell_.reset();
  }
}

VehicleSnapshot TelemetryHandle::snapshot() const { return cell_->snapshot(); }

std::pair<VehicleSnapshot, std::uint64_t> TelemetryHandle::versioned_snapshot() const {
  return cell_->versioned_snapshot();
}

std::uint64_t TelemetryHandle::version() const { return cell_->version(); }

bool TelemetryHandle::vehicle_telemetry_received() const { return cell_->vehicle_telemetry_received(); }

TelemetrySubscription TelemetryHandle::subscribe(std::function<void()> on_change) const {
  return TelemetrySubscription(cell_, cell_->subscribe(std::move(on_change)));
}

void TelemetryWriter::apply_gps(const GpsReading& reading) const {
  cell_->write([&](VehicleSnapshot& snapshot) {
    // A reading without a position keeps the previous coordinates but still overwrites speed,
    // direction, altitude and timestamp.
    if (reading.position) {
      snapshot.latitude = reading.position->latitude;
      snapshot.longitude = reading.position->longitude;
    }
    snapshot.speed_kmh = reading.speed_kmh;
    snapshot.direction_degrees = reading.direction_degrees;
    snapshot.altitude_meters = reading.altitude_meters;
    snapshot.gps_timestamp = reading.timestamp;
  });
}

void TelemetryWriter::apply_vehicle(const VehicleReading& reading) const {
  cell_->write([&](VehicleSnapshot& snapshot) {
    snapshot.soc_percent = reading.soc_percent;
    snapshot.pack_voltage_v = reading.pack_voltage_v;
    snapshot.pack_current_a = reading.pack_current_a;
    snapshot.vehicle_speed_kmh = reading.vehicle_speed_kmh;
    snapshot.instant_power_kw = reading.instant_power_kw;
    snapshot.range_km = reading.range_km;
    snapshot.odometer_km = reading.odometer_km;
    snapshot.odometer_fused_km = reading.odometer_fused_km;
    snapshot.trip_energy_kwh = reading.trip_energy_kwh;
    snapshot.received_at_unix_ms = reading.received_at_unix_ms;
    snapshot.ambient_outdoor_c = reading.ambient_outdoor_c;
    snapshot.is_charging = reading.is_charging;
    snapshot.ignition_on = reading.ignition_on;
    snapshot.source_ok = reading.source_ok;
    // Set in the same write as the readings, so a reader never sees the flag without the values it
    // marks.
    cell_->mark_vehicle_received();
  });
}

TelemetryChannel make_telemetry_channel() {
  auto cell = std::make_shared<TelemetryCell>();
  return TelemetryChannel{TelemetryWriter(cell), TelemetryHandle(cell)};
}

}  // namespace orvex_router
