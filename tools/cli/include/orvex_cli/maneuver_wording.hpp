#pragma once

#include <string>

#include "orvex_router.pb.h"

namespace orvex_cli {

// A maneuver as the driver reads it: the kind's wording and one label
// ("Turn left onto Mill Lane", "Take exit toward Harbour"), worded by the
// same rules as the server's navigation updates.
std::string maneuver_wording(const orvex_router::ManeuverInstruction& maneuver);

}  // namespace orvex_cli
