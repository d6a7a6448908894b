/*
 * Exercises parse_charger_overlay_records, which turns a JSON array of charger objects into
 * ChargerOverlayRecord values, and load_charger_overlay_records, which does the same for a file.
 * The parsing tests feed texts directly and cover a record with every key, absent or null optional
 * keys, repeated unknown keys, empty arrays, integer and float limits, and nesting depth. A table
 * of malformed texts pins each failure to its exact message, including the key and the line and
 * column. The file tests write real files to a temporary directory and check that each error chain
 * has two entries: the path first, then the cause.
 */
#include "routing_store/charger_overlay_reader.hpp"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace routing_store {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::string_view_literals::operator""sv;

using Records = common::Result<std::vector<ChargerOverlayRecord>>;

// Gives the assertions something readable to print. It returns "no error" on success so that
// error() is only called on a failed result.
std::string error_text(const Records& records) {
  return records.ok() ? "no error" : to_string(records.error());
}

// Sets only the six keys the format requires. Every other field keeps its ChargerOverlayRecord
// default, which is what absent or null optional keys must produce.
ChargerOverlayRecord required_keys_only(std::int64_t id, std::string source, double lat, double lon,
                                        bool is_fast_ac, bool is_fast_dc) {
  ChargerOverlayRecord record;
  record.id = id;
  record.source = std::move(source);
  record.lat = lat;
  record.lon = lon;
  record.is_fast_ac = is_fast_ac;
  record.is_fast_dc = is_fast_dc;
  return record;
}

TEST(ParseChargerOverlayRecords, ReadsEveryKeyOfAChargerAndSkipsUnknownOnes) {
  // The unknown "opening_hours" comes first and nests objects, arrays, null, true and a float, so
  // skipping it must consume a value of any shape before the known keys. "lon": 9 is an integer
  // stored as a double, and 2.2e1 with an exponent becomes 22.0F.
  constexpr std::string_view kText = R"([
  {
    "opening_hours": {"mo": ["08:00", {"deep": [null, true, 1.5]}], "tu": {}},
    "id": 4711,
    "source": "osm",
    "lat": 47.141,
    "lon": 9,
    "power_kw": 150,
    "connector_offers": [
      {"plug": "ccs", "count": 4, "power_kw": 150.0},
      {"note": [1, 2], "plug": "type2", "count": 2, "power_kw": 2.2e1}
    ],
    "type2_max_kw": 22.5,
    "type2_cable_max_kw": 11,
    "operator": "Alpenstrom",
    "network": "Rhein Charge",
    "plug_types": "ccs;type2",
    "is_fast_ac": true,
    "is_fast_dc": false,
    "nearest_node_id": -12,
    "nearest_edge_from_node": 7,
    "nearest_edge_to_node": 8,
    "edge_offset_m": 3.25
  }
])";
  // Designated initialisers must follow the declaration order of ChargerOverlayRecord. The JSON
  // key "operator" lands in operator_name, and the offers' unknown "note" key leaves no trace.
  const ChargerOverlayRecord expected{
      .id = 4711,
      .source = "osm",
      .lat = 47.141,
      .lon = 9.0,
      .power_kw = 150.0F,
      .connector_offers = {{.plug = "ccs", .count = 4, .power_kw = 150.0F},
                           {.plug = "type2", .count = 2, .power_kw = 22.0F}},
      .type2_max_kw = 22.5F,
      .type2_cable_max_kw = 11.0F,
      .operator_name = "Alpenstrom",
      .network = "Rhein Charge",
      .plug_types = "ccs;type2",
      .is_fast_ac = true,
      .is_fast_dc = false,
      .nearest_node_id = -12,
      .nearest_edge_from_node = 7,
      .nearest_edge_to_node = 8,
      .edge_offset_m = 3.25F,
  };
  const Records records = parse_charger_overlay_records(kText);
  ASSERT_TRUE(records.ok()) << error_text(records);
  // ElementsAre compares with ==, so this also demands exactly one record.
  EXPECT_THAT(*records, ElementsAre(expected));
}

