// The collision pass: per ball in Id order, pocket capture, cushions, corners, later balls, then
// the rail result. The fast pass skips only tests that provably report nothing.
#include <algorithm>

#include "physics/pocket_capture.h"
#include "physics/pool.h"
#include "physics/rail_contacts.h"

template <bool kFast>
void CPool::CollisionPass() {
  const int n = BallCount();
  if (kFast && !HasBallMoving()) {
    // A table at rest: no ball can meet a rail or another ball, but a ball resting inside a
    // pocket radius is still captured.
    for (CBall& B : BallList) {
      B.HasTouch = false;
      if (!B.IsAlive()) continue;
      const int h = physics::FindPocket(HoleList, geometry_.FindCell(B.Position), B.Position);
      if (h >= 0) CaptureBall(B, HoleList[static_cast<std::size_t>(h)]);
    }
    return;
  }
  for (int c = 0; c < n; ++c) {
    CBall& B = BallList[static_cast<std::size_t>(c)];
    const CVector3 S = B.Position;
    B.HasTouch = false;
    const physics::Cell* startCell = kFast ? geometry_.FindCell(S) : nullptr;

    if (B.IsAlive()) {
      const int h = physics::FindPocket(HoleList, startCell, S);
      if (h >= 0) CaptureBall(B, HoleList[static_cast<std::size_t>(h)]);
    }

    // Rails. A ball at rest or out of play gets no response from them, so the fast pass skips it;
    // a moving ball only tests what its cell lists, and only what is within its step's reach.
    bool cushionTouched = false, cornerTouched = false;
    CVector3 cushionPos, cushionVel, cornerPos, cornerVel, cornerAt;
    const bool railsMatter = !kFast || (B.IsAlive() && B.Velocity != CVector3::zero);
    if (railsMatter) {
      const double travel = kFast ? (B.NewPosition - B.Position).magnitude() : 0.0;
      const physics::Cell* cell = (kFast && travel <= physics::TableGeometry::kGridTravel) ? startCell : nullptr;
      if (B.State != BallState::Pocket) {
        CVector3 np, nv;
        if (physics::FirstCushionContact<kFast>(geometry_, B, cell, travel, np, nv) >= 0 && B.IsAlive()) {
          IsTouchCushion = true;
          B.HasTouch = true;
          if (B.Id != 0) TouchCushionBalls.insert(B.Id);
          B.LastTouchBall = -1;
          PlaySound(EPoolSound::Cushion, std::min(B.Velocity.magnitude() / 10.0, 1.0));
          cushionPos = np;
          cushionVel = nv;
          cushionTouched = true;
        }
      }
      CVector3 np, nv;
      const int v = physics::FirstCornerContact<kFast>(geometry_, B, cell, travel, np, nv);
      if (v >= 0 && B.IsAlive()) {
        CornerTestRecords(B);
        B.LastTouchBall = -1;
        IsTouchCushion = true;
        B.HasTouch = true;
        PlaySound(EPoolSound::Cushion, std::min(B.Velocity.magnitude() / 20.0, 1.0));
        cornerPos = np;
        cornerVel = nv;
        cornerAt = geometry_.vertices[static_cast<std::size_t>(v)].p;
        cornerTouched = true;
      }
    }

    if (!kFast || B.IsAlive()) BallContacts<kFast>(c);

    // Rail results replace the whole velocity; the nearer one to the corner's vertex wins a tie.
    bool useCushion = cushionTouched, useCorner = cornerTouched;
    if (cushionTouched && cornerTouched) {
      useCushion = (cushionPos - cornerAt).magnitude() < (cornerPos - cornerAt).magnitude();
      useCorner = !useCushion;
    }
    if (useCushion) {
      B.SetPosition(cushionPos);
      B.Velocity = cushionVel;
    } else if (useCorner) {
      B.SetPosition(cornerPos);
      B.Velocity = cornerVel;
    }
  }
}

template void CPool::CollisionPass<true>();
template void CPool::CollisionPass<false>();
