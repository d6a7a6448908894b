/*
 * Registers the plan subcommand's options with CLI11 and rebuilds PlanOptions after parsing. Via
 * points and charge pins go into two separate vectors. options() therefore walks CLI11's parse
 * order to merge them back into the order they were typed. --simple excludes every option that
 * only the full plan uses.
 */
#include "orvex_cli/plan_command_line.hpp"

#include <cmath>

namespace orvex_cli {
namespace {

CLI::Validator state_of_charge() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0.0;
        // The negated range test also rejects NaN, since every comparison with it is false: "0"
        // and "nan" fail, while "100" passes.
        if (!CLI::detail::lexical_cast(text, value) || !(value > 0.0 && value <= 100.0)) {
          return "a state of charge above 0 and at most 100 percent, not " + text;
        }
        // An empty string tells CLI11 that the value is valid.
        return {};
      },
      "PERCENT");
}

CLI::Validator country_code() {
  return CLI::Validator(
      [](std::string& code) -> std::string {
        return is_country_code(code) ? std::string() : "not a two-letter country code: " + code;
      },
      "CC");
}

}  // namespace

PlanCommandLine::PlanCommandLine(CLI::App& app) {
  command_ = app.add_subcommand(
      "plan",
      "plan a trip: a summary with legs, charging stops and maneuvers, GeoJSON and a picture on request");
  command_->add_option("--from", options_.from, "start")->type_name("LAT,LON")->required();
  command_->add_option("--to", options_.to, "destination")->type_name("LAT,LON")->required();
  via_ = command_->add_option("--via", via_points_, "a via point (repeat for more, in driving order)")
             ->type_name("LAT,LON")
             ->allow_extra_args(false);
  pin_ = command_
             ->add_option(
                 "--pin", pins_,
                 "charge here, at the charger STATION_ID if given (repeatable; in driving order with the "
                 "via points)")
             ->type_name("LAT,LON[,STATION_ID]")
             ->allow_extra_args(false);
  auto* soc = command_->add_option("--soc", options_.soc_percent, "state of charge at the start, percent")
                  ->type_name("PERCENT")
                  ->check(state_of_charge());
  auto* tolls = command_
                    ->add_option("--avoid-tolls", options_.avoid_tolls,
                                 "avoid toll roads in these countries (two-letter codes)")
                    ->type_name("CC")
                    ->check(country_code());
  auto* simple = command_->add_flag("--simple", options_.simple,
                                    "one leg by PlanRoute: the route's length, energy and search cost only");
  auto* geojson =
      command_
          ->add_option("--geojson", options_.geojson_path,
                       "write the plan as GeoJSON to this file ('-' for standard output; the summary "
                       "then goes to standard error)")
          ->type_name("FILE");
  auto* svg =
      command_
          ->add_option("--svg", options_.svg_path,
                       "draw the route over the roads around it, with the elevation and charge profiles, "
                       "as SVG to this file ('-' for standard output)")
          ->type_name("FILE");
  auto* save_plan =
      command_
          ->add_option(
              "--save-plan", options_.save_plan_path,
              "save the plan (Protocol Buffers JSON) for navigate --plan-from ('-' for standard output)")
          ->type_name("FILE");
  for (CLI::Option* full_plan_only : {via_, pin_, soc, tolls, geojson, svg, save_plan}) {
    simple->excludes(full_plan_only);
  }
}

PlanOptions PlanCommandLine::options() const {
  PlanOptions options = options_;
  // Stops are rebuilt below, so any stops copied in from options_ are dropped first.
  options.stops.clear();
  std::size_t next_via = 0;
  std::size_t next_pin = 0;
  // parse_order lists an option once for each time it appears, so "--via A --pin B --via C" yields
  // via A, pin B, via C; the counters step through each vector separately, and the size checks
  // stop either one from reading past its end.
  for (const CLI::Option* option : command_->parse_order()) {
    if (option == via_ && next_via < via_points_.size()) {
      options.stops.push_back({PlanStop::Kind::via, via_points_[next_via++]});
    } else if (option == pin_ && next_pin < pins_.size()) {
      options.stops.push_back({PlanStop::Kind::charge_pin, pins_[next_pin++]});
    }
  }
  return options;
}

}  // namespace orvex_cli