TEST(ParseChargerOverlayRecords, OptionalKeysMayBeAbsentOrNullAndRecordsKeepFileOrder) {
  // Both chargers have id 9, and the first has lat 95.5 and lon -200. They still parse, which
  // shows that ids need not be unique and coordinates get no range check.
  constexpr std::string_view kText = R"([
  {"id": 9, "source": "b", "lat": 95.5, "lon": -200, "is_fast_ac": false, "is_fast_dc": true},
  {"id": 9, "source": "a", "lat": 0, "lon": 0, "is_fast_ac": true, "is_fast_dc": false,
   "power_kw": null, "connector_offers": [], "type2_max_kw": null, "type2_cable_max_kw": null,
   "operator": null, "network": null, "plug_types": null, "nearest_node_id": null,
   "nearest_edge_from_node": null, "nearest_edge_to_node": null, "edge_offset_m": null}
])";
  const ChargerOverlayRecord first = required_keys_only(9, "b", 95.5, -200.0, false, true);
  const ChargerOverlayRecord second = required_keys_only(9, "a", 0.0, 0.0, true, false);
  const Records records = parse_charger_overlay_records(kText);
  ASSERT_TRUE(records.ok()) << error_text(records);
  // "b" before "a" shows the records come back in file order, not sorted.
  EXPECT_THAT(*records, ElementsAre(first, second));
}

TEST(ParseChargerOverlayRecords, KeysOutsideTheRecordFieldsMayRepeat) {
  // Only a charger's or an offer's own fields must not repeat: other keys
  // are skipped with their values, in the records and in skipped values.
  constexpr std::string_view kText = R"([
  {"extra": 1, "extra": [2], "tags": {"a": 1, "a": {"b": 1, "b": 2}},
   "id": 5, "source": "s", "lat": 1.5, "lon": 2.5, "is_fast_ac": false, "is_fast_dc": true,
   "connector_offers": [{"plug": "ccs", "note": 1, "note": null, "count": 2, "power_kw": 50}],
   "extra": {"c": [{"d": 1, "d": 1}]}}
])";
  ChargerOverlayRecord expected = required_keys_only(5, "s", 1.5, 2.5, false, true);
  expected.connector_offers = {{.plug = "ccs", .count = 2, .power_kw = 50.0F}};
  const Records records = parse_charger_overlay_records(kText);
  ASSERT_TRUE(records.ok()) << error_text(records);
  EXPECT_THAT(*records, ElementsAre(expected));
}

TEST(ParseChargerOverlayRecords, AnEmptyArrayIsAValidFile) {
  // The second text puts tabs, carriage returns and newlines both around the array and inside it.
  for (const std::string_view text : {"[]", " \t\r\n[\n]\n  "}) {
    SCOPED_TRACE(text);
    const Records records = parse_charger_overlay_records(text);
    ASSERT_TRUE(records.ok()) << error_text(records);
    EXPECT_THAT(*records, IsEmpty());
  }
}

TEST(ParseChargerOverlayRecords, IntegersAreTakenUpToTheLimitsOfTheirFields) {
  // The id reaches both ends of int64_t, the count reaches 4294967295, and "-0" is taken as count
  // 0. 1e39 exceeds the largest float, so power_kw becomes infinity rather than an error. The
  // empty "source" is accepted.
  constexpr std::string_view kText = R"([
  {"id": -9223372036854775808, "source": "", "lat": 1, "lon": 2, "is_fast_ac": false, "is_fast_dc": false,
   "connector_offers": [{"plug": "ccs", "count": 4294967295, "power_kw": 1e39},
                        {"plug": "type2", "count": -0, "power_kw": 0}]},
  {"id": 9223372036854775807, "source": "", "lat": 1, "lon": 2, "is_fast_ac": false, "is_fast_dc": false}
])";
  const Records records = parse_charger_overlay_records(kText);
  ASSERT_TRUE(records.ok()) << error_text(records);
  ASSERT_EQ(records->size(), 2U);
  EXPECT_EQ((*records)[0].id, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ((*records)[1].id, std::numeric_limits<std::int64_t>::max());
  const float infinity = std::numeric_limits<float>::infinity();
  EXPECT_THAT((*records)[0].connector_offers,
              ElementsAre(ConnectorOffer{.plug = "ccs", .count = 4294967295U, .power_kw = infinity},
                          ConnectorOffer{.plug = "type2", .count = 0, .power_kw = 0.0F}));
}

