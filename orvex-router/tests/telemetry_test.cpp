/*
 * Tests the telemetry cell made by make_telemetry_channel. A writer applies vehicle or GPS
 * readings, and handles read snapshots, a version number and whether vehicle data has arrived.
 * Each vehicle update replaces every vehicle field and each GPS update replaces its own fields,
 * leaving the other group alone. Every update raises the version by one and then calls each live
 * subscription. Copies of a handle or writer work on the same cell, while a second channel is a
 * separate cell. The last test runs two writers and three readers at once to check that snapshots
 * are never torn and never go backwards.
 */
#include "orvex_router/telemetry.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orvex_router {
namespace {

// A vehicle reading whose fields all differ, so that a field copied into
// the wrong place shows.
VehicleReading distinct_vehicle_reading() {
  VehicleReading reading;
  reading.soc_percent = 61.5;
  reading.pack_voltage_v = 402.25;
  reading.pack_current_a = -31.75;
  reading.vehicle_speed_kmh = 88.5;
  reading.instant_power_kw = 12.125;
  reading.range_km = 215.0;
  reading.odometer_km = 40123.5;
  reading.odometer_fused_km = 40123.625;
  reading.trip_energy_kwh = 7.375;
  reading.received_at_unix_ms = 1'767'225'600'123;
  reading.ambient_outdoor_c = -4.5;
  reading.is_charging = true;
  reading.ignition_on = true;
  reading.source_ok = true;
  return reading;
}

// The non-position fields always get the same values, so a second gps_at call changes only
// latitude and longitude.
GpsReading gps_at(double latitude, double longitude) {
  GpsReading reading;
  reading.position = GpsReading::Position{latitude, longitude};
  reading.speed_kmh = 42.5;
  reading.direction_degrees = 271.25;
  reading.altitude_meters = 455.75;
  reading.timestamp = 1'767'225'600'456;
  return reading;
}

TEST(TelemetryCellTest, StartsAllZeroAtVersionZero) {
  const TelemetryChannel channel = make_telemetry_channel();
  // A fresh channel compares equal to a default snapshot before any writer call.
  EXPECT_EQ(channel.handle.snapshot(), VehicleSnapshot{});
  const auto [snapshot, version] = channel.handle.versioned_snapshot();
  EXPECT_EQ(snapshot, VehicleSnapshot{});
  EXPECT_EQ(version, 0U);
  // The version stays 0, and no vehicle telemetry is flagged, until the first update.
  EXPECT_EQ(channel.handle.version(), 0U);
  EXPECT_FALSE(channel.handle.vehicle_telemetry_received());
  // Every field, including the flags, is zero or false.
  const VehicleSnapshot zero = channel.handle.snapshot();
  EXPECT_EQ(zero.latitude, 0.0);
  EXPECT_EQ(zero.gps_timestamp, 0);
  EXPECT_EQ(zero.soc_percent, 0.0);
  EXPECT_FALSE(zero.is_charging);
  EXPECT_FALSE(zero.ignition_on);
  EXPECT_FALSE(zero.source_ok);
}

TEST(TelemetryCellTest, VehicleUpdateCopiesEveryFieldToItsPlace) {
  const TelemetryChannel channel = make_telemetry_channel();
  channel.writer.apply_vehicle(distinct_vehicle_reading());
  // Field names match one to one: each VehicleReading field lands in the snapshot field of the
  // same name, and the GPS fields stay at zero.
  VehicleSnapshot expected;
  expected.soc_percent = 61.5;
  expected.pack_voltage_v = 402.25;
  expected.pack_current_a = -31.75;
  expected.vehicle_speed_kmh = 88.5;
  expected.instant_power_kw = 12.125;
  expected.range_km = 215.0;
  expected.odometer_km = 40123.5;
  expected.odometer_fused_km = 40123.625;
  expected.trip_energy_kwh = 7.375;
  expected.received_at_unix_ms = 1'767'225'600'123;
  expected.ambient_outdoor_c = -4.5;
  expected.is_charging = true;
  expected.ignition_on = true;
  expected.source_ok = true;
  EXPECT_EQ(channel.handle.snapshot(), expected);
}

TEST(TelemetryCellTest, GpsUpdateCopiesItsFieldsToTheirPlaces) {
  const TelemetryChannel channel = make_telemetry_channel();
  // position becomes latitude and longitude, and timestamp becomes gps_timestamp. The other GPS
  // fields keep their names.
  channel.writer.apply_gps(gps_at(47.141, 9.5215));
  VehicleSnapshot expected;
  expected.latitude = 47.141;
  expected.longitude = 9.5215;
  expected.speed_kmh = 42.5;
  expected.direction_degrees = 271.25;
  expected.altitude_meters = 455.75;
  expected.gps_timestamp = 1'767'225'600'456;
  EXPECT_EQ(channel.handle.snapshot(), expected);
}

TEST(TelemetryCellTest, GpsUpdateWithoutPositionKeepsTheLastPosition) {
  const TelemetryChannel channel = make_telemetry_channel();
  channel.writer.apply_gps(gps_at(47.141, 9.5215));
  // position is left empty, so this reading has no fix.
  GpsReading no_fix;
  no_fix.speed_kmh = 12.0;
  no_fix.direction_degrees = 90.0;
  no_fix.altitude_meters = 0.0;
  no_fix.timestamp = 1'767'225'601'000;
  channel.writer.apply_gps(no_fix);

  const VehicleSnapshot snapshot = channel.handle.snapshot();
  // Without a fix the stored position is kept, while every other GPS field is taken from the new
  // reading.
  EXPECT_EQ(snapshot.latitude, 47.141);
  EXPECT_EQ(snapshot.longitude, 9.5215);
  EXPECT_EQ(snapshot.speed_kmh, 12.0);
  EXPECT_EQ(snapshot.direction_degrees, 90.0);
  EXPECT_EQ(snapshot.altitude_meters, 0.0);  // absent in the update: zero, not the old value
  EXPECT_EQ(snapshot.gps_timestamp, 1'767'225'601'000);
}

TEST(TelemetryCellTest, EachUpdateReplacesItsOwnFieldsWholeAndLeavesTheOthers) {
  const TelemetryChannel channel = make_telemetry_channel();
  channel.writer.apply_gps(gps_at(47.141, 9.5215));
  channel.writer.apply_vehicle(distinct_vehicle_reading());
  const VehicleSnapshot after_both = channel.handle.snapshot();

  // A vehicle update with only the state of charge: every other vehicle
  // field becomes zero or false, the GPS fields stay.
  VehicleReading soc_only;
  soc_only.soc_percent = 55.0;
  channel.writer.apply_vehicle(soc_only);
  // Starting from after_both keeps the GPS fields, which the vehicle update must not touch.
  VehicleSnapshot expected = after_both;
  expected.soc_percent = 55.0;
  expected.pack_voltage_v = 0.0;
  expected.pack_current_a = 0.0;
  expected.vehicle_speed_kmh = 0.0;
  expected.instant_power_kw = 0.0;
  expected.range_km = 0.0;
  expected.odometer_km = 0.0;
  expected.odometer_fused_km = 0.0;
  expected.trip_energy_kwh = 0.0;
  expected.received_at_unix_ms = 0;
  expected.ambient_outdoor_c = 0.0;
  expected.is_charging = false;
  expected.ignition_on = false;
  expected.source_ok = false;
  EXPECT_EQ(channel.handle.snapshot(), expected);

  // A GPS update leaves every vehicle field as it is.
  channel.writer.apply_gps(gps_at(46.5, 8.25));
  // gps_at fills the same speed, direction, altitude and timestamp as the first GPS update, so
  // only the position differs.
  expected.latitude = 46.5;
  expected.longitude = 8.25;
  EXPECT_EQ(channel.handle.snapshot(), expected);
}

TEST(TelemetryCellTest, VehicleTelemetryReceivedOnlyAfterAVehicleUpdate) {
  const TelemetryChannel channel = make_telemetry_channel();
  channel.writer.apply_gps(gps_at(47.141, 9.5215));
  // Even a GPS update of all zeros does not set the flag.
  channel.writer.apply_gps(GpsReading{});
  EXPECT_FALSE(channel.handle.vehicle_telemetry_received());
  // Even an update of all zeros counts as received.
  channel.writer.apply_vehicle(VehicleReading{});
  EXPECT_TRUE(channel.handle.vehicle_telemetry_received());
  channel.writer.apply_gps(gps_at(47.0, 9.0));
  EXPECT_TRUE(channel.handle.vehicle_telemetry_received());
}

TEST(TelemetryCellTest, CopiesOfAHandleReadTheSameCell) {
  const TelemetryChannel channel = make_telemetry_channel();
  // The copy is taken before the write and still sees it, so copies share one cell rather than a
  // snapshot of it.
  const TelemetryHandle copy = channel.handle;
  const TelemetryChannel other = make_telemetry_channel();
  channel.writer.apply_vehicle(distinct_vehicle_reading());
  EXPECT_EQ(copy.snapshot().soc_percent, 61.5);
  // One update so far, so the version is 1.
  EXPECT_EQ(copy.version(), 1U);
  EXPECT_TRUE(copy.vehicle_telemetry_received());
  // A second cell is independent.
  EXPECT_EQ(other.handle.snapshot(), VehicleSnapshot{});
  EXPECT_EQ(other.handle.version(), 0U);
}

TEST(TelemetryCellTest, EveryUpdateRaisesTheVersionAndWakesSubscribersAfterTheWrite) {
  const TelemetryChannel channel = make_telemetry_channel();
  // What each callback read when it ran.
  struct Seen {
    std::uint64_t version;
    double soc_percent;
    double speed_kmh;
  };
  std::vector<Seen> first;
  std::vector<Seen> second;
  const TelemetryHandle handle = channel.handle;
  // Each callback reads the cell: the write lock must be released by then,
  // and the values of the update that woke it must be visible.
  const TelemetrySubscription a = handle.subscribe([&] {
    const auto [snapshot, version] = handle.versioned_snapshot();
    first.push_back({version, snapshot.soc_percent, snapshot.speed_kmh});
  });
  const TelemetrySubscription b = handle.subscribe([&] {
    const auto [snapshot, version] = handle.versioned_snapshot();
    second.push_back({version, snapshot.soc_percent, snapshot.speed_kmh});
  });

  // Three updates in this order: vehicle (soc 70, version 1), GPS (speed 30, version 2), vehicle
  // (soc 69.5, version 3). The vectors are read right after the last apply, so the test relies on
  // every callback having run by then.
  VehicleReading vehicle;
  vehicle.soc_percent = 70.0;
  channel.writer.apply_vehicle(vehicle);
  GpsReading gps;
  gps.speed_kmh = 30.0;
  channel.writer.apply_gps(gps);
  vehicle.soc_percent = 69.5;
  channel.writer.apply_vehicle(vehicle);

  EXPECT_EQ(channel.handle.version(), 3U);
  for (const std::vector<Seen>* seen : {&first, &second}) {
    // Both subscriptions see all three updates, each with the version and values of the update
    // that woke it.
    ASSERT_EQ(seen->size(), 3U);
    EXPECT_EQ((*seen)[0].version, 1U);
    EXPECT_EQ((*seen)[0].soc_percent, 70.0);
    EXPECT_EQ((*seen)[1].version, 2U);
    EXPECT_EQ((*seen)[1].speed_kmh, 30.0);
    EXPECT_EQ((*seen)[2].version, 3U);
    EXPECT_EQ((*seen)[2].soc_percent, 69.5);
  }
}

TEST(TelemetryCellTest, DroppedSubscriptionIsNotCalledAgainAndAMovedOneStaysActive) {
  const TelemetryChannel channel = make_telemetry_channel();
  int dropped_calls = 0;
  int moved_calls = 0;
  // Kept in an optional so that reset() can end it between updates.
  std::optional<TelemetrySubscription> dropped =
      channel.handle.subscribe([&dropped_calls] { ++dropped_calls; });
  TelemetrySubscription original = channel.handle.subscribe([&moved_calls] { ++moved_calls; });
  // Move construction leaves original empty. Moving that empty object again and destroying the
  // result below must not end the subscription now held by moved.
  TelemetrySubscription moved = std::move(original);
  {
    TelemetrySubscription moved_from_goes_away = std::move(original);  // NOLINT(bugprone-use-after-move)
  }

  // The first update reaches both callbacks: dropped 1, moved 1. After the reset, the next two
  // updates reach only moved, which ends at 3.
  channel.writer.apply_gps(GpsReading{});
  dropped.reset();
  channel.writer.apply_gps(GpsReading{});
  channel.writer.apply_vehicle(VehicleReading{});

  EXPECT_EQ(dropped_calls, 1);
  EXPECT_EQ(moved_calls, 3);

  // Move-assigning over an active subscription ends the one it replaced.
  int replaced_calls = 0;
  // Move assignment ends the subscription that moved held, so the next update counts only in
  // replaced_calls.
  moved = channel.handle.subscribe([&replaced_calls] { ++replaced_calls; });
  channel.writer.apply_gps(GpsReading{});
  EXPECT_EQ(moved_calls, 3);
  EXPECT_EQ(replaced_calls, 1);
}

// Two writers (as the two feed tasks) and readers on other threads: every
// snapshot a reader takes holds whole updates, and a reader never sees the
// values or the version go back.
TEST(TelemetryCellTest, ConcurrentReadersSeeWholeUpdatesInOrder) {
  // Each writer makes 2000 updates, so the cell ends at version 4000 with 4000 notifications.
  constexpr int kUpdates = 2000;
  const TelemetryChannel channel = make_telemetry_channel();
  // The callback may run on either writer thread while the other writes too, so the count is
  // atomic.
  std::atomic<int> notifications{0};
  const TelemetrySubscription counting = channel.handle.subscribe([&notifications] { ++notifications; });

  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::atomic<int> backwards{0};
  // Each reader takes its own copy of the handle and compares every snapshot with the one it took
  // before.
  auto read_until_done = [&](const TelemetryHandle handle) {
    std::uint64_t last_version = 0;
    double last_soc = 0.0;
    double last_speed = 0.0;
    while (writing.load()) {
      // Vehicle update i sets soc i, voltage 2i, range 3i and fused odometer 4i, with source_ok
      // true; for i = 5 that is 5, 10, 15, 20. The all-zero start also passes, since source_ok is
      // false there and soc is not above 0. Only a snapshot mixing fields from two vehicle updates
      // fails the test.
      const auto [s, version] = handle.versioned_snapshot();
      // Vehicle update i sets all its fields from i; GPS update i likewise.
      const bool vehicle_whole =
          s.pack_voltage_v == s.soc_percent * 2.0 && s.range_km == s.soc_percent * 3.0 &&
          s.odometer_fused_km == s.soc_percent * 4.0 && s.source_ok == (s.soc_percent > 0.0);
      // GPS update i puts i in latitude, speed and timestamp and -i in longitude. Zeros pass as
      // well, since 0.0 equals -0.0.
      const bool gps_whole = s.latitude == s.speed_kmh && s.longitude == -s.speed_kmh &&
                             s.gps_timestamp == static_cast<std::int64_t>(s.speed_kmh);
      if (!vehicle_whole || !gps_whole) {
        ++torn;
      }
      // Both writers count upward, so within one reader the version, soc and speed may stay the
      // same but must not fall.
      if (version < last_version || s.soc_percent < last_soc || s.speed_kmh < last_speed) {
        ++backwards;
      }
      last_version = version;
      last_soc = s.soc_percent;
      last_speed = s.speed_kmh;
    }
  };

  std::vector<std::jthread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back(read_until_done, channel.handle);
  }
  {
    // The lambda holds its own copy of the writer. Both copies write the same cell, as the final
    // version of 4000 shows.
    std::jthread vehicle_writer([writer = channel.writer] {
      for (int i = 1; i <= kUpdates; ++i) {
        VehicleReading reading;
        reading.soc_percent = i;
        reading.pack_voltage_v = 2.0 * i;
        reading.range_km = 3.0 * i;
        reading.odometer_fused_km = 4.0 * i;
        reading.source_ok = true;
        writer.apply_vehicle(reading);
      }
    });
    std::jthread gps_writer([writer = channel.writer] {
      for (int i = 1; i <= kUpdates; ++i) {
        GpsReading reading;
        reading.position = GpsReading::Position{static_cast<double>(i), -static_cast<double>(i)};
        reading.speed_kmh = i;
        reading.timestamp = i;
        writer.apply_gps(reading);
      }
    });
  }
  // Both writer jthreads were destroyed at the end of the block above, which joins them, so all
  // 4000 updates are done before writing is cleared. readers.clear() then joins the readers.
  writing = false;
  readers.clear();

  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
  EXPECT_EQ(channel.handle.version(), 2U * kUpdates);
  EXPECT_EQ(notifications.load(), 2 * kUpdates);
  const VehicleSnapshot last = channel.handle.snapshot();
  // GPS updates leave vehicle fields alone, so both values come from the last update of their own
  // writer, 2000.
  EXPECT_EQ(last.soc_percent, kUpdates);
  EXPECT_EQ(last.speed_kmh, kUpdates);
}

}  // namespace
}  // namespace orvex_router
