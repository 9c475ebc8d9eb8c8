#include "physics/rail_contacts.h"

#include <algorithm>
#include <cmath>

#include "physics/common_geometry.h"
#include "physics/pool.h"

namespace physics {

namespace {
CVector3 Reflect2D(const CVector3& v, const CVector3& n) {
  return CVector3(CVector2::Reflect(CVector2(v), CVector2(n)) * 0.95);
}
}  // namespace

bool CushionContact(const CBall& Ball, const Segment& s, CVector3& NewPosition, CVector3& NewVelocity) {
  const CVector3 P = Ball.Position, Q = Ball.NewPosition, v = Ball.Velocity;
  NewPosition = CVector3::zero;
  NewVelocity = CVector3::zero;
  if (v == CVector3::zero) return false;
  CVector2 I;
  if (!(CCommon::CheckLineSegmentIntersection(s.a, s.c, P, Q, I) && CVector3::Angle(s.n, Q - P) >= 90.0)) {
    // Already beyond the line: look back from Q through P.
    const CVector3 M = Q + (P - Q).normalized() * 1000.0;
    if (!CCommon::CheckLineSegmentIntersection(s.a, s.c, Q, M, I)) return false;
    if (!(CVector3::Angle(s.n, Q - P) > 90.0 && CVector3::Angle(s.c - s.a, P - s.a) < 90.0 &&
          CVector3::Angle(s.a - s.c, P - s.c) < 90.0))
      return false;
  }
  NewVelocity = Reflect2D(v, s.n);
  NewPosition = CVector3(I.x, I.y, 0.0) - v.normalized() * 1e-05;
  return true;
}

bool CornerContact(const CBall& Ball, const Vertex& vx, CVector3& NewPosition, CVector3& NewVelocity) {
  const CVector3 P = Ball.Position, Q = Ball.NewPosition, v = Ball.Velocity;
  NewPosition = CVector3::zero;
  NewVelocity = CVector3::zero;
  if (v == CVector3::zero) return false;
  // A ball that starts the step already inside the corner's circle (set moving there by a ball
  // contact in the step before, after its rail tests) and heads into the rail would pass the
  // corner unseen and leave the table: it meets the corner where it stands.
  const CVector3 out = P - vx.p;
  const double depth = out.magnitude();
  if (depth < 0.5 && depth > 0.0 && CVector3::Dot(v, out) < 0.0) {
    const CVector3 nrm = out.normalized();
    if (std::fabs(vx.normalsAngle - (CCommon::GetAngle(vx.n1, nrm) + CCommon::GetAngle(vx.n2, nrm))) < 1e-05) {
      if (Ball.IsAlive()) {
        NewPosition = vx.p + nrm * 0.5;
        NewVelocity = Reflect2D(v, nrm);
      }
      return true;
    }
  }
  const CCommon::CircleIntersections hits = CCommon::CheckLineCircleIntersections(vx.p, 0.5, P, Q);
  if (hits.empty()) return false;
  const double travel = (Q - P).magnitude();
  for (int k = 0; k < hits.size(); ++k) {
    const CVector3& X = hits[k];
    const CVector3 nrm = (X - vx.p).normalized();
    if (travel >= (X - Q).magnitude() && travel >= (X - P).magnitude() &&
        std::fabs(vx.normalsAngle - (CCommon::GetAngle(vx.n1, nrm) + CCommon::GetAngle(vx.n2, nrm))) < 1e-05) {
      if (Ball.IsAlive()) {
        NewPosition = X - (Q - P).normalized() * 1e-05;
        NewVelocity = Reflect2D(v, nrm);
      }
      return true;
    }
  }
  return false;
}

template <bool kFast>
int FirstCushionContact(const TableGeometry& g, const CBall& B, const Cell* cell, double travelSq, CVector3& NewPosition,
                        CVector3& NewVelocity) {
  const CVector3 P = B.Position;
  // (travel + kReach)^2 from above without the root: 2 sqrt(s) <= 2 max(1, s).
  const double reachSq = travelSq + 2.0 * kReach * std::max(1.0, travelSq) + kReach * kReach;
  std::uint64_t segs = cell ? cell->segments : kAllSegments;
  while (segs) {
    const int i = PopLowest(segs);
    const Segment& seg = g.segments[static_cast<std::size_t>(i)];
    if (kFast) {
      // Only a segment whose contact line the step can reach, or one the centre lies behind
      // within its extent (the backward test).
      const double sd = (P.x - seg.a.x) * seg.n.x + (P.y - seg.a.y) * seg.n.y;
      const double td = (P.x - seg.a.x) * seg.ux + (P.y - seg.a.y) * seg.uy;
      const double out = td < 0.0 ? -td : (td > seg.length ? td - seg.length : 0.0);
      const bool nearLine = sd * sd + out * out <= reachSq;
      const bool behind = sd <= kReach && td >= -kReach && td <= seg.length + kReach;
      if (!nearLine && !behind) continue;
    }
    if (CushionContact(B, seg, NewPosition, NewVelocity)) return i;
  }
  return -1;
}

template <bool kFast>
int FirstCornerContact(const TableGeometry& g, const CBall& B, const Cell* cell, double travelSq, CVector3& NewPosition,
                       CVector3& NewVelocity) {
  const CVector3 P = B.Position;
  std::uint64_t verts = cell ? cell->vertices : kAllVertices;
  if (kFast && g.lastVertexRepeatsFirst) verts &= ~(std::uint64_t{1} << 40);
  // The corner test's point lies at most sqrt(0.5) from the vertex. (travel + a)^2 from above
  // without the root: 2 sqrt(s) <= 1 + s.
  const double a = 0.75 + kReach;
  const double cornerReachSq = travelSq + a * (1.0 + travelSq) + a * a;
  while (verts) {
    const int i = PopLowest(verts);
    const Vertex& vx = g.vertices[static_cast<std::size_t>(i)];
    if (kFast) {
      const double dx = P.x - vx.p.x, dy = P.y - vx.p.y;
      if (dx * dx + dy * dy > cornerReachSq) continue;
    }
    // Only where the centre lies beyond the vertex, outside the wedge of its two segments.
    if (CVector3::Angle(vx.toPrev, P - vx.p) + CVector3::Angle(vx.toNext, P - vx.p) > 180.0 &&
        CornerContact(B, vx, NewPosition, NewVelocity))
      return i;
  }
  return -1;
}

template int FirstCushionContact<true>(const TableGeometry&, const CBall&, const Cell*, double, CVector3&, CVector3&);
template int FirstCushionContact<false>(const TableGeometry&, const CBall&, const Cell*, double, CVector3&, CVector3&);
template int FirstCornerContact<true>(const TableGeometry&, const CBall&, const Cell*, double, CVector3&, CVector3&);
template int FirstCornerContact<false>(const TableGeometry&, const CBall&, const Cell*, double, CVector3&, CVector3&);

}  // namespace physics

