/*
 * Tests how find_pin_charger picks the charger a trip pin refers to. A matching station id wins
 * whatever the distance or power. Without one, the nearest record within 250 m that has usable
 * power and a fitting plug is taken, and the earlier record wins a tie. Every charger lies due
 * north of the pin, so its distance is just its offset.
 */
#include "orvex_router/charge_pin.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvex_router {
namespace {

using routing_store::ChargerRecord;
using routing_store::ConnectorOffer;
using Plugs = std::vector<std::string>;

// Degrees of latitude per metre (6371000 m Earth radius).
constexpr double kLatPerMetre = 1.0 / 111194.92664455873;

// Places a record north_m metres north of the pin at 47° N 9° E with one offer of the given plug,
// count 1 and kw; for example, north_m 250.01 lies just outside the radius.
ChargerRecord charger(std::int64_t id, double north_m, float kw, const char* plug = "ccs") {
  ChargerRecord record;
  record.id = id;
  record.lat = 47.0 + north_m * kLatPerMetre;
  record.lon = 9.0;
  record.connector_offers = {ConnectorOffer{plug, 1, kw}};
  return record;
}

TripWaypoint pin(std::int64_t station_id) { return TripWaypoint{47.0, 9.0, "pin", 1, station_id}; }

TEST(ChargePinTest, FindsTheChargerAPinAsksFor) {
  struct Case {
    const char* name;
    std::vector<ChargerRecord> chargers;
    std::int64_t station_id;
    Plugs plugs;
    std::optional<std::size_t> expected;  // position of the record found
  };
  const Case cases[] = {
      {"by id, far away and after a near one",
       {charger(7, 240.0, 50.0F), charger(9, 40'000.0, 22.0F)},
       9,
       {},
       1},
      {"by id: the first record of that id", {charger(9, 100.0, 50.0F), charger(9, 10.0, 50.0F)}, 9, {}, 0},
      {"by id even without usable power", {charger(9, 40'000.0, 0.0F)}, 9, {}, 0},
      {"id miss: the nearest within 250 m", {charger(1, 200.0, 50.0F), charger(2, 120.0, 50.0F)}, 42, {}, 1},
      {"no id: the nearest within 250 m", {charger(1, 200.0, 50.0F), charger(2, 120.0, 50.0F)}, 0, {}, 1},
      {"just inside 250 m", {charger(3, 249.99, 50.0F)}, 0, {}, 0},
      {"just beyond 250 m", {charger(3, 250.01, 50.0F)}, 0, {}, std::nullopt},
      {"equal distance: the earlier record", {charger(4, 80.0, 50.0F), charger(5, 80.0, 50.0F)}, 0, {}, 0},
      {"nearest without power is passed over", {charger(1, 10.0, 0.0F), charger(2, 200.0, 11.0F)}, 0, {}, 1},
      {"nearest without a fitting plug is passed over",
       {charger(1, 10.0, 50.0F, "chademo"), charger(2, 200.0, 11.0F, "ccs")},
       0,
       {"ccs"},
       1},
      {"nothing usable near", {charger(1, 10.0, 50.0F, "chademo")}, 0, {"ccs"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The last argument is the vehicle power limit, and std::nullopt sets none.
    const ChargerRecord* found = find_pin_charger(c.chargers, pin(c.station_id), c.plugs, std::nullopt);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      // Compared by address because the result points into the given vector, which tells apart
      // records that share an id, as in the second case.
      EXPECT_EQ(found, &c.chargers[*c.expected]) << c.name;
    }
  }
}

TEST(ChargePinTest, StationIdZeroNamesNoStation) {
  // A record whose id is 0 lies far away; the pin sits on another charger.
  const std::vector<ChargerRecord> chargers{charger(0, 30'000.0, 150.0F), charger(5, 0.0, 50.0F)};
  const ChargerRecord* found = find_pin_charger(chargers, pin(0), {}, std::nullopt);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, 5);
  // The same far record alone is not chosen either: with no usable id, only the 250 m radius
  // applies.
  EXPECT_EQ(
      find_pin_charger(std::vector<ChargerRecord>{charger(0, 30'000.0, 150.0F)}, pin(0), {}, std::nullopt),
      nullptr);
}

TEST(ChargePinTest, NearestChargerNeedsUsablePowerUnderTheVehicleLimit) {
  // A vehicle limit of 0.04 kW leaves no usable power at any charger.
  const std::vector<ChargerRecord> chargers{charger(1, 20.0, 150.0F)};
  EXPECT_EQ(find_pin_charger(chargers, pin(0), {}, 0.04), nullptr);
  // The same charger 20 m away is found under an 11 kW limit, so in the line above the limit alone
  // rules it out.
  EXPECT_NE(find_pin_charger(chargers, pin(0), {}, 11.0), nullptr);
}

}  // namespace
}  // namespace orvex_router
