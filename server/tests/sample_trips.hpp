#pragma once

// Trips on the bundled sample region that the process tests plan.
#include "orvex_router.pb.h"

namespace orvex_sample_trips {

// Balzers in the south to Schaanwald in the north, about 20 km, at 70 %.
inline orvex_router::PlanRouteRequest south_to_north() {
  orvex_router::PlanRouteRequest request;
  request.mutable_current_position()->set_latitude(47.0635);
  request.mutable_current_position()->set_longitude(9.5144);
  request.mutable_destination()->set_latitude(47.2120);
  request.mutable_destination()->set_longitude(9.5782);
  request.mutable_destination()->set_label("Schaanwald");
  request.set_initial_soc_percent(70.0);
  return request;
}

}  // namespace orvex_sample_trips
