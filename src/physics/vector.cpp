/*
 * Holds the vector and quaternion operations kept out of the header: equality and hashing, signed
 * angles, rotation and text output. Rotation goes in two steps, AngleAxis building a unit
 * quaternion that operator* then applies to a point.
 */
#include "physics/vector.h"

#include <charconv>
#include <functional>

namespace {
int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }
bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
}  // namespace

bool CVector3::Equals(const CVector3& o) const { return SameDouble(x, o.x) && SameDouble(y, o.y) && SameDouble(z, o.z); }

// The shifts make component order count, so swapping x and y normally changes the hash.
std::size_t CVector3::GetHashCode() const {
  const std::hash<double> h;
  return h(x) ^ (h(y) << 2) ^ (h(z) >> 2);
}

// The cross product's side of the axis gives the sign. Exactly opposite vectors have a zero cross
// product, so they yield 0, not 180.
double CVector3::SignedAngle(const CVector3& from, const CVector3& to, const CVector3& axis) {
  return Angle(from, to) * Sign(Dot(axis, Cross(from, to)));
}

double CVector2::SignedAngle(const CVector2& from, const CVector2& to) {
  return Angle(from, to) * Sign(from.x * to.y - from.y * to.x);
}

std::string CVector3::ToString() const {
  return std::string("[") + FormatDouble(x) + "," + FormatDouble(y) + "," + FormatDouble(z) + "]";
}

// A quaternion holds half the angle: 90 degrees about z gives z = w = 0.7071.
CQuaternion CQuaternion::AngleAxis(double angle, const CVector3& axis) {
  if (axis.sqrMagnitude() == 0.0) return identity;
  const double h = angle * 0.017453292519943295 * 0.5;
  const CVector3 a = axis.normalized();
  const double s = std::sin(h);
  CQuaternion q(a.x * s, a.y * s, a.z * s, std::cos(h));
  const double m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (m > 0.0) q = CQuaternion(q.x / m, q.y / m, q.z / m, q.w / m);
  return q;
}

// Expands q into a rotation matrix, which is a pure rotation only for unit q.
CVector3 operator*(const CQuaternion& q, const CVector3& p) {
  const double x2 = q.x * 2.0, y2 = q.y * 2.0, z2 = q.z * 2.0;
  const double xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const double xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const double wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return CVector3((1.0 - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                  (xy + wz) * p.x + (1.0 - (xx + zz)) * p.y + (yz - wx) * p.z,
                  (xz - wy) * p.x + (yz + wx) * p.y + (1.0 - (xx + yy)) * p.z);
}

std::string FormatDouble(double v) {
  char buf[64];
  // to_chars writes no terminator, so r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