// One row of the table: a name for SCOPED_TRACE, the input, and the exact text of to_string on the
// error.
struct MalformedCase {
  std::string_view name;
  std::string_view text;
  std::string_view error;
};

// Only the first fault in reading order is reported. For example, "[{"id": 1, "id": 2}]" lacks
// every other required key but fails on the duplicate. In "[\n7\0]", the wrong element type is
// reported before the NUL byte is reached.
TEST(ParseChargerOverlayRecords, RejectsMalformedTextsWithKeyAndPosition) {
  const MalformedCase cases[] = {
      // The shape of the file.
      {"empty text", "",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
       "at line 1 column 1"},
      {"object at top level", R"({"id": 1})",
       "expected an array of charger objects, found an object at line 1 column 1"},
      {"number at top level", "42", "expected an array of charger objects, found 42 at line 1 column 2"},
      {"charger is not an object", "[true]", "expected a charger object, found true at line 1 column 5"},
      {"charger is an array", "[[]]", "expected a charger object, found an array at line 1 column 2"},
      {"offer is not an object", R"([{"connector_offers": [7]}])",
       "expected a connector offer object, found 7 at line 1 column 24"},
      // Required keys.
      {"charger without is_fast_dc", R"([
  {"id": 1, "source": "s", "lat": 1.5, "lon": 2.5, "is_fast_ac": false}
])",
       R"(missing key "is_fast_dc" at line 2 column 71)"},
      {"offer without count", R"([{"connector_offers": [{"plug": "ccs", "power_kw": 50}]}])",
       R"(missing key "count" at line 1 column 54)"},
      // Duplicate keys, wherever they are.
      {"charger key twice", R"([{"id": 1, "id": 2}])", R"(duplicate key "id" at line 1 column 15)"},
      {"same key through an escape", R"([{"id": 1, "\u0069d": 2}])",
       R"(duplicate key "id" at line 1 column 20)"},
      {"offer key twice", R"([{"connector_offers": [{"plug": "a", "plug": "b"}]}])",
       R"(duplicate key "plug" at line 1 column 43)"},
      {"field twice after an unknown key twice", R"([{"x": 1, "x": 2, "lat": 1, "lat": 2}])",
       R"(duplicate key "lat" at line 1 column 33)"},
      // Types and ranges.
      {"integer written with a fraction", R"([{"id": 1.0}])",
       R"(key "id": expected a signed 64-bit integer, found 1.0 at line 1 column 11)"},
      {"integer written with an exponent", R"([{"id": 1e3}])",
       R"(key "id": expected a signed 64-bit integer, found 1e3 at line 1 column 11)"},
      {"id beyond 64 bits", R"([{"id": 9223372036854775808}])",
       R"(key "id": expected a signed 64-bit integer, found 9223372036854775808 at line 1 column 27)"},
      {"id beyond any integer", R"([{"id": 100000000000000000000}])",
       R"(key "id": expected a signed 64-bit integer, found 100000000000000000000 at line 1 column 29)"},
      {"required key null", R"([{"id": null}])",
       R"(key "id": expected a signed 64-bit integer, found null at line 1 column 12)"},
      {"count with a fraction", R"([{"connector_offers": [{"count": 2.5}]}])",
       R"(key "count": expected an integer from 0 to 4294967295, found 2.5 at line 1 column 36)"},
      {"negative count", R"([{"connector_offers": [{"count": -1}]}])",
       R"(key "count": expected an integer from 0 to 4294967295, found -1 at line 1 column 35)"},
      {"count beyond 32 bits", R"([{"connector_offers": [{"count": 4294967296}]}])",
       R"(key "count": expected an integer from 0 to 4294967295, found 4294967296 at line 1 column 43)"},
      {"number as text", R"([{"lat": "47.1"}])",
       R"(key "lat": expected a number, found string "47.1" at line 1 column 15)"},
      {"number as array", R"([{"lat": [47.1]}])",
       R"(key "lat": expected a number, found an array at line 1 column 10)"},
      {"optional number as text", R"([{"power_kw": "fast"}])",
       R"(key "power_kw": expected a number or null, found string "fast" at line 1 column 20)"},
      {"optional text as number", R"([{"operator": 5}])",
       R"(key "operator": expected a string or null, found 5 at line 1 column 15)"},
      {"boolean as number", R"([{"is_fast_dc": 1}])",
       R"(key "is_fast_dc": expected a boolean, found 1 at line 1 column 17)"},
      {"offer list null", R"([{"connector_offers": null}])",
       R"(key "connector_offers": expected an array of connector offers, found null at line 1 column 26)"},
      {"offer list as object", R"([{"connector_offers": {}}])",
       R"(key "connector_offers": expected an array of connector offers, found an object at line 1 column 23)"},
      // What the JSON reader itself refuses.
      {"text after the array", "[] x",
       "syntax error while parsing value - invalid literal; last read: '[] x'; expected end of input "
       "at line 1 column 4"},
      {"second array", "[]\n[]",
       "syntax error while parsing value - unexpected '['; expected end of input at line 2 column 1"},
      {"missing comma", "[\n  {\"id\": 1\n   \"source\": \"s\"}\n]",
       "syntax error while parsing object - unexpected string literal; expected '}' at line 3 column 11"},
      {"trailing comma", R"([{"id": 1,}])",
       "syntax error while parsing object key - unexpected '}'; expected string literal at line 1 column 11"},
      {"NUL byte after the array", "[] \0x"sv, "unexpected NUL byte at line 1 column 4"},
      {"NUL byte in the array", "[\0]"sv, "unexpected NUL byte at line 1 column 2"},
      {"NUL byte after a number", "[\n7\0]"sv, "expected a charger object, found 7 at line 2 column 1"},
      {"NUL byte in a string", "[\"\0\"]"sv, "unexpected NUL byte at line 1 column 3"},
      {"comment", "[/* none */]",
       "syntax error while parsing value - invalid literal; last read: '[/' at line 1 column 2"},
      {"number overflow", R"([{"lat": 1e400}])", "number overflow parsing '1e400' at line 1 column 14"},
      {"unfinished array", "[\n",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
       "at line 2 column 1"},
  };
  // Each text is parsed on its own. ASSERT_FALSE ends the whole test at the first case that
  // wrongly succeeds, and SCOPED_TRACE names that case.
  for (const MalformedCase& malformed : cases) {
    SCOPED_TRACE(malformed.name);
    const Records records = parse_charger_overlay_records(malformed.text);
    ASSERT_FALSE(records.ok());
    EXPECT_EQ(to_string(records.error()), malformed.error);
  }
}

