// Geometry helpers shared by the collision pass, the aiming guide and the bot. CCommon is a
// namespace reopened by other layers (constants, formats, logging live there).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "physics/vector.h"

namespace CCommon {

inline constexpr double Deg2Rad = 0.017453292519943295;
inline constexpr double Rad2Deg = 57.29577951308232;

// Unsigned angle in radians, carrying the single-precision cosine of CVector3::Angle.
inline double GetAngle(const CVector3& v1, const CVector3& v2) { return CVector3::Angle(v1, v2) * Deg2Rad; }

// Distance of Point from the ray's infinite line (direction of unit length).
inline double GetDistance(const CVector3& Point, const CRay& ray) {
  return CVector3::Cross(ray.direction, Point - ray.origin).magnitude();
}

// Segment p1-p2 against segment p3-p4, closed intervals. `intersection` is written whenever the
// parameter along the first segment is finite, even if the result is false.
bool CheckLineSegmentIntersection(const CVector2& p1, const CVector2& p2, const CVector2& p3, const CVector2& p4,
                                  CVector2& intersection);

// At most two points, without allocation. The secant case holds the entry point twice.
struct CircleIntersections {
  std::array<CVector3, 2> Points{};
  int Count = 0;
  int size() const { return Count; }
  bool empty() const { return Count == 0; }
  const CVector3& operator[](int i) const { return Points[static_cast<std::size_t>(i)]; }
};

// Infinite line through point1 and point2 against a circle; only x and y are used.
CircleIntersections CheckLineCircleIntersections(const CVector3& circleCenter, double circleRadius,
                                                 const CVector3& point1, const CVector3& point2);
// The list form, for callers that keep the points.
void CheckLineCircleIntersections(const CVector3& circleCenter, double circleRadius, const CVector3& point1,
                                  const CVector3& point2, std::vector<CVector3>& intersections);

// Uniform integer in [Min, Max) from one process-wide generator seeded from the clock at first use;
// Min when Max <= Min. Display effects only: the simulation never draws from it.
int RandomNumber(int Min, int Max);
// Fixes the generator's seed (tests).
void SeedRandomNumber(std::uint64_t seed);

// Writes "[x, y,z]" as one log line.
void LogVector(const CVector3& v);

}  // namespace CCommon
