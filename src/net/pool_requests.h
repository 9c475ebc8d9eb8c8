// Payloads of the 8-ball match requests. CPoolGame (online layer) and the in-match controller build
// their packets with these and send them through CSocket::Send.
#pragma once
#include <vector>

#include "net/packet.h"

namespace CPoolGameRequests {

// MT_BIA_PUSH: the strike's force and the spin target.
CPacket Shoot(double x, double y, double SpinX, double SpinY);
// MT_BIA_UPDATE_CUE: the cue angle.
CPacket UpdateCue(double r);
// MT_BIA_UPDATE_SPIN: the spin target.
CPacket UpdateSpin(double x, double y);
// MT_BIA_UPDATE_FORCE: the power ratio.
CPacket UpdateForce(double d);
// MT_BIA_UPDATE_BALL0: cue-ball position (no z) and 1 once the player has put the ball down.
CPacket UpdateBall0(double x, double y, int FinishMove);

struct CBallReport {
  int Id = 0;
  double X = 0.0;  // -100.0 for a pocketed ball
  double Y = 0.0;
  int Alive = 0;   // 1 on the table, 0 pocketed
};

// MT_BIA_PUSH_END from the client: the table after a shot, as its simulation left it.
struct CShootEndReport {
  std::vector<CBallReport> Balls;  // in the table's ball order
  std::vector<int> Fallen;         // balls that fell during this shot, in fall order (cue ball included)
  std::vector<int> Pocketed;       // object balls pocketed since the game started, in order
  int FirstFall = 0;
  int FirstTouchedBall = -1;
  int TouchedBall = 0;
  int TouchedCushion = 0;
  int BallsAtCushions = 0;
};
CPacket ShootEnd(const CShootEndReport& Report);

}  // namespace CPoolGameRequests
