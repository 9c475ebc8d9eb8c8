#include "physics/guide.h"

#include <cmath>
#include <limits>
#include <utility>

#include "physics/ball_groups.h"
#include "physics/common_geometry.h"
#include "physics/pool.h"


namespace {
constexpr double kFar = 1000.0;
// A quarter turn as a single-precision constant (very slightly more than pi/2): a ball exactly
// beside the cue ball still counts as ahead of it.
constexpr double kQuarterTurnFloat = 1.5707963705062866;
constexpr double kQuarterTurn = 1.5707963267948966;

// Angle of v counter-clockwise from +x, in degrees.
double CcwAngle(const CVector3& v) { return -CVector3::SignedAngle(v, CVector3::right, CVector3::forward); }

bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace


void CGuide::Show() {
  Active = true;
  Notify();
}

void CGuide::Hide() {
  Active = false;
  Notify();
}

double CGuide::AimLength() const {
  if (!ObjectCue) return 0.0;
  const double minAim = ObjectCue->GetMinAim(), maxAim = ObjectCue->GetMaxAim();
  return minAim + ObjectCue->GetAimLevel() * (maxAim - minAim) / 11.0;
}

double CGuide::ColliseBall(const CRay& ray, CVector3& BallPos, int& BallId) const {
  double best = std::numeric_limits<double>::max();
  bool hit = false;
  if (!ObjectTable) return -1.0;
  for (int i = 1; i < ObjectTable->BallCount(); ++i) {
    // Ball states play no part: balls under the table or in the tray lie at depth 6, out of reach.
    const CBall& ball = ObjectTable->BallList[static_cast<std::size_t>(i)];
    const CVector3 B = ball.Position;
    const double dist = CCommon::GetDistance(B, ray);
    const double ang = CCommon::GetAngle(ray.direction, (B - ray.origin).normalized());
    const double m = (B - ray.origin).magnitude();
    const double b = std::sqrt(1.0 - dist * dist);
    const double c = std::sqrt(m * m - dist * dist);
    if (dist <= 1.0 && ang < kQuarterTurnFloat && c - b < best) {
      BallPos = B;
      BallId = ball.Id;
      best = c - b;
      hit = true;
    }
  }
  return hit ? best : -1.0;
}

double CGuide::ColliseLine(const CRay& ray) const {
  double result = -1.0, best = std::numeric_limits<double>::max();
  if (!ObjectTable) return result;
  const CVector2 o(ray.origin), far(ray.GetPoint(kFar));
  for (int i = 0; i + 1 < CPool::EDGE_COUNT; ++i) {
    const CVector3& p1 = ObjectTable->EdgeList[static_cast<std::size_t>(i)];
    const CVector3& p2 = ObjectTable->EdgeList[static_cast<std::size_t>(i + 1)];
    // The contact line lies one radius inside the cushion face.
    const CVector3 n = CVector3::Cross(p2 - p1, CVector3::forward).normalized();
    const CVector3 a = p1 + n * 0.5, c = p2 + n * 0.5;
    CVector2 I;
    if (CCommon::CheckLineSegmentIntersection(CVector2(a), CVector2(c), o, far, I)) {
      const double d = (I - o).magnitude();
      if (d < best) result = best = d;
    }
  }
  return result;
}

double CGuide::ColliseCorner(const CRay& ray) const {
  double result = -1.0, best = std::numeric_limits<double>::max();
  if (!ObjectTable) return result;
  for (const CVector3& V : ObjectTable->EdgeList) {
    const CVector3 toV = V - ray.origin;
    const double perp = CVector3::Cross(ray.direction, toV).magnitude();
    if (!(perp <= 0.5)) continue;
    const double ang = CCommon::GetAngle(ray.direction, toV);
    const double m = toV.magnitude();
    if (m < best && ang < kQuarterTurn) {
      // Where the cue ball's centre meets the circle of radius 0.5 around the vertex.
      result = std::sqrt(m * m - perp * perp) - std::sqrt(0.25 - perp * perp);
      best = m;
    }
  }
  return result;
}

void CGuide::ReadInputs(CastInputs& in) const {
  in.table = ObjectTable;
  in.cue = ObjectCue;
  in.state = ObjectTable ? static_cast<int>(ObjectTable->GetPoolState()) : -1;
  in.balls.clear();
  // Outside the aiming state the guide draws nothing, wherever the balls and the cue are: while
  // a shot runs it is not cast again at every step.
  if (!ObjectTable || !ObjectCue || ObjectTable->GetPoolState() != EPoolState::CueRotate) {
    in.target = -1;
    in.direction = CVector3::zero;
    in.aimLength = 0.0;
    return;
  }
  in.target = ObjectTable->GetTargetId();
  in.direction = ObjectCue->GetCurrentDirection();
  in.aimLength = AimLength();
  for (const CBall& b : ObjectTable->BallList) in.balls.push_back(b.Position);
}

void CGuide::FixedUpdate() {
  if (!Active) return;
  ReadInputs(scratch_);
  // NaN inputs never compare equal, so a table with one always casts (and draws nothing).
  if (haveCast_ && scratch_ == lastCast_) return;
  std::swap(lastCast_, scratch_);
  haveCast_ = true;
  for (CGuidePicture& p : ObjectAim3) p.On = false;
  if (!ObjectTable || !ObjectCue || ObjectTable->GetPoolState() != EPoolState::CueRotate) {
    Ghost.On = ObjectAim1.On = ObjectAim2.On = ObjectAim4.On = false;
    IsColliseBall = false;
    HitBallId = -1;
    Notify();
    return;
  }
  Ghost.On = ObjectAim1.On = true;

  const CVector3 origin = ObjectTable->BallList[0].Position;
  CVector3 dir = ObjectCue->GetCurrentDirection();
  dir.z = 0.0;
  if (!Finite(origin) || !Finite(dir)) {
    // Nothing sensible to cast: draw nothing rather than lines at infinity.
    Ghost.On = ObjectAim1.On = ObjectAim2.On = ObjectAim4.On = false;
    IsColliseBall = false;
    HitBallId = -1;
    Notify();
    return;
  }
  const CRay ray(origin, dir);

  CVector3 ballPos;
  int ballId = -1;
  const double ball = ColliseBall(ray, ballPos, ballId);
  const double line = ColliseLine(ray);
  const double corner = ColliseCorner(ray);
  double d = ball > 0.0 ? ball : kFar;
  if (line > 0.0 && line < d) d = line;
  if (corner > 0.0 && corner < d) d = corner;
  IsColliseBall = std::fabs(d - ball) < 1e-05;
  if (!IsColliseBall) ballId = -1;
  HitBallId = ballId;
  HitDistance = d;

  const CVector3 G = ray.GetPoint(d);
  Ghost.Position = CVector3(G.x, G.y, 2.0);
  const CVector3 G3(G.x, G.y, 2.0);

  const int target = ObjectTable->GetTargetId();
  bool allowed = true;
  // Only read for a hit ball; a target naming no group allows every ball.
  if (physics::IsGroupTarget(target) && !physics::InGroup(ballId, target)) allowed = false;

  const double phi = CcwAngle(ray.direction);
  const CVector2 gap = CVector2(G) - CVector2(origin);
  const double dist = gap.magnitude();
  ObjectAim1.Position = CVector3((origin.x + G.x) * 0.5, (origin.y + G.y) * 0.5, 2.5);
  ObjectAim1.Rotation = phi;
  ObjectAim1.Size = CVector2((dist - 1.0) / 5.0, 0.1);

  if (allowed && IsColliseBall) {
    const CVector3 A = ray.direction.normalized() * AimLength();
    CVector3 N = ballPos - G3;
    N.z = 0.0;
    const CVector3 U = N.normalized() * (std::cos(CCommon::GetAngle(A.normalized(), N.normalized())) * A.magnitude());
    const CVector3 W = A - U;

    ObjectAim2.On = true;
    ObjectAim2.Rotation = 180.0 + CcwAngle(W);
    ObjectAim2.Size = CVector2(W.magnitude(), 0.2);
    ObjectAim2.Position = G3 + W * 2.5;
    ObjectAim2.Position.z = 2.2;

    CGuidePicture& objectLine = ObjectAim3[static_cast<std::size_t>(ballId % 8)];
    objectLine.On = true;
    objectLine.Rotation = CcwAngle(U);
    objectLine.Size = CVector2(U.magnitude(), 0.2);
    objectLine.Position = ballPos + U * 2.5;
    objectLine.Position.z = 2.2;
  } else {
    ObjectAim2.On = false;
  }

  ObjectAim4.On = IsColliseBall && !allowed;
  // The marker sits on the ghost ball, in front of it.
  ObjectAim4.Position = CVector3(G.x, G.y, 1.9);
  Notify();
}
