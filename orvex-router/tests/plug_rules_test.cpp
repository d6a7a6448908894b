/*
 * Tests the rules that decide which chargers suit a vehicle's plugs and what power and label to
 * show for them. Plug names are trimmed of Unicode white space and lower-cased in ASCII only
 * before comparing, and Type 2 socket and cable stand in for each other. When a charger has
 * connector offers, they decide compatibility and power over its comma-separated plug list.
 * Without offers, the power comes from the listed station and Type 2 maxima, with an empty label.
 * Station names and plug display names follow fixed fallback rules.
 */
#include "orvex_router/plug_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "orvex_router/unicode_space.hpp"

namespace orvex_router {

// Lets gtest print a ChargerPower as power and label in failure messages.
void PrintTo(const ChargerPower& power, std::ostream* out) {
  *out << "{" << power.effective_kw << " kW, \"" << power.display << "\"}";
}

namespace {

using routing_store::ChargerRecord;
using routing_store::ConnectorOffer;
using Plugs = std::vector<std::string>;

// ASCII control white space and multi-byte space characters are both removed, but only at the
// ends. Text made only of white space trims to empty, and other multi-byte characters pass through
// unchanged.
TEST(UnicodeSpaceTest, TrimsWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"ccs", "ccs"},
      {"\t ccs \r\n", "ccs"},
      {"\v\fccs", "ccs"},
      {"\xC2\xA0"
       "ccs"
       "\xC2\x85",
       "ccs"},  // no-break space, next line
      {"\xE3\x80\x80"
       "ccs"
       "\xE2\x80\xAF",
       "ccs"},  // ideographic, narrow no-break space
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A"
       "a",
       "a"},                                           // ogham, en quad, hair space
      {"a\xE2\x80\xA8\xE2\x80\xA9\xE2\x81\x9F", "a"},  // line, paragraph, math space
      {"type 2", "type 2"},                            // inside: kept
      {"\xE2\x80\x8B"
       "ccs",
       "\xE2\x80\x8B"
       "ccs"},  // zero-width space is not white space
      {"\xC3\xA9", "\xC3\xA9"},
      {" \t\xC2\xA0 ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_unicode_space(c.text), c.trimmed) << c.text;
  }
}

// Trimming includes the trailing no-break space. Lower-casing touches only A–Z, so the underscore
// and non-ASCII bytes stay as they are.
TEST(PlugRulesTest, NormalizeTrimsAndLowersAsciiOnly) {
  EXPECT_EQ(normalize_plug(" Type2_Cable\xC2\xA0"), "type2_cable");
  EXPECT_EQ(normalize_plug("CHAdeMO"), "chademo");
  EXPECT_EQ(normalize_plug("\xC3\x89V"), "\xC3\x89v");  // É stays upper-case
}

// Both sides are normalized first, so case and surrounding white space do not matter, but inner
// blanks do. An empty vehicle list accepts any plug, and type2 and type2_cable match in either
// direction.
TEST(PlugRulesTest, OfferMatchesVehicle) {
  struct Case {
    std::string_view plug;
    Plugs vehicle;
    bool matches;
  };
  const Case cases[] = {
      {"anything", {}, true},  // an empty list takes every plug
      {"ccs", {"ccs"}, true},
      {"CCS ", {"\tccs\xE3\x80\x80"}, true},
      {"type2_cable", {"Type2"}, true},  // socket and cable stand for each other
      {"type2", {"TYPE2_CABLE"}, true},
      {"type2_cable", {"type2_cable"}, true},
      {"type2", {"chademo", "type2"}, true},
      {"ccs", {"type2"}, false},
      {"type1", {"type2"}, false},
      {"type2_cable", {"type1", "ccs"}, false},
      {"type 2", {"type2"}, false},
      {"type2", {"type2 cable"}, false},
      {"\xC3\x89V", {"\xC3\xA9v"}, false},  // only ASCII letters are lower-cased
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offer_matches_vehicle(c.plug, c.vehicle), c.matches) << c.plug;
  }
}

// Builds a charger with only connector offers, each given as plug, count and power in kW.
ChargerRecord with_offers(std::vector<ConnectorOffer> offers) {
  ChargerRecord charger;
  charger.id = 1;
  charger.connector_offers = std::move(offers);
  return charger;
}

// Builds a charger with only the free-text plug list, which is read when there are no offers.
ChargerRecord with_plug_list(std::optional<std::string> plug_types) {
  ChargerRecord charger;
  charger.id = 1;
  charger.plug_types = std::move(plug_types);
  return charger;
}