bool CPool::CheckBallTouchCushion(CBall& Ball, const CVector3& p1, const CVector3& p2, CVector3& NewPosition,
                                  CVector3& NewVelocity) {
  physics::Segment s;
  s.n = CVector3::Cross(p2 - p1, CVector3::forward).normalized();
  s.a = p1 + s.n * 0.5;
  s.c = p2 + s.n * 0.5;
  return physics::CushionContact(Ball, s, NewPosition, NewVelocity);
}

bool CPool::CheckBallTouchCorner(CBall& Ball, const CVector3& p, const CVector3& n1, const CVector3& n2,
                                 CVector3& NewPosition, CVector3& NewVelocity) {
  physics::Vertex vx;
  vx.p = p;
  vx.n1 = n1;
  vx.n2 = n2;
  vx.normalsAngle = CCommon::GetAngle(n1, n2);
  const bool hit = physics::CornerContact(Ball, vx, NewPosition, NewVelocity);
  if (hit && Ball.IsAlive()) CornerTestRecords(Ball);
  return hit;
}

void CPool::CornerTestRecords(CBall& Ball) {
  IsTouchCushion = true;
  if (Ball.Id != 0) TouchCushionBalls.insert(Ball.Id);
  Ball.LastTouchBall = -1;
  PlaySound(EPoolSound::Cushion, std::min(Ball.Velocity.magnitude() / 10.0, 1.0));
}
