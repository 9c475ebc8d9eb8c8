#include "net/pool_requests.h"

#include "net/protocol.h"

namespace CPoolGameRequests {

using namespace CPoolGameIds;

CPacket Shoot(double x, double y, double SpinX, double SpinY) {
  CPacket p(MT_BIA_PUSH);
  p.WriteDouble(x);
  p.WriteDouble(y);
  p.WriteDouble(SpinX);
  p.WriteDouble(SpinY);
  return p;
}

CPacket UpdateCue(double r) {
  CPacket p(MT_BIA_UPDATE_CUE);
  p.WriteDouble(r);
  return p;
}

CPacket UpdateSpin(double x, double y) {
  CPacket p(MT_BIA_UPDATE_SPIN);
  p.WriteDouble(x);
  p.WriteDouble(y);
  return p;
}

CPacket UpdateForce(double d) {
  CPacket p(MT_BIA_UPDATE_FORCE);
  p.WriteDouble(d);
  return p;
}

CPacket UpdateBall0(double x, double y, int FinishMove) {
  CPacket p(MT_BIA_UPDATE_BALL0);
  p.WriteDouble(x);
  p.WriteDouble(y);
  p.WriteInt(FinishMove);
  return p;
}

CPacket ShootEnd(const CShootEndReport& Report) {
  CPacket p(MT_BIA_PUSH_END);
  p.WriteInt(static_cast<std::int32_t>(Report.Balls.size()));
  for (const CBallReport& b : Report.Balls) {
    p.WriteInt(b.Id);
    p.WriteDouble(b.X);
    p.WriteDouble(b.Y);
    p.WriteInt(b.Alive);
  }
  p.WriteInt(static_cast<std::int32_t>(Report.Fallen.size()));
  for (const int id : Report.Fallen) p.WriteInt(id);
  p.WriteInt(static_cast<std::int32_t>(Report.Pocketed.size()));
  for (const int id : Report.Pocketed) p.WriteInt(id);
  p.WriteInt(Report.FirstFall);
  p.WriteInt(Report.FirstTouchedBall);
  p.WriteInt(Report.TouchedBall);
  p.WriteInt(Report.TouchedCushion);
  p.WriteInt(Report.BallsAtCushions);
  return p;
}

}  // namespace CPoolGameRequests