// The charger below has a type2 offer and a ccs list, and a ccs car is refused, so offers decide
// over the list. The list is split on commas only, pieces are trimmed and empty ones skipped. A
// missing or empty list is incompatible, unlike an empty vehicle list.
TEST(PlugRulesTest, ChargerHasCompatiblePlug) {
  ChargerRecord offers_over_list = with_offers({{"type2", 1, 22.0F}});
  offers_over_list.plug_types = "ccs";
  struct Case {
    const char* what;
    ChargerRecord charger;
    Plugs vehicle;
    bool compatible;
  };
  const Case cases[] = {
      {"an offer matches", with_offers({{"chademo", 1, 50.0F}, {"ccs", 2, 150.0F}}), {"CCS"}, true},
      {"the cable offer for a socket car", with_offers({{"type2_cable", 1, 22.0F}}), {"type2"}, true},
      {"no offer matches", with_offers({{"chademo", 1, 50.0F}}), {"ccs"}, false},
      {"offers decide over the plug list", offers_over_list, {"ccs"}, false},
      {"neither offers nor list", with_plug_list(std::nullopt), {"ccs"}, false},
      {"list piece matches", with_plug_list("CCS, Type2"), {"type2"}, true},
      {"list piece pairs with the cable", with_plug_list("chademo,type2_cable"), {"Type2"}, true},
      {"list pieces are trimmed", with_plug_list(" ,\tccs\xC2\xA0,"), {"ccs"}, true},
      {"list without a match", with_plug_list("chademo, type1"), {"ccs"}, false},
      {"list of empty pieces", with_plug_list(" , ,,"), {"ccs"}, false},
      {"empty list", with_plug_list(""), {"ccs"}, false},
      {"list piece is not split at blanks", with_plug_list("ccs type2"), {"ccs"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charger_has_compatible_plug(c.charger, c.vehicle), c.compatible) << c.what;
  }
}

// Builds a charger without offers, carrying station power, Type 2 socket and cable maxima, and the
// plug list.
ChargerRecord listed_powers(std::optional<float> power, std::optional<float> type2,
                            std::optional<float> cable, std::optional<std::string> plug_types) {
  ChargerRecord charger = with_plug_list(std::move(plug_types));
  charger.power_kw = power;
  charger.type2_max_kw = type2;
  charger.type2_cable_max_kw = cable;
  return charger;
}

// Power is the highest among matching offers, capped by the vehicle maximum. The label lists the
// matching offers in order, joined by " · ", with powers rounded to whole kW (3.7 → 4, 49.6 → 50)
// and "× n" only for counts above 1. Offers at 0 or 0.049 kW, or a 0.04 kW cap, give no result.
// Without offers the label is empty: a socket car gets the 22 kW cable power, and a CCS car
// ignores both Type 2 values.
TEST(PlugRulesTest, EffectivePowerAndDisplay) {
  const ChargerRecord hub = with_offers({{"ccs", 4, 150.0F}, {"type2", 1, 22.0F}});
  struct Case {
    const char* what;
    ChargerRecord charger;
    Plugs vehicle;
    std::optional<double> vehicle_max_kw;
    std::optional<ChargerPower> expected;
  };
  const Case cases[] = {
      {"cable offer for a Type2 car",
       with_offers({{"type2_cable", 1, 22.0F}}),
       {"Type2"},
       std::nullopt,
       ChargerPower{22.0, "Typ 2 Stecker 22 kW"}},
      {"vehicle maximum below the offer", hub, {"ccs"}, 100.0, ChargerPower{100.0, "CCS 150 kW × 4"}},
      {"every offer for any plug",
       hub,
       {},
       std::nullopt,
       ChargerPower{150.0, "CCS 150 kW × 4 · Typ 2 Dose 22 kW"}},
      {"every offer, limited", hub, {}, 100.0, ChargerPower{100.0, "CCS 150 kW × 4 · Typ 2 Dose 22 kW"}},
      {"vehicle maximum above the offer", hub, {"type2"}, 50.0, ChargerPower{22.0, "Typ 2 Dose 22 kW"}},
      {"best matching offer, not the first",
       with_offers({{"type2", 2, 11.0F}, {"ccs", 1, 300.0F}, {"type2_cable", 3, 22.0F}}),
       {"type2"},
       std::nullopt,
       ChargerPower{22.0, "Typ 2 Dose 11 kW × 2 · Typ 2 Stecker 22 kW × 3"}},
      {"no matching offer", hub, {"chademo"}, std::nullopt, std::nullopt},
      {"matching offers without power",
       with_offers({{"ccs", 2, 0.0F}, {"type2", 1, 50.0F}}),
       {"ccs"},
       std::nullopt,
       std::nullopt},
      {"all offers without power", with_offers({{"ccs", 2, 0.0F}}), {}, std::nullopt, std::nullopt},
      {"power just below the minimum", with_offers({{"ccs", 1, 0.049F}}), {}, std::nullopt, std::nullopt},
      {"vehicle maximum below the minimum", hub, {}, 0.04, std::nullopt},
      {"counts and rounding",
       with_offers({{"schuko", 0, 3.7F}, {"type1", 2, 7.4F}, {"chademo", 1, 49.6F}}),
       {},
       std::nullopt,
       ChargerPower{49.6F, "Schuko 4 kW · Typ 1 7 kW × 2 · CHAdeMO 50 kW"}},
      {"display names compare exactly",
       with_offers({{"CCS", 2, 50.0F}, {"tesla", 1, 120.0F}}),
       {"ccs"},
       std::nullopt,
       ChargerPower{50.0, "CCS 50 kW × 2"}},
      {"unknown plug shown as it is",
       with_offers({{"Type2", 1, 11.0F}, {"tesla", 1, 120.0F}}),
       {},
       std::nullopt,
       ChargerPower{120.0, "Type2 11 kW · tesla 120 kW"}},
      // Without offers: station power and the Type 2 powers the car can use.
      {"Type 2 socket power needs a compatible list",
       listed_powers(std::nullopt, 11.0F, std::nullopt, std::nullopt),
       {"ccs"},
       std::nullopt,
       std::nullopt},
      {"any plug takes the largest listed power",
       listed_powers(std::nullopt, 11.0F, 22.0F, std::nullopt),
       {},
       std::nullopt,
       ChargerPower{22.0, ""}},
      {"socket car takes the cable power",
       listed_powers(7.4F, 11.0F, 22.0F, "type2"),
       {"type2"},
       std::nullopt,
       ChargerPower{22.0, ""}},
      {"cable car takes the socket power",
       listed_powers(std::nullopt, 11.0F, std::nullopt, "type2_cable"),
       {"type2_cable"},
       std::nullopt,
       ChargerPower{11.0, ""}},
      {"Type 2 powers unused by a CCS car",
       listed_powers(50.0F, 100.0F, 100.0F, "ccs,type2"),
       {"ccs"},
       75.0,
       ChargerPower{50.0, ""}},
      {"no listed power",
       listed_powers(std::nullopt, std::nullopt, std::nullopt, "ccs"),
       {"ccs"},
       std::nullopt,
       std::nullopt},
      {"listed power below the minimum",
       listed_powers(0.01F, std::nullopt, std::nullopt, "ccs"),
       {"ccs"},
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charger_effective_kw_and_display(c.charger, c.vehicle, c.vehicle_max_kw), c.expected) << c.what;
  }
}

// The charger's powers are 32-bit; the result is the widened value.
TEST(PlugRulesTest, EffectivePowerIsTheWidenedChargerPower) {
  const auto power = charger_effective_kw_and_display(with_offers({{"ccs", 1, 49.6F}}), {}, 60.0);
  ASSERT_TRUE(power.has_value());
  // 49.6F is not 49.6 as a double, so this exact comparison shows the float is widened without
  // being rounded back to the decimal.
  EXPECT_EQ(power->effective_kw, static_cast<double>(49.6F));
}

// The fallback runs operator, then network, then "Station #" followed by the id as printed, minus
// sign included.
TEST(PlugRulesTest, StationNameFallsBackFromOperatorToNetworkToId) {
  ChargerRecord charger;
  charger.id = -42;
  EXPECT_EQ(charger_station_name(charger), "Station #-42");
  charger.network = "Ladenetz";
  EXPECT_EQ(charger_station_name(charger), "Ladenetz");
  charger.operator_name = "";
  EXPECT_EQ(charger_station_name(charger), "");  // a present operator wins even when empty
  charger.operator_name = "Stadtwerke";
  EXPECT_EQ(charger_station_name(charger), "Stadtwerke");
}

// Lookup is by exact key, so a leading blank or other case misses the table, and the input comes
// back unchanged, as the empty string does.
TEST(PlugRulesTest, PlugDisplayNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ccs", "CCS"},       {"type2", "Typ 2 Dose"}, {"type1", "Typ 1"},
      {"schuko", "Schuko"}, {"chademo", "CHAdeMO"},  {"type2_cable", "Typ 2 Stecker"},
      {" ccs", " ccs"},     {"Type2", "Type2"},      {"", ""},
  };
  for (const auto& [plug, name] : cases) {
    EXPECT_EQ(plug_display_name(plug), name) << plug;
  }
}

}  // namespace
}  // namespace orvex_router
