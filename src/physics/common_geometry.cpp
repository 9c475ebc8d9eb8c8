/*
 * Intersects segments and lines with segments and circles, and holds the process-wide random
 * generator and a vector log line. The intersection functions keep no state, and the list form of
 * the circle test forwards to the fixed-size form. RandomNumber and SeedRandomNumber share one
 * generator created on first use, so a seed governs the draws made after it.
 */
#include "physics/common_geometry.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "physics/log.h"
#include "physics/random.h"

namespace CCommon {

bool CheckLineSegmentIntersection(const CVector2& p1, const CVector2& p2, const CVector2& p3, const CVector2& p4,
                                  CVector2& intersection) {
  const CVector2 d12 = p2 - p1;
  const CVector2 d34 = p4 - p3;
  const double D = d12.y * d34.x - d12.x * d34.y;
  const double t = ((p1.x - p3.x) * d34.y + (p3.y - p1.y) * d34.x) / D;
  // Parallel lines give D = 0: t is infinite when they lie apart, which leaves intersection
  // untouched, and NaN when they coincide, which the range test below refuses.
  if (std::isinf(t)) return false;
  intersection = p1 + d12 * t;
  if (!(t >= 0.0 && t <= 1.0)) return false;  // also false for NaN
  const double u = (d12.y * (p3.x - p1.x) + d12.x * (p1.y - p3.y)) / (-D);
  return u >= 0.0 && u <= 1.0;
}

CircleIntersections CheckLineCircleIntersections(const CVector3& c, double r, const CVector3& p1, const CVector3& p2) {
  CircleIntersections out;
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double A = dx * dx + dy * dy;
  // Points this close together give no direction, and A is a divisor below.
  if (A <= 1e-07) return out;
  const double ox = p1.x - c.x, oy = p1.y - c.y;
  const double B = 2.0 * (ox * dx + oy * dy);
  const double C = ox * ox + oy * oy - r * r;
  const double disc = B * B - 4.0 * A * C;
  if (disc < -1e-07) return out;
  if (disc > -1e-07 && disc < 1e-07) {
    const double t = -B / (2.0 * A);
    out.Points[0] = CVector3(p1.x + dx * t, p1.y + dy * t, 0.0);
    out.Count = 1;
    return out;
  }
  // The smaller root is the entry point going from p1 towards p2, and t may lie outside 0..1.
  // Centre (0,0), r = 1, p1 (-3,0), p2 (-2,0): A = 1, B = -6, C = 8, disc = 4, t = 2, point
  // (-1,0).
  const double t = (-B - std::sqrt(disc)) / (2.0 * A);
  out.Points[0] = CVector3(p1.x + dx * t, p1.y + dy * t, 0.0);
  out.Points[1] = out.Points[0];
  out.Count = 2;
  return out;
}

void CheckLineCircleIntersections(const CVector3& c, double r, const CVector3& p1, const CVector3& p2,
                                  std::vector<CVector3>& intersections) {
  intersections.clear();
  const CircleIntersections hits = CheckLineCircleIntersections(c, r, p1, p2);
  for (int i = 0; i < hits.Count; ++i) intersections.push_back(hits[i]);
}

namespace {
std::optional<CSeededRandom>& Generator() {
  static std::optional<CSeededRandom> g;
  if (!g) {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    g.emplace(static_cast<std::uint64_t>(now));
  }
  return g;
}
}  // namespace

int RandomNumber(int Min, int Max) {
  if (Max <= Min) return Min;
  return Generator()->Range(Min, Max);
}

void SeedRandomNumber(std::uint64_t seed) { Generator().emplace(seed); }

void LogVector(const CVector3& v) {
  physics::Log(std::string("[") + FormatDouble(v.x) + ", " + FormatDouble(v.y) + "," + FormatDouble(v.z) + "]");
}

}  // namespace CCommon
