/*
 * Replays one match table without a screen. Rack seeds and resets the balls, BeginTurn sets the
 * turn's flags and aiming state, PlaceCueBall may move the cue ball, Strike starts the motion and
 * RunUntilRest ticks it to its end. BeginTurn must come before PlaceCueBall, because its break
 * flag picks the allowed area.
 */
#include "rules/shot_table.h"

#include <cmath>
#include <memory>

#include "physics/random.h"

namespace rules {

double FullPowerImpulse(int ForceLevel) {
  // Level 0 gives the minimum, level 10 the maximum; dividing by 10.0 keeps the fraction that
  // integer division would drop.
  return CUE_MIN_FORCE + ForceLevel / 10.0 * (CUE_MAX_FORCE - CUE_MIN_FORCE);
}

double CShotTable::SpinLink::GetAngle() const {
  const double unsignedAngle = CVector2::Angle(CVector2::up, Target);
  const double cross = CVector2::up.x * Target.y - CVector2::up.y * Target.x;
  // Straight below the centre the cross product is zero: that is 180, not 0.
  if (cross == 0.0) return unsignedAngle;
  // With up as (0, 1), a target of (1, 0) has a cross of -1 and so gets -90.
  return cross > 0.0 ? unsignedAngle : -unsignedAngle;
}

CShotTable::CShotTable(const TableLayout& Layout) : pool_(Layout) {
  pool_.PoolMode = EPoolMode::Online;
  pool_.ObjectSpin = &spin_;
  pool_.ObjectCue = &cue_;
  end_.Pool = &pool_;
  pool_.Listener = &end_;
  pool_.Start();
}

void CShotTable::Rack(std::uint64_t Seed) {
  auto rng = std::make_shared<CSeededRandom>(Seed);
  // The lambda shares ownership of the generator, which therefore outlives this call.
  pool_.RackRandom = [rng](int min, int max) { return rng->Range(min, max); };
  pool_.Reset();
}

void CShotTable::BeginTurn(bool Break, bool BallInHand, int SpinLevel) {
  pool_.IsFirstShoot = Break;
  pool_.IsFirstFall = false;
  pool_.IsShootFoul = BallInHand;
  cue_.SpinLevel = SpinLevel;
  pool_.SetTableState(EPoolState::CueRotate);
}

bool CShotTable::PlaceCueBall(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const CVector3 at(x, y, 0.0);
  // The cue control's rectangles are floats: compare in the same precision.
  const CArea& area = pool_.IsFirstShoot ? BREAK_AREA : BALL_IN_HAND_AREA;
  if (!area.Contains(x, y) || pool_.CheckOverlapBall(0, at)) return false;
  pool_.SetBallPosition(0, at);
  return true;
}

void CShotTable::Strike(double ForceX, double ForceY, double SpinX, double SpinY) {
  CVector2 s(SpinX, SpinY);
  // A NaN would pass the length test below, since comparisons with NaN are false.
  if (!std::isfinite(s.x) || !std::isfinite(s.y)) s = CVector2::zero;
  if (s.magnitude() > 1.0) s = s.normalized();
  spin_.Target = s;
  pool_.SetTableState(EPoolState::Moving);
  pool_.SetCurrentDeltaTime(CPool::FIXED_STEP);
  pool_.Shoot(CVector3(ForceX, ForceY, 0.0));
}

bool CShotTable::RunUntilRest(int MaxTicks) {
  for (int i = 0; i < MaxTicks; ++i) {
    if (pool_.GetPoolState() != EPoolState::Moving) {
      pool_.IsFirstShoot = end_.FirstShoot;
      pool_.IsFirstFall = end_.FirstFall;
      return true;
    }
    pool_.Tick();
  }
  return false;
}

}  // namespace rules
