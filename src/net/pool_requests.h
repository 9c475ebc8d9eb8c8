// Payloads of the 8-ball match requests, written by the shared match codec (wire/match_codec.h).
#pragma once
#include <vector>

#include "net/packet.h"
#include "wire/match_codec.h"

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

// MT_BIA_PUSH_END from the client: the table after a shot, as its simulation left it. The records
// are the shared match codec's, so the client and the referee read one layout.
using CBallReport = matchwire::CBallRecord;
using CShootEndReport = matchwire::CShotReport;
CPacket ShootEnd(const CShootEndReport& Report);

}  // namespace CPoolGameRequests
