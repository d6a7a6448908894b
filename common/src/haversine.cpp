#include "common/haversine.hpp"

#include <cmath>

namespace common {

double haversine_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) noexcept {
  const double phi1 = lat1_deg * kDegToRad;
  const double phi2 = lat2_deg * kDegToRad;
  const double lambda1 = lon1_deg * kDegToRad;
  const double lambda2 = lon2_deg * kDegToRad;
  const double sin_half_dphi = std::sin((phi2 - phi1) / 2.0);
  const double sin_half_dlambda = std::sin((lambda2 - lambda1) / 2.0);
  const double a = sin_half_dphi * sin_half_dphi +
                   std::cos(phi1) * std::cos(phi2) * (sin_half_dlambda * sin_half_dlambda);
  return kEarthDiameterM * std::asin(std::sqrt(a));
}

}  // namespace common
