/*
 * Tests the vehicle configuration loader. parse_ev_config_yaml turns YAML text into an EvConfig,
 * or into an error whose text names the key path, the problem, and the line and column.
 * load_ev_config_named reads vehicles/<name>.yaml under a config directory and prefixes its errors
 * with the failing step and the file path. The tests pin the built-in defaults, the accepted
 * number forms, null handling, the finite-float rule and the exact error wording, so changing any
 * message or default means updating these expectations.
 */
#include "orvex_router/vehicle_config.hpp"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace orvex_router {
namespace {

using tarnvel_routing::EvConfig;

// Returns the parsed config. On failure it records the error and the input, then returns a default
// EvConfig so the caller's comparisons still run.
EvConfig parse_ok(const std::string& text) {
  auto config = parse_ev_config_yaml(text);
  if (!config.ok()) {
    ADD_FAILURE() << common::to_string(config.error()) << "\nfor:\n" << text;
    return {};
  }
  return *config;
}

TEST(VehicleConfigTest, DefaultsAreTheBuiltInVehicle) {
  const EvConfig defaults;
  EXPECT_EQ(defaults.vehicle_mass_kg, 2000.0f);
  EXPECT_EQ(defaults.battery_capacity_kwh, 75.0f);
  EXPECT_EQ(defaults.base_consumption_wh_per_km, 180.0f);
  EXPECT_EQ(defaults.regen_efficiency, 0.65f);
  EXPECT_EQ(defaults.motor_efficiency, 0.9f);
  EXPECT_EQ(defaults.aero_factor, 0.6f);
  EXPECT_EQ(defaults.charge_target_pct, 0.8f);
  // Every optional field starts empty, so a key left out of the YAML stays distinguishable from
  // one set to a value.
  EXPECT_FALSE(defaults.name || defaults.time_weight || defaults.initial_charge_kwh ||
               defaults.min_charge_kwh || defaults.max_charge_power_kw ||
               defaults.forecast_drive_speed_factor || defaults.forecast_intersection_delay_s ||
               defaults.forecast_intersection_min_out_degree);
  EXPECT_TRUE(defaults.road_class_factors.empty() && defaults.speed_table.empty() &&
              defaults.plug_types.empty());

  // An empty mapping and a mapping holding only an unknown key both yield exactly the defaults.
  EXPECT_EQ(parse_ok("{}"), defaults);
  EXPECT_EQ(parse_ok("unknown: 1\n"), defaults);
}

TEST(VehicleConfigTest, ReadsEveryKey) {
  // Covers the accepted number spellings: integers widen to float, and exponents, a leading dot
  // and hex all parse. So 1.65e2 becomes 165, .7 becomes 0.7 and 0x1 becomes 1.
  const EvConfig config = parse_ok(R"(
name: Tarnvel GT
vehicle_mass_kg: 2150          # an integer becomes a float
battery_capacity_kwh: 82.5
base_consumption_wh_per_km: 1.65e2
regen_efficiency: .7
motor_efficiency: 0.92
aero_factor: 0x1
time_weight: 3.25
road_class_factors: {motorway: 0.9, residential: 1.4, residential: 1.5, made_up: 2}
speed_table:
  motorway: 120
  primary: 80.5
initial_charge_kwh: 60
min_charge_kwh: 7.5
charge_target_pct: 0.85
max_charge_power_kw: 250
plug_types: [CCS, "Type 2", "5"]
forecast_drive_speed_factor: 0.9
forecast_intersection_delay_s: 2
forecast_intersection_min_out_degree: 4
)");
  EXPECT_EQ(config.name, "Tarnvel GT");
  EXPECT_EQ(config.vehicle_mass_kg, 2150.0f);
  EXPECT_EQ(config.battery_capacity_kwh, 82.5f);
  EXPECT_EQ(config.base_consumption_wh_per_km, 165.0f);
  EXPECT_EQ(config.regen_efficiency, 0.7f);
  EXPECT_EQ(config.motor_efficiency, 0.92f);
  EXPECT_EQ(config.aero_factor, 1.0f);
  EXPECT_EQ(config.time_weight, 3.25f);
  // Duplicate keys inside a map keep the last value, so residential is 1.5. Unknown road classes
  // are kept as given. A duplicate top-level key is an error instead, as tested below.
  const std::map<std::string, float> factors{{"motorway", 0.9f}, {"residential", 1.5f}, {"made_up", 2.0f}};
  EXPECT_EQ(config.road_class_factors, factors);
  const std::map<std::string, float> speeds{{"motorway", 120.0f}, {"primary", 80.5f}};
  EXPECT_EQ(config.speed_table, speeds);
  EXPECT_EQ(config.initial_charge_kwh, 60.0f);
  EXPECT_EQ(config.min_charge_kwh, 7.5f);
  EXPECT_EQ(config.charge_target_pct, 0.85f);
  EXPECT_EQ(config.max_charge_power_kw, 250.0f);
  EXPECT_EQ(config.plug_types, (std::vector<std::string>{"CCS", "Type 2", "5"}));
  EXPECT_EQ(config.forecast_drive_speed_factor, 0.9f);
  EXPECT_EQ(config.forecast_intersection_delay_s, 2.0f);
  EXPECT_EQ(config.forecast_intersection_min_out_degree, 4u);
}

TEST(VehicleConfigTest, NullMeansAbsentAndUnknownKeysAreSkippedWhateverTheirValue) {
  // Null written as null, ~, NULL or an empty value leaves an optional field absent. Unknown keys
  // are skipped whatever their shape. Key matching is case-sensitive, so the upper-case mass key
  // is unknown.
  const EvConfig config = parse_ok(R"(
time_weight: null
min_charge_kwh: ~
max_charge_power_kw:
name: NULL
extra_scalar: fast
extra_list: [1, [2, 3], {a: b}]
extra_map: {nested: {deeper: [true]}}
VEHICLE_MASS_KG: "not a number, and not our key"
)");
  EXPECT_EQ(config, EvConfig{});
}

TEST(VehicleConfigTest, NumbersMustBeFiniteAsThirtyTwoBitFloats) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns are 1-based and point at the value: in time_weight: .inf the value follows 13
  // characters, so it is at column 14. Infinities, NaN in any capitalization, and values beyond
  // the f32 range written as float or integer are all rejected. This includes values inside
  // speed_table, whose errors add the inner key to the path.
  const Case cases[] = {
      {"time_weight: .inf\n",
       "time_weight: invalid value: floating point `.inf`, expected a finite f32 at line 1 "
       "column 14"},
      {"regen_efficiency: -.Inf\n",
       "regen_efficiency: invalid value: floating point `-.Inf`, expected a finite f32 at line 1 column 19"},
      {"base_consumption_wh_per_km: .nan\n",
       "base_consumption_wh_per_km: invalid value: floating point `.nan`, expected a finite f32 at line 1 "
       "column 29"},
      {"vehicle_mass_kg: 1e39\n",
       "vehicle_mass_kg: invalid value: floating point `1e39`, expected a finite f32 at line 1 column 18"},
      {"aero_factor: 1000000000000000000000000000000000000000\n",
       "aero_factor: invalid value: integer `1000000000000000000000000000000000000000`, expected a finite "
       "f32 at "
       "line 1 column 14"},
      {"speed_table: {residential: .NaN}\n",
       "speed_table: residential: invalid value: floating point `.NaN`, expected a finite f32 at line 1 "
       "column "
       "28"},
      {"forecast_intersection_delay_s: .NAN\n",
       "forecast_intersection_delay_s: invalid value: floating point `.NAN`, expected a finite f32 at line 1 "
       "column 32"},
  };
  for (const Case& c : cases) {
    auto config = parse_ev_config_yaml(c.text);
    ASSERT_FALSE(config.ok()) << c.text;
    EXPECT_EQ(common::to_string(config.error()), c.error) << c.text;
  }
  // The largest finite values still pass.
  const EvConfig largest = parse_ok("vehicle_mass_kg: 3.4028234e38\naero_factor: -3.4028234e38\n");
  EXPECT_EQ(largest.vehicle_mass_kg, std::numeric_limits<float>::max());
  EXPECT_EQ(largest.aero_factor, -std::numeric_limits<float>::max());
}

