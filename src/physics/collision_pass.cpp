// The collision pass: per ball in Id order, pocket capture, cushions, corners, later balls, then
// the rail result. The fast pass skips only tests that provably report nothing.
#include <algorithm>

#include "physics/pocket_capture.h"
#include "physics/pool.h"
#include "physics/rail_contacts.h"

template <bool kFast>
void CPool::CollisionPass(bool anyMoving) {
  const int n = BallCount();
  if (kFast && !anyMoving) {
    // A table at rest: no ball can meet a rail or another ball, but a ball resting inside a
    // pocket radius is still captured.
    for (CBall& B : BallList) {
      B.HasTouch = false;
      if (!B.IsAlive()) continue;
      const physics::Cell* cell = geometry_.FindCell(B.Position);
      if (cell && !cell->holes) continue;
      const int h = physics::FindPocket(HoleList, cell, B.Position);
      if (h >= 0) CaptureBall(B, HoleList[static_cast<std::size_t>(h)]);
    }
    return;
  }
  if (kFast) broad_.Load(BallList);
  for (int c = 0; c < n; ++c) {
    CBall& B = BallList[static_cast<std::size_t>(c)];
    B.HasTouch = false;
    if (!kFast) {
      BallTurn<false>(c, nullptr, 0.0, true);
      continue;
    }
    // A ball out of play gets no response from rails or balls and is not captured again.
    if (!B.IsAlive()) continue;
    // A settled ball rests where a pass has found it outside every pocket: only a moving later
    // ball can reach it.
    if (B.Settled) {
      if (broad_.Candidates(c, c + 1)) BallTurn<true>(c, geometry_.FindCell(B.Position), 0.0, false);
      continue;
    }
    using Geometry = physics::TableGeometry;
    const std::uint16_t code = geometry_.CellCode(B.Position);
    if (code & Geometry::kCodeHoles) {
      const physics::Cell* cell = geometry_.CellOf(code);
      if (physics::FindPocket(HoleList, cell, B.Position) >= 0) {
        BallTurn<true>(c, cell, 0.0, false);
        continue;
      }
    }
    // Rails matter for a moving ball whose cell lists something within reach (a ball travelling
    // farther than a cell allows, or outside the grid, gets the full scan).
    // The broad phase holds B as it is now (every contact so far has updated it): moving is
    // Velocity != 0, and a travel bound within the cell's reach puts the exact travel there too.
    bool rails = false, whole = false;
    double travelSq = 0.0;
    if (broad_.Moving(c)) {
      constexpr double kCellTravelSq = Geometry::kGridTravel * Geometry::kGridTravel;
      const bool near = broad_.TravelBound(c) <= Geometry::kGridTravel;
      if (!near || (code & Geometry::kCodeRails)) {
        travelSq = (B.NewPosition - B.Position).sqrMagnitude();
        whole = !(travelSq <= kCellTravelSq);
        rails = true;
      }
    }
    if (rails || broad_.Candidates(c, c + 1)) BallTurn<true>(c, whole ? nullptr : geometry_.CellOf(code), travelSq, rails);
  }
}

// One ball's turn after its capture test: rails (when `rails`), later balls, the rail result. The
// fast pass comes here only for a ball with something to do; `cell` and `travelSq` are its cell
// (null: everything) and squared travel. The reference pass runs everything for every ball.
template <bool kFast>
void CPool::BallTurn(int c, const physics::Cell* cell, double travelSq, bool rails) {
  CBall& B = BallList[static_cast<std::size_t>(c)];
  if (B.IsAlive()) {
    const int h = physics::FindPocket(HoleList, cell, B.Position);
    if (h >= 0) {
      CaptureBall(B, HoleList[static_cast<std::size_t>(h)]);
      // The listener may have changed any ball; and a captured ball meets nothing more.
      if (kFast) {
        broad_.Load(BallList);
        return;
      }
    }
  }

  bool cushionTouched = false, cornerTouched = false;
  CVector3 cushionPos, cushionVel, cornerPos, cornerVel, cornerAt;
  if (rails) {
    if (B.State != BallState::Pocket) {
      CVector3 np, nv;
      if (physics::FirstCushionContact<kFast>(geometry_, B, cell, travelSq, np, nv) >= 0 && B.IsAlive()) {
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
    const int v = physics::FirstCornerContact<kFast>(geometry_, B, cell, travelSq, np, nv);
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
  // (No broad-phase update: every pair with B has been judged in this or an earlier turn.)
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

template void CPool::CollisionPass<true>(bool);
template void CPool::CollisionPass<false>(bool);
template void CPool::BallTurn<true>(int, const physics::Cell*, double, bool);
template void CPool::BallTurn<false>(int, const physics::Cell*, double, bool);
