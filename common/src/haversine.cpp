/*
 * Computes great-circle distances in metres with the haversine formula, where the diameter times
 * asin(√a) equals 2R·asin(√a). HaversineTo converts the fixed destination to radians and caches
 * its cosine once, so repeated from() calls skip that work; haversine_m builds one for a single
 * pair.
 */
#include "common/haversine.hpp"

#include <cmath>

namespace common {

HaversineTo::HaversineTo(double lat2_deg, double lon2_deg) noexcept
    : phi2_(lat2_deg * kDegToRad), lambda2_(lon2_deg * kDegToRad), cos_phi2_(std::cos(phi2_)) {}

double HaversineTo::from(double lat1_deg, double lon1_deg) const noexcept {
  const double phi1 = lat1_deg * kDegToRad;
  const double lambda1 = lon1_deg * kDegToRad;
  const double sin_half_dphi = std::sin((phi2_ - phi1) / 2.0);
  const double sin_half_dlambda = std::sin((lambda2_ - lambda1) / 2.0);
  const double a =
      sin_half_dphi * sin_half_dphi + std::cos(phi1) * cos_phi2_ * (sin_half_dlambda * sin_half_dlambda);
  return kEarthDiameterM * std::asin(std::sqrt(a));
}

double haversine_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) noexcept {
  return HaversineTo(lat2_deg, lon2_deg).from(lat1_deg, lon1_deg);
}

}  // namespace common