TEST(VehicleConfigTest, InvalidRecordsNameTheKeyAndPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"vehicle_mass_kg: heavy\n",
       "vehicle_mass_kg: invalid type: string \"heavy\", expected f32 at line 1 column 18"},
      {"vehicle_mass_kg: \"2000\"\n",
       "vehicle_mass_kg: invalid type: string \"2000\", expected f32 at line 1 column 18"},
      {"vehicle_mass_kg: true\n",
       "vehicle_mass_kg: invalid type: boolean `true`, expected f32 at line 1 column 18"},
      {"aero_factor: ~\n", "aero_factor: invalid type: unit value, expected f32 at line 1 column 14"},
      {"forecast_intersection_min_out_degree: 2.5\n",
       "forecast_intersection_min_out_degree: invalid type: floating point `2.5`, expected u32 at line 1 "
       "column 39"},
      {"forecast_intersection_min_out_degree: -1\n",
       "forecast_intersection_min_out_degree: invalid type: integer `-1`, expected u32 at line 1 column 39"},
      {"forecast_intersection_min_out_degree: 4294967296\n",
       "forecast_intersection_min_out_degree: invalid type: integer `4294967296`, expected u32 at line 1 "
       "column 39"},
      {"vehicle_mass_kg: 1\nname: x\nvehicle_mass_kg: 2\n",
       "duplicate field `vehicle_mass_kg` at line 3 column 1"},
      {"speed_table: {motorway: fast}\n",
       "speed_table: motorway: invalid type: string \"fast\", expected f32 at line 1 column 25"},
      {"speed_table: [1, 2]\n", "speed_table: invalid type: sequence, expected a map at line 1 column 14"},
      {"plug_types: CCS\n",
       "plug_types: invalid type: string \"CCS\", expected a sequence at line 1 column 13"},
      {"plug_types: [CCS, 22]\n",
       "plug_types: invalid type: integer `22`, expected a string at line 1 column 19"},
      {"- 1\n- 2\n", "invalid type: sequence, expected struct EvConfig at line 1 column 1"},
      {"just text\n", "invalid type: string \"just text\", expected struct EvConfig at line 1 column 1"},
      {"", "invalid type: unit value, expected struct EvConfig"},
      {"vehicle_mass_kg: [1\n", "end of sequence flow not found at line 2 column 1"},
  };
  for (const Case& c : cases) {
    auto config = parse_ev_config_yaml(c.text);
    ASSERT_FALSE(config.ok()) << c.text;
    EXPECT_EQ(common::to_string(config.error()), c.error) << c.text;
  }
}

class VehicleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory per process and test name keeps parallel runs and separate tests from sharing
    // files. TearDown removes it whatever the test left.
    config_dir_ = std::filesystem::temp_directory_path() /
                  ("vehicle_file_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(config_dir_ / "vehicles");
  }
  void TearDown() override { std::filesystem::remove_all(config_dir_); }

  void write_vehicle(const std::string& name, const std::string& text) {
    // Binary mode writes the bytes exactly, which the non-UTF-8 case depends on.
    std::ofstream(config_dir_ / "vehicles" / (name + ".yaml"), std::ios::binary) << text;
  }

  std::filesystem::path config_dir_;
};

TEST_F(VehicleFileTest, NamedVehicleIsReadFromTheVehiclesFolder) {
  write_vehicle("model_s", "vehicle_mass_kg: 2100\n");
  // The name resolves to vehicles/model_s.yaml under config_dir_.
  auto config = load_ev_config_named(config_dir_, "model_s");
  ASSERT_TRUE(config.ok()) << common::to_string(config.error());
  EXPECT_EQ(config->vehicle_mass_kg, 2100.0f);
}

TEST_F(VehicleFileTest, ErrorsCarryTheStepAndThePath) {
  write_vehicle("broken", "vehicle_mass_kg: [\n");
  // The escaped byte is not valid UTF-8, so loading fails at the read step before any parsing.
  write_vehicle("latin1", "name: Z\xFCrich\n");
  const std::string vehicles = (config_dir_ / "vehicles").string();
  struct Case {
    std::string name;
    std::string error;
  };
  // The prefix names the step: a missing file or bad encoding fails as read, and malformed YAML
  // fails as parse. Each is followed by the full file path and then the underlying error.
  const Case cases[] = {
      {"absent", "read vehicle YAML " + vehicles + "/absent.yaml: No such file or directory (errno 2)"},
      {"latin1", "read vehicle YAML " + vehicles + "/latin1.yaml: stream did not contain valid UTF-8"},
      {"broken",
       "parse vehicle YAML " + vehicles + "/broken.yaml: end of sequence flow not found at line 2 column 1"},
  };
  for (const Case& c : cases) {
    auto config = load_ev_config_named(config_dir_, c.name);
    ASSERT_FALSE(config.ok()) << c.name;
    EXPECT_EQ(common::to_string(config.error()), c.error);
  }
}

}  // namespace
}  // namespace orvex_router
