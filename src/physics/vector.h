// Double-precision value types of the table: every position, velocity, impulse and outline point.
// The display works in single precision; values are narrowed only when handed to a picture.
#pragma once
#include <cmath>
#include <cstddef>
#include <string>

// Provides the double-precision vector arithmetic of the physics, with a ray and a quaternion
// built on it. The 3D and 2D vectors convert into each other implicitly, dropping z one way and
// setting it to 0 the other, so mixed expressions compile without a cast. Normalizing and angle
// functions return zero for vectors too short to have a direction, instead of dividing by almost
// nothing. Both Angle functions share one core that rounds the cosine to single precision, so 2D
// and 3D results follow the same rule.
struct CVector2;

struct CVector3 {
  double x = 0.0, y = 0.0, z = 0.0;

  // Vectors of this length or shorter normalize to zero.
  static constexpr double kEpsilon = 1e-05;
  // Compared with the product of two lengths in AngleFromDot, not with a single length.
  static constexpr double kEpsilonNormalSqrt = 1e-15;
  // Only declared here, because the type is still incomplete; the constexpr definitions follow
  // both vector types.
  static const CVector3 zero;
  static const CVector3 forward;  // the table's normal, pointing away from the viewer
  static const CVector3 right;

  constexpr CVector3() = default;
  constexpr CVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  constexpr CVector3(double x_, double y_) : x(x_), y(y_), z(0.0) {}
  // From the engine's single-precision vectors: each component widened exactly.
  static constexpr CVector3 FromFloat(float fx, float fy, float fz = 0.0f) {
    return CVector3(static_cast<double>(fx), static_cast<double>(fy), static_cast<double>(fz));
  }
  inline CVector3(const CVector2& v);  // z = 0

  void Set(double nx, double ny, double nz) { x = nx; y = ny; z = nz; }
  void Set(const CVector3& v) { *this = v; }

