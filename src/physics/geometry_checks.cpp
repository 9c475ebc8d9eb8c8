/*
 * Measures and validates a closed outline of 40 segments: its area, containment, distance to the
 * edge and self-crossing. Distance takes the minimum of SegmentDistance over the segments, and
 * SelfIntersection runs Cross on each pair of non-neighbours until one meets.
 */
#include "physics/geometry_checks.h"

#include <algorithm>

namespace geometry_checks {

std::string Fmt(double v) { return FormatDouble(v); }

double SegmentDistance(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A zero-length segment takes t = 0, so the result is the distance to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

double Polygon::SignedArea() const {
  double s = 0;
  // Shoelace sum: positive when the vertices run counter-clockwise with y up.
  for (int i = 0; i < 40; ++i) s += p_[i].x * p_[i + 1].y - p_[i + 1].x * p_[i].y;
  return s * 0.5;
}

bool Polygon::Contains(Vec v) const {
  bool in = false;
  for (int i = 0; i < 40; ++i) {
    const Vec a = p_[i], b = p_[i + 1];
    // The half-open test counts a shared vertex once and skips horizontal edges, so the division
    // below never meets zero.
    if ((a.y > v.y) != (b.y > v.y)) {
      const double x = a.x + (v.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (v.x < x) in = !in;
    }
  }
  return in;
}

double Polygon::Distance(Vec v) const {
  double d = 1e300;
  for (int i = 0; i < 40; ++i) d = std::min(d, SegmentDistance(v, p_[i], p_[i + 1]));
  return d;
}

namespace {
double Orient(Vec a, Vec b, Vec c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }
bool Cross(Vec a, Vec b, Vec c, Vec d) {
  const double o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  // Touching counts as meeting; the bounding-box overlap rejects collinear segments that lie
  // apart.
  return ((o1 > 0) != (o2 > 0) || o1 == 0 || o2 == 0) && ((o3 > 0) != (o4 > 0) || o3 == 0 || o4 == 0) &&
         std::max(std::min(a.x, b.x), std::min(c.x, d.x)) <= std::min(std::max(a.x, b.x), std::max(c.x, d.x)) &&
         std::max(std::min(a.y, b.y), std::min(c.y, d.y)) <= std::min(std::max(a.y, b.y), std::max(c.y, d.y));
}
}  // namespace

std::string Polygon::SelfIntersection() const {
  for (int i = 0; i < 40; ++i)
    for (int j = i + 1; j < 40; ++j) {
      if (j == i + 1 || (i == 0 && j == 39)) continue;  // neighbours share a vertex
      if (Cross(p_[i], p_[i + 1], p_[j], p_[j + 1]))
        return "segment " + std::to_string(i) + "-" + std::to_string(i + 1) + " meets segment " + std::to_string(j) + "-" +
               std::to_string(j + 1);
    }
  return {};
}

}  // namespace geometry_checks
