#include "physics/integration.h"

#include <cstring>

#include "physics/pocket_capture.h"

namespace physics {

bool StepRestingTable(std::vector<CBall>& balls, const TableGeometry& g, const std::array<CHole, kHoleCount>& holes) {
  for (const CBall& b : balls) {
    if (!b.IsAlive() || b.Settled) continue;
    const Cell* cell = g.FindCell(b.Position);
    if ((!cell || cell->holes) && FindPocket(holes, cell, b.Position) >= 0) return false;
  }
  for (CBall& b : balls) {
    if (b.Settled) continue;
    b.HasTouch = false;
    b.Step();
    b.Settled = IsFixedPoint(b);
  }
  return true;
}

bool IsFixedPoint(const CBall& b) {
  // Bit for bit: the velocity is +0 and all three positions are the same bits (a position that
  // held a negative zero still changes once under "+ 0", so it settles a step later).
  const CVector3 zero = CVector3::zero;
  return std::memcmp(&b.Velocity, &zero, sizeof(CVector3)) == 0 && b.LastTouchBall == -1 && !b.HasTouch &&
         std::memcmp(&b.OldPosition, &b.Position, sizeof(CVector3)) == 0 &&
         std::memcmp(&b.NewPosition, &b.Position, sizeof(CVector3)) == 0;
}

bool AllSettled(const std::vector<CBall>& balls) {
  bool all = true;
  for (const CBall& b : balls) all &= b.Settled;
  return all;
}

void StepBalls(std::vector<CBall>& balls) {
  for (CBall& b : balls) {
    // A settled ball's step would change nothing. A ball that comes to rest settles after a step
    // that leaves it as it was (the pass has just found it outside every pocket).
    if (b.Settled) continue;
    const bool wasMoving = b.IsMoving();
    b.Step();
    if (!wasMoving) b.Settled = IsFixedPoint(b);
  }
}

}  // namespace physics