// A valid file nested `levels` deep: the top-level array, one charger
// object, and arrays nested under an unknown key of that object.
std::string nested_text(std::size_t levels) {
  // The top-level array and the charger object already make two levels, so `levels` must be at
  // least 2. For example, levels 4 yields "x": [[]], with depth 4 at the inner bracket.
  const std::size_t arrays = levels - 2;
  return R"([{"id": 1, "source": "s", "lat": 1, "lon": 2, "is_fast_ac": false, "is_fast_dc": false, "x": )" +
         std::string(arrays, '[') + std::string(arrays, ']') + "}]";
}

TEST(ParseChargerOverlayRecords, RefusesNestingDeeperThan128Levels) {
  // 128 levels are the outer array, the object and 126 arrays under "x".
  const Records deepest_allowed = parse_charger_overlay_records(nested_text(128));
  ASSERT_TRUE(deepest_allowed.ok()) << error_text(deepest_allowed);
  EXPECT_EQ(deepest_allowed->size(), 1U);

  const std::string too_deep = nested_text(129);
  const Records refused = parse_charger_overlay_records(too_deep);
  ASSERT_FALSE(refused.ok());
  // find returns the 0-based offset of the first bracket under "x", which is level 3. Level 129
  // lies 126 bytes later, and adding 1 for the 1-based column gives +127.
  const std::size_t column = too_deep.find('[', 1) + 127;  // the 129th opening bracket, 1-based
  EXPECT_EQ(to_string(refused.error()),
            "nesting deeper than 128 levels at line 1 column " + std::to_string(column));
}

