/*
 * Words a maneuver from a router response by copying its kind and names into the router library's
 * own instruction type and letting that library build the text.
 */
#include "orvex_cli/maneuver_wording.hpp"

#include "orvex_router/maneuver.hpp"

namespace orvex_cli {

std::string maneuver_wording(const orvex_router::ManeuverInstruction& maneuver) {
  orvex_router::maneuver::ManeuverInstruction words;
  words.kind = maneuver.kind();
  words.street_name = maneuver.street_name();
  words.road_ref = maneuver.road_ref();
  words.exit_ref = maneuver.exit_ref();
  words.destination_ref = maneuver.destination_ref();
  words.destination = maneuver.destination();
  return orvex_router::maneuver::instruction_text(words);
}

}  // namespace orvex_cli
