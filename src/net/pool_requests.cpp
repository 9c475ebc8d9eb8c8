/*
 * Builds the packets for a pool match by passing the arguments to the matchwire writers, which own
 * the byte layout; nothing is sent here, each function just returns its packet to the caller.
 */
#include "net/pool_requests.h"

namespace CPoolGameRequests {

CPacket Shoot(double x, double y, double SpinX, double SpinY) {
  return matchwire::WriteStrikeRequest(matchwire::CStrike{0, x, y, SpinX, SpinY});
}

CPacket UpdateCue(double r) { return matchwire::WriteUpdateCue(r); }

CPacket UpdateSpin(double x, double y) { return matchwire::WriteUpdateSpin(x, y); }

CPacket UpdateForce(double d) { return matchwire::WriteUpdateForce(d); }

CPacket UpdateBall0(double x, double y, int FinishMove) { return matchwire::WriteUpdateBall0(x, y, FinishMove); }

CPacket ShootEnd(const CShootEndReport& Report) { return matchwire::WriteShotReport(Report); }

}  // namespace CPoolGameRequests
