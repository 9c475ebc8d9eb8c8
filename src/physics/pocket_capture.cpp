/*
 * Finds the pocket holding a ball's centre and moves a captured ball from play to the tray and the
 * fall lists.
 */
#include "physics/pocket_capture.h"

#include "physics/pool.h"

namespace physics {

int FindPocket(const std::array<CHole, kHoleCount>& holes, const Cell* cell, const CVector3& S) {
  std::uint64_t mask = cell ? cell->holes : kAllHoles;
  while (mask) {
    const int h = PopLowest(mask);
    const CHole& H = holes[static_cast<std::size_t>(h)];
    // Strict: a centre exactly on the radius stays in play.
    if ((S - H.Position).magnitude() < H.Radius) return h;
  }
  return -1;
}

}  // namespace physics

void CPool::CaptureBall(CBall& B, CHole& H) {
  B.Fall(H);
  B.LastTouchBall = -1;
  ObjectPocket.AddBall(B);
  BallsFall.push_back(B.Id);
  // Ball 0 is listed in BallsFall only.
  if (B.Id != 0) {
    if (TargetId == -1 && !IsFirstShoot) IsFirstFall = true;
    BallsInPocket.push_back(B.Id);
  }
  if (Listener) Listener->OnBallFall(B, H);
}
