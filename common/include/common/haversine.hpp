#pragma once

namespace common {

inline constexpr double kEarthRadiusM = 6371000.0;
inline constexpr double kEarthDiameterM = 12742000.0;
inline constexpr double kDegToRad = 0.017453292519943295;

// Great-circle distance in metres between two points given in degrees:
// 12742000 × asin(√(sin²(Δφ/2) + cos φ1 × cos φ2 × sin²(Δλ/2))), all in
// 64-bit floats. Every distance in the system uses exactly this formula.
double haversine_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) noexcept;

// haversine_m from any point to one fixed second point, with the fixed
// point's terms computed once: from(lat, lon) gives the very bits of
// haversine_m(lat, lon, fixed lat, fixed lon), for code that measures many
// points against the same one.
class HaversineTo {
 public:
  HaversineTo(double lat2_deg, double lon2_deg) noexcept;

  double from(double lat1_deg, double lon1_deg) const noexcept;

 private:
  double phi2_;
  double lambda2_;
  double cos_phi2_;
};

}  // namespace common
