// Plain polygon helpers for validating a table outline and for tests; not used by the simulation.
#pragma once
#include <array>
#include <cmath>
#include <string>

#include "physics/vector.h"

namespace geometry_checks {

struct Vec {
  double x = 0.0, y = 0.0;
};

// round2 of an outline marker: widen, scale by 100, round half to even, scale back.
inline double Round2(float v) { return std::nearbyint(static_cast<double>(v) * 100.0) / 100.0; }

std::string Fmt(double v);

double SegmentDistance(Vec p, Vec a, Vec b);

// The closed outline of vertices 0..39 (vertex 40 repeats vertex 0).
class Polygon {
 public:
  explicit Polygon(const std::array<Vec, 41>& pts) : p_(pts) {}
  double SignedArea() const;
  bool Contains(Vec v) const;
  double Distance(Vec v) const;  // to the nearest outline segment
  std::string SelfIntersection() const;

 private:
  std::array<Vec, 41> p_;
};

}  // namespace geometry_checks