  friend constexpr CVector3 operator+(const CVector3& a, const CVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr CVector3 operator-(const CVector3& a, const CVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr CVector3 operator*(const CVector3& a, double d) { return {a.x * d, a.y * d, a.z * d}; }
  friend constexpr CVector3 operator*(double d, const CVector3& a) { return {a.x * d, a.y * d, a.z * d}; }
  friend constexpr CVector3 operator/(const CVector3& a, double d) { return {a.x / d, a.y / d, a.z / d}; }
  friend constexpr CVector3 operator-(const CVector3& a) { return {-a.x, -a.y, -a.z}; }
  // Exact comparison: the physics assigns exact zeros and tests for them.
  friend constexpr bool operator==(const CVector3& a, const CVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  // Defined as the negation of ==, so a vector holding NaN differs even from itself; use Equals
  // where NaN must match.
  friend constexpr bool operator!=(const CVector3& a, const CVector3& b) { return !(a == b); }
  // The sum is complete before it is assigned, so adding a vector to itself doubles every
  // component.
  CVector3& operator+=(const CVector3& b) { return *this = *this + b; }
  CVector3& operator-=(const CVector3& b) { return *this = *this - b; }

  // Like ==, except that NaN equals NaN.
  bool Equals(const CVector3& o) const;
  std::size_t GetHashCode() const;

  // Avoids the square root; compare it with squared limits.
  double sqrMagnitude() const { return x * x + y * y + z * z; }
  double magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  static double Magnitude(const CVector3& v) { return v.magnitude(); }
  static double SqrMagnitude(const CVector3& v) { return v.sqrMagnitude(); }

  // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A NaN length fails the comparison and also
  // gives zero, so callers must expect a result without direction.
  static CVector3 Normalize(const CVector3& v) {
    const double m = v.magnitude();
    if (m > kEpsilon) return CVector3(v.x / m, v.y / m, v.z / m);
    return zero;
  }
  // Changes the vector in place, while the static overload and normalized() return a new one.
  void Normalize() { *this = Normalize(*this); }
  CVector3 normalized() const { return Normalize(*this); }

  static constexpr double Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters: right × (0, 1, 0) gives forward, and swapping the operands negates it.
  static constexpr CVector3 Cross(const CVector3& a, const CVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Unsigned angle in degrees; the cosine is rounded to single precision before the arc cosine.
  static double Angle(const CVector3& from, const CVector3& to);
  // Positive when the turn from `from` to `to` is counter-clockwise about the axis: right to (0,
  // 1, 0) about forward is +90. Only the axis's direction matters, not its length.
  static double SignedAngle(const CVector3& from, const CVector3& to, const CVector3& axis);

  std::string ToString() const;
};

struct CVector2 {
  double x = 0.0, y = 0.0;

  static constexpr double kEpsilon = 1e-05;
  static constexpr double kEpsilonNormalSqrt = 1e-15;
  static const CVector2 zero;
  static const CVector2 up;

  constexpr CVector2() = default;
  constexpr CVector2(double x_, double y_) : x(x_), y(y_) {}
  constexpr CVector2(const CVector3& v) : x(v.x), y(v.y) {}  // drops z
  static constexpr CVector2 FromFloat(float fx, float fy) { return CVector2(static_cast<double>(fx), static_cast<double>(fy)); }

  friend constexpr CVector2 operator+(const CVector2& a, const CVector2& b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr CVector2 operator-(const CVector2& a, const CVector2& b) { return {a.x - b.x, a.y - b.y}; }
  // Multiplies component by component; use Dot for the scalar product.
  friend constexpr CVector2 operator*(const CVector2& a, const CVector2& b) { return {a.x * b.x, a.y * b.y}; }
  friend constexpr CVector2 operator/(const CVector2& a, const CVector2& b) { return {a.x / b.x, a.y / b.y}; }
  friend constexpr CVector2 operator*(const CVector2& a, double d) { return {a.x * d, a.y * d}; }
  friend constexpr CVector2 operator*(double d, const CVector2& a) { return {a.x * d, a.y * d}; }
  friend constexpr CVector2 operator/(const CVector2& a, double d) { return {a.x / d, a.y / d}; }
  // The factor is widened before multiplying, so 0.1f keeps its single-precision value instead of
  // becoming the double 0.1.
  friend constexpr CVector2 operator*(const CVector2& a, float f) { return a * static_cast<double>(f); }
  friend constexpr CVector2 operator*(float f, const CVector2& a) { return a * static_cast<double>(f); }
  friend constexpr CVector2 operator/(const CVector2& a, float f) { return a / static_cast<double>(f); }
  friend constexpr CVector2 operator-(const CVector2& a) { return {-a.x, -a.y}; }
  friend constexpr bool operator==(const CVector2& a, const CVector2& b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(const CVector2& a, const CVector2& b) { return !(a == b); }

  double sqrMagnitude() const { return x * x + y * y; }
  double magnitude() const { return std::sqrt(x * x + y * y); }
  CVector2 normalized() const {
    const double m = magnitude();
    if (m > kEpsilon) return CVector2(x / m, y / m);
    return zero;
  }
  void Normalize() { *this = normalized(); }

  static constexpr double Dot(const CVector2& a, const CVector2& b) { return a.x * b.x + a.y * b.y; }
  // The z component of the 3D cross product: positive when v lies counter-clockwise of this
  // vector, 0 when they are parallel.
  constexpr double Cross(const CVector2& v) const { return x * v.y - y * v.x; }
  // The normal must have unit length, since its length enters the result squared. (1, -1) against
  // normal (0, 1) has dot product -1, so 2 is added to y, giving (1, 1). A zero normal returns the
  // direction unchanged. Flipping the normal's sign makes no difference.
  static constexpr CVector2 Reflect(const CVector2& inDirection, const CVector2& inNormal) {
    return inDirection + inNormal * (-2.0 * Dot(inDirection, inNormal));
  }
  static double Angle(const CVector2& from, const CVector2& to);
  // Positive when `to` lies counter-clockwise of `from`; 0 for parallel or opposite vectors.
  static double SignedAngle(const CVector2& from, const CVector2& to);
};

// Stands here because it reads members of CVector2, which must be complete first.
inline CVector3::CVector3(const CVector2& v) : x(v.x), y(v.y), z(0.0) {}

// constexpr fixes these values at compile time, so static initializers elsewhere can use them
// whatever their order; inline lets several source files include the header.
inline constexpr CVector3 CVector3::zero{0.0, 0.0, 0.0};
inline constexpr CVector3 CVector3::forward{0.0, 0.0, 1.0};
inline constexpr CVector3 CVector3::right{1.0, 0.0, 0.0};
inline constexpr CVector2 CVector2::zero{0.0, 0.0};
inline constexpr CVector2 CVector2::up{0.0, 1.0};

namespace physics_detail {
inline constexpr double kRad2Deg = 57.29577951308232;
// The shared core of both Angle functions: the cosine passes through single precision.
inline double AngleFromDot(double dot, double sqrA, double sqrB) {
  // One root of the product replaces two separate lengths.
  const double d = std::sqrt(sqrA * sqrB);
  // A zero vector has no angle; returning 0 avoids 0/0. The tray relies on this for a ball at rest
  // in a cup.
  if (d < CVector3::kEpsilonNormalSqrt) return 0.0;
  // Very small angles vanish here: at 0.01 degrees the cosine is about 1 - 1.5e-08, which rounds
  // to 1.0f and gives exactly 0.
  float c = static_cast<float>(dot / d);
  // Rounding can push the cosine just outside -1 to 1, where acos would return NaN.
  if (c < -1.0f) c = -1.0f;
  if (c > 1.0f) c = 1.0f;
  return std::acos(static_cast<double>(c)) * kRad2Deg;
}
}  // namespace physics_detail

inline double CVector3::Angle(const CVector3& from, const CVector3& to) {
  return physics_detail::AngleFromDot(Dot(from, to), from.sqrMagnitude(), to.sqrMagnitude());
}
inline double CVector2::Angle(const CVector2& from, const CVector2& to) {
  return physics_detail::AngleFromDot(Dot(from, to), from.sqrMagnitude(), to.sqrMagnitude());
}

// A ray: origin and a unit direction (zero when the given direction is no longer than 1e-05).
struct CRay {
  CVector3 origin;
  CVector3 direction;
  CRay() = default;
  CRay(const CVector3& o, const CVector3& d) : origin(o), direction(d.normalized()) {}
  // Since the direction has unit length, distance is measured in table units. With a zero
  // direction, a finite distance gives the origin.
  CVector3 GetPoint(double distance) const { return origin + direction * distance; }
};

// Only its rotation about the table's normal is used.
struct CQuaternion {
  // The defaults form the identity rotation, so a default-constructed quaternion turns nothing.
  double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
  static constexpr double kEpsilon = 1e-06;
  static const CQuaternion identity;

  constexpr CQuaternion() = default;
  // Stores the components as given without normalizing; a caller that wants a pure rotation must
  // pass unit length.
  constexpr CQuaternion(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

  // angle in degrees
  static CQuaternion AngleAxis(double angle, const CVector3& axis);
  friend CVector3 operator*(const CQuaternion& q, const CVector3& p);
};
inline constexpr CQuaternion CQuaternion::identity{0.0, 0.0, 0.0, 1.0};

// Shortest text that reads back to the same double (the default decimal formatting).
std::string FormatDouble(double v);
