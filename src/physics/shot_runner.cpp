/*
 * Drives a CPool through one shot without a display and prints the outcome as JSON. The calls go
 * in order: RackWithSeed prepares the table, Strike sets it moving, RunUntilShotEnds ticks it
 * until the state changes, and EndStateJson reads the result.
 */
#include "physics/shot_runner.h"

#include <memory>

namespace shot_runner {

void RackWithSeed(CPool& pool, std::uint64_t seed) {
  // Held by shared_ptr because std::function copies its callable: copies of RackRandom go on
  // drawing from one sequence. It is installed before InitBall8 so that the rack draws from it.
  auto rng = std::make_shared<CSeededRandom>(seed);
  pool.RackRandom = [rng](int min, int max) { return rng->Range(min, max); };
  pool.InitBall8();
  pool.IsFirstShoot = true;
  pool.IsFirstFall = false;
  pool.TargetId = -1;
  pool.ObjectPocket.Reset();
  pool.BallsFall.clear();
  pool.BallsInPocket.clear();
}

void Strike(CPool& pool, const CVector3& force) {
  pool.SetTableState(EPoolState::Moving);
  pool.Shoot(force);
}

bool RunUntilShotEnds(CPool& pool, int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    if (pool.GetPoolState() != EPoolState::Moving) return true;
    pool.Tick();
  }
  // Catches a shot that ended on the last tick allowed: with maxTicks 3 and the end in the third
  // tick, the loop exits without testing again.
  return pool.GetPoolState() != EPoolState::Moving;
}

const char* StateName(BallState s) {
  switch (s) {
    case BallState::Alive: return "Alive";
    case BallState::Hole: return "Hole";
    case BallState::Pocket: return "Pocket";
    case BallState::HoleFall: return "HoleFall";
  }
  return "?";
}

namespace {
std::string Ids(const std::vector<int>& list) {
  std::string s = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) s += ",";
    s += std::to_string(list[i]);
  }
  return s + "]";
}
}  // namespace

std::string EndStateJson(const CPool& pool, const std::string& extraFields) {
  std::string s = "{\"balls\":[";
  for (const CBall& b : pool.BallList) {
    // Ball 0 takes no comma, so it has to come first in BallList for valid JSON.
    if (b.Id) s += ",";
    s += "{\"id\":" + std::to_string(b.Id) + ",\"x\":" + FormatDouble(b.Position.x) + ",\"y\":" + FormatDouble(b.Position.y) +
         ",\"state\":\"" + StateName(b.State) + "\"}";
  }
  s += "],\"BallsFall\":" + Ids(pool.BallsFall) + ",\"BallsInPocket\":" + Ids(pool.BallsInPocket);
  s += ",\"FirstTouchId\":" + std::to_string(pool.FirstTouchId);
  s += std::string(",\"IsTouchBall\":") + (pool.IsTouchBall ? "true" : "false");
  s += std::string(",\"IsTouchCushion\":") + (pool.IsTouchCushion ? "true" : "false");
  s += ",\"TouchCushionBalls\":[";
  bool first = true;
  for (int id : pool.TouchCushionBalls) {
    if (!first) s += ",";
    s += std::to_string(id);
    first = false;
  }
  s += "],\"steps\":" + std::to_string(pool.StepCount);
  s += ",\"seconds\":" + FormatDouble(pool.StepCount * static_cast<double>(CPool::FIXED_STEP));
  // Appended verbatim, so non-empty extra fields must bring their own leading comma.
  s += extraFields;
  return s + "}";
}

}  // namespace shot_runner
