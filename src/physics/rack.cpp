// Racks and layouts: the eight-ball rack, the free and tutorial layouts, single-ball placement,
// the recorded shot's layout and the table artwork.
#include <array>
#include <cmath>
#include <string>

#include "physics/geometry_checks.h"
#include "physics/log.h"
#include "physics/pool.h"
#include "physics/shot_record.h"

bool CPool::OnCloth(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  std::array<geometry_checks::Vec, EDGE_COUNT> pts{};
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {PointList[i].x, PointList[i].y};
  return geometry_checks::Polygon(pts).Contains({x, y});
}

std::string CPool::CheckRecordedShotOnTable(const RecordedShot& shot) const {
  for (std::size_t k = 0; k < shot.Records.size(); ++k) {
    const auto& rec = shot.Records[k];
    if (rec.AliveFlag == 1 && !OnCloth(rec.x, rec.y))
      return "byte offset " + std::to_string(4 + 24 * k) + ": record " + std::to_string(k) + ": ball " +
             std::to_string(rec.Id) + " at (" + FormatDouble(rec.x) + ", " + FormatDouble(rec.y) + ") lies outside the table";
  }
  const double speed = std::hypot(shot.fx, shot.fy);
  if (!(speed <= MAX_SHOT_SPEED))
    return "byte offset " + std::to_string(4 + 24 * shot.Records.size()) + ": impulse speed " + FormatDouble(speed) +
           " exceeds the highest shot speed " + FormatDouble(MAX_SHOT_SPEED);
  return {};
}

void CPool::StartReplay() {
  const RecordedShotResult r = ParseRecordedShot(DataAsset, ERecordCheck::Layout);

  physics::Log("Num ball = " + std::to_string(r.Shot.Records.size()));
  for (const auto& rec : r.Shot.Records) {
    physics::Log("Id = " + std::to_string(rec.Id) + " x = " + FormatDouble(rec.x) + " y = " + FormatDouble(rec.y) +
                 " Alive = " + std::to_string(rec.AliveFlag));
    if (rec.AliveFlag == 1 && (rec.Id == 0 || rec.Id == 2 || rec.Id == 5)) {
      // A broken number in the file would put the ball nowhere and poison every contact test;
      // a merely finite one can still be absurd (1e154 away) and overflow them: the simulator's
      // check, the ball on the cloth, decides.
      if (!OnCloth(rec.x, rec.y)) {
        physics::Log("Replay: ball " + std::to_string(rec.Id) + " is not on the cloth; left where it is");
        continue;
      }
      CBall& b = BallList[static_cast<std::size_t>(rec.Id)];
      b.Reset();
      b.SetAlive();
      b.SetPosition(CVector3(rec.x, rec.y, 0.0));
    }
  }
  if (!r.HaveForce) {
    // Shorter than its count promises: nothing to strike, the table stays as placed so far.
    physics::Log("Replay: " + r.Error);
    return;
  }
  physics::Log("fx = " + FormatDouble(r.Shot.fx) + " fy = " + FormatDouble(r.Shot.fy));
  // As in the simulator: a strike beyond the cue's range is not played.
  if (!(std::hypot(r.Shot.fx, r.Shot.fy) <= MAX_SHOT_SPEED)) {
    physics::Log("Replay: the strike is beyond the cue's range; not played");
    return;
  }
  SetTableState(EPoolState::Moving);
  Shoot(CVector3(r.Shot.fx, r.Shot.fy, 0.0));
}

int CPool::RackDraw(int min, int max) {
  int v = RackRandom ? RackRandom(min, max) : min;
  // A host source that strays outside the range must not index outside the rack.
  if (v < min) v = min;
  if (v >= max) v = max - 1;
  return v;
}

void CPool::PutInPlay(CBall& b) {
  b.SetActive(true);
  b.SetAlive();
  b.Reset();
}

void CPool::InitBall8() {
  CBall& cue = BallList[0];
  PutInPlay(cue);
  cue.SetPosition(CVector3(HEAD_SPOT_X, CENTER_Y, 0.0));

  std::array<CVector3, 15> pos;
  int n = 0;
  for (int r = 1; r <= 5; ++r) {
    for (int k = 0; k < r; ++k) {
      const int jx = RackDraw(0, 11);
      const int jy = RackDraw(0, 11);
      const double x = (r - 1) * 0.8833459118601273 + 7.45 + (jx - 5) * 0.002;
      const double y = k * 1.02 - 1.47 - (r - 1) * 0.51 + (jy - 5) * 0.002;
      pos[static_cast<std::size_t>(n++)] = CVector3(x, y, 0.0);
    }
  }
  std::array<int, 15> order;
  for (int j = 0; j < 15; ++j) order[static_cast<std::size_t>(j)] = j + 1;
  for (int j = 0; j < 15; ++j) std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(RackDraw(0, 15))]);
  for (int j = 0; j < 15; ++j)
    if (order[static_cast<std::size_t>(j)] == 8) std::swap(order[static_cast<std::size_t>(j)], order[4]);
  for (int j = 0; j < 15; ++j)
    if (order[static_cast<std::size_t>(j)] < 8) {
      std::swap(order[static_cast<std::size_t>(j)], order[10]);
      break;
    }
  for (int j = 0; j < 15; ++j)
    if (order[static_cast<std::size_t>(j)] > 8) {
      std::swap(order[static_cast<std::size_t>(j)], order[14]);
      break;
    }
  for (int i = 0; i < 15; ++i) {
    CBall& b = BallList[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    PutInPlay(b);
    b.SetPosition(pos[static_cast<std::size_t>(i)]);
  }
  SyncViews();
}

void CPool::InitBallFree() {
  for (int i = 0; i < BallCount() && static_cast<std::size_t>(i) < PositionList.size(); ++i) {
    CBall& b = BallList[static_cast<std::size_t>(i)];
    PutInPlay(b);
    b.SetPosition(CVector3(PositionList[static_cast<std::size_t>(i)].x, PositionList[static_cast<std::size_t>(i)].y, 0.0));
  }
  SyncViews();
}

void CPool::InitBallTutorial() {
  InitBall(0, -10.1, -3.9, false);
  InitBall(1, 14.38, 5.26, false);
}

void CPool::InitBall(int Id, double x, double y, bool /*Alive: the ball always ends up in play*/) {
  if (!ValidId(Id) || !std::isfinite(x) || !std::isfinite(y)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  PutInPlay(b);
  b.SetPosition(CVector3(x, y, 0.0));
  SyncViews();
}

void CPool::SetBallPosition(int Id, const CVector3& Position) {
  if (!ValidId(Id) || !std::isfinite(Position.x) || !std::isfinite(Position.y) || !std::isfinite(Position.z)) return;
  BallList[static_cast<std::size_t>(Id)].SetPosition(Position);
  SyncViews();
}

void CPool::UpdateTable(int TableId) {
  const std::string name = "Tables/table_" + std::to_string(TableId);
  if (View) View->SetTableImages(name, name + "_rear");
}

