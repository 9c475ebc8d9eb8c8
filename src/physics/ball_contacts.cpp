#include "physics/ball_contacts.h"

#include <algorithm>
#include <cmath>

#include "physics/common_geometry.h"
#include "physics/pool.h"

namespace physics {

bool BallsTouch(const CBall& Ball1, const CBall& Ball2) {
  if (Ball1.LastTouchBall != -1 && Ball1.LastTouchBall == Ball2.Id && Ball2.LastTouchBall == Ball1.Id) return false;
  const CVector3 d = Ball2.Position - Ball1.Position;
  const CVector3 r = Ball2.Velocity - Ball1.Velocity;
  const CVector3 dn = Ball2.NewPosition - Ball1.NewPosition;
  if (CVector3::Dot(d, r) >= 0.0) return false;
  if (dn.sqrMagnitude() - 1.0 < 0.0) return true;
  const CRay ray(d, r);
  const double perp = CVector3::Cross(ray.direction, -d).magnitude();
  const double along = std::sqrt(d.sqrMagnitude() - perp * perp);
  return perp - 1.0 < 0.0 && along < (d - dn).magnitude();
}

void ContactNormals(const CBall& B, const CBall& B2, CVector3& N12, CVector3& N21) {
  const CVector3 p1 = B.Position, v1 = B.Velocity, p2 = B2.Position, v2 = B2.Velocity;
  const CRay ray(p1, v1 - v2);
  const double dist = (p2 - p1).magnitude();
  const double perp = CVector3::Cross(ray.direction, p2 - p1).magnitude();
  const double f = std::sqrt(std::fabs(1.0 - perp * perp));
  const double h = std::sqrt(std::fabs(dist * dist - perp * perp));
  const double rel = (v1 - v2).magnitude();
  // The time until the centres are one diameter apart, less a margin.
  double a = 0.0;
  if (rel > 0.0001) {
    a = (h - f) / rel - 0.0001;
    if (a < 0.0) a = 0.0;
  }
  const CVector3 m = p1 + v1 * a;
  const CVector3 t = p2 + v2 * a;
  N12 = t - m;
  N21 = m - t;
}

void ExchangeNormalParts(CBall& B, CBall& B2, const CVector3& N12, const CVector3& N21, const CVector3& V1,
                         const CVector3& V2, const SpinPush* spin) {
  const double bounce = B.Bouncing, keep = B.Inertial;
  if (V1 != CVector3::zero) {
    const CVector3 C = N12.normalized() * (std::cos(CCommon::GetAngle(N12, V1)) * V1.magnitude());
    B2.AddForce(C * bounce);
    B.AddForce(-C * bounce + C * keep);
    if (spin) {
      const CVector3 w = CQuaternion::AngleAxis(spin->theta, CVector3::forward) * V1;
      B.AddForce(w * spin->ratio * spin->scale);
    }
  }
  if (V2 != CVector3::zero) {
    const CVector3 D = N21.normalized() * (std::cos(CCommon::GetAngle(N21, V2)) * V2.magnitude());
    B.AddForce(D * bounce);
    B2.AddForce(-D * bounce + D * keep);
  }
}

}  // namespace physics

bool CPool::CheckBallTouchBall(const CBall& Ball1, const CBall& Ball2) const { return physics::BallsTouch(Ball1, Ball2); }

template <bool kFast>
void CPool::BallContacts(int c) {
  CBall& B = BallList[static_cast<std::size_t>(c)];
  const int n = BallCount();
  for (int j = c + 1; j < n; ++j) {
    CBall& B2 = BallList[static_cast<std::size_t>(j)];
    if (!(B.IsAlive() && B2.IsAlive())) continue;
    if (kFast) {
      // Two resting balls never approach each other.
      if (!B.IsMoving() && !B2.IsMoving()) continue;
      // A contact needs |d| < 1 + |d - dn|; the L1 norm bounds |d - dn| from above.
      const double dx = B2.Position.x - B.Position.x, dy = B2.Position.y - B.Position.y, dz = B2.Position.z - B.Position.z;
      const double ex = dx - (B2.NewPosition.x - B.NewPosition.x), ey = dy - (B2.NewPosition.y - B.NewPosition.y),
                   ez = dz - (B2.NewPosition.z - B.NewPosition.z);
      const double bound = 1.0 + std::fabs(ex) + std::fabs(ey) + std::fabs(ez) + physics::kReach;
      if (dx * dx + dy * dy + dz * dz > bound * bound) continue;
    }
    if (!physics::BallsTouch(B, B2)) continue;
    Contact(c, j);
  }
}

void CPool::Contact(int c, int j) {
  CBall& B = BallList[static_cast<std::size_t>(c)];
  CBall& B2 = BallList[static_cast<std::size_t>(j)];
  IsTouchBall = true;
  if (c == 0 && FirstTouchId == -1) {
    FirstTouchId = j;
    if (Listener) Listener->OnFirstTouchBall(B2);
  }
  B.LastTouchBall = B2.Id;
  B2.LastTouchBall = B.Id;
  CVector3 N12, N21;
  physics::ContactNormals(B, B2, N12, N21);
  const CVector3 V1 = B.Velocity, V2 = B2.Velocity;
  PlaySound(EPoolSound::Ball, std::min((V1.magnitude() + V2.magnitude()) * 0.5 / 40.0, 1.0));
  physics::SpinPush spin;
  const bool withSpin = c == 0 && !IsBall0Curve && V1 != CVector3::zero;
  if (withSpin) {
    spin.theta = ObjectSpin ? ObjectSpin->GetAngle() : 0.0;
    spin.ratio = ObjectSpin ? ObjectSpin->GetRatio() : 0.0;
    spin.scale = ObjectCue ? ObjectCue->GetMinSpin() + ObjectCue->GetSpinLevel() * (ObjectCue->GetMaxSpin() - ObjectCue->GetMinSpin()) / 11.0
                           : 0.0;
  }
  physics::ExchangeNormalParts(B, B2, N12, N21, V1, V2, withSpin ? &spin : nullptr);
  if (withSpin) IsBall0Curve = true;
}

template void CPool::BallContacts<true>(int);
template void CPool::BallContacts<false>(int);