class LoadChargerOverlayRecords : public ::testing::Test {
 protected:
  // The name joins the process id and the test name, so parallel test processes and separate tests
  // never share a directory. TearDown removes it along with every file written into it.
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("charger_overlay_reader_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path write_file(const std::string& name, std::string_view content) {
    const auto path = directory_ / name;
    // Binary mode writes the bytes unchanged, including the non-UTF-8 byte used below. The
    // temporary stream is closed at the end of this statement, so the file is complete before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path directory_;
};

TEST_F(LoadChargerOverlayRecords, ReadsTheRecordsOfAFile) {
  // The "ü" in "Zürcher Strom" checks that UTF-8 text passes through unchanged, and ids 2 then 1
  // check that file order is kept.
  const auto path = write_file("chargers.json", R"([
    {"id": 2, "source": "osm", "lat": 47.1, "lon": 9.5, "is_fast_ac": false, "is_fast_dc": true,
     "connector_offers": [{"plug": "ccs", "count": 2, "power_kw": 300}], "operator": "Zürcher Strom"},
    {"id": 1, "source": "osm", "lat": 47.2, "lon": 9.6, "is_fast_ac": true, "is_fast_dc": false}
  ])");
  const Records records = load_charger_overlay_records(path);
  ASSERT_TRUE(records.ok()) << error_text(records);
  ASSERT_EQ(records->size(), 2U);
  EXPECT_EQ((*records)[0].id, 2);
  EXPECT_EQ((*records)[0].operator_name, "Zürcher Strom");
  EXPECT_THAT((*records)[0].connector_offers,
              ElementsAre(ConnectorOffer{.plug = "ccs", .count = 2, .power_kw = 300.0F}));
  EXPECT_EQ((*records)[1].id, 1);
}

TEST_F(LoadChargerOverlayRecords, NamesThePathOverTheCause) {
  const auto missing = directory_ / "absent.json";
  // A lone 0xFC byte is not valid UTF-8, so this file fails while being read, before any parsing.
  const auto latin1 = write_file("latin1.json", "[{\"operator\": \"Z\xFCrich\"}]");
  const auto incomplete = write_file("incomplete.json", R"([{"id": 1}])");
  struct Case {
    std::filesystem::path path;
    std::string context;
    std::string cause;
  };
  // Failures to read and failures to parse carry different context prefixes. Passing the directory
  // itself as the path yields the "Is a directory" cause. "[{"id": 1}]" reports "source", the
  // first required key in record order, at its closing brace in column 10.
  const Case cases[] = {
      {missing, "Failed to read charger overlay records: " + missing.string(),
       "No such file or directory (errno 2)"},
      {directory_, "Failed to read charger overlay records: " + directory_.string(),
       "Is a directory (errno 21)"},
      {latin1, "Failed to read charger overlay records: " + latin1.string(),
       "file content is not valid UTF-8"},
      {incomplete, "Failed to parse charger overlay records: " + incomplete.string(),
       R"(missing key "source" at line 1 column 10)"},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.path);
    const Records records = load_charger_overlay_records(failing.path);
    ASSERT_FALSE(records.ok());
    // ElementsAre requires the chain to hold exactly these two entries, context first.
    EXPECT_THAT(records.error().chain(), ElementsAre(failing.context, failing.cause));
  }
}

}  // namespace
}  // namespace routing_store
