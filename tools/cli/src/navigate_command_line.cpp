/*
 * Registers the navigate subcommand and its options on the app and writes the parsed values into
 * options_. The option relations allow three forms: --plan-from FILE, --from and --to with an
 * optional --soc, or --stop alone. --plain may go with either of the first two.
 */
#include "orvex_cli/navigate_command_line.hpp"

namespace orvex_cli {

NavigateCommandLine::NavigateCommandLine(CLI::App& app) {
  command_ = app.add_subcommand("navigate",
                                "follow a plan with a navigation session: distance, time and energy left, "
                                "the state of charge, the next "
                                "maneuver and the notices, live until Ctrl-C");
  auto* plan_from =
      command_->add_option("--plan-from", options_.plan_from, "a plan saved by plan --save-plan")
          ->type_name("FILE");
  auto* from = command_->add_option("--from", options_.from, "plan first: start")->type_name("LAT,LON");
  auto* to = command_->add_option("--to", options_.to, "plan first: destination")->type_name("LAT,LON");
  auto* soc = command_->add_option("--soc", options_.soc_percent, "plan first: state of charge at the start")
                  ->type_name("PERCENT")
                  ->check(CLI::Range(0.0, 100.0));
  auto* plain = command_->add_flag("--plain", options_.plain, "one line per update, also on a terminal");
  auto* stop =
      command_->add_flag("--stop", options_.stop, "only stop the running session, whoever started it");
  for (CLI::Option* planning : {from, to, soc}) plan_from->excludes(planning);
  for (CLI::Option* following : {plan_from, from, to, soc, plain}) stop->excludes(following);
  // --from and --to need each other and --soc needs --from, so the start, destination and charge
  // come together or not at all.
  from->needs(to);
  to->needs(from);
  soc->needs(from);
  // Checking --from is enough for the planning form, since --from and --to need each other.
  command_->callback([plan_from, from, stop] {
    if (plan_from->count() == 0 && from->count() == 0 && stop->count() == 0) {
      throw CLI::RequiredError("--plan-from, --from/--to or --stop");
    }
  });
}

}  // namespace orvex_cli
