#include "bot/bot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "physics/ball_groups.h"
#include "physics/common_geometry.h"
#include "physics/log.h"
#include "physics/pool.h"


namespace {
// The host's timers treat a step as due within a microsecond of its time, so that summed single
// precision frame times do not push a step one frame late.
constexpr double kDueTolerance = 1e-6;

bool IsPocketed(const CPool& pool, const CBall& ball) {
  return std::find(pool.BallsInPocket.begin(), pool.BallsInPocket.end(), ball.Id) != pool.BallsInPocket.end();
}
}  // namespace

CBot::CBot(CPool* pool, IBotCue* cue) : Pool(pool), Cue(cue) {}

bool CBot::IsLegalBall(int TargetId, int BallId) {
  // The cue ball and numbers off the rack are never a target.
  if (!physics::IsObjectBall(BallId)) return false;
  if (TargetId == physics::kGroupOpen) return BallId != physics::kEightBall;
  return !physics::IsGroupTarget(TargetId) || physics::InGroup(BallId, TargetId);
}

CVector3 CBot::NearestLegalBall(const CPool& Table, int TargetId) {
  const CVector3 cue = Table.BallList[0].Position;
  CVector3 best = CVector3::zero;
  double bestDistance = 0.0;
  for (int id = 1; id < CPool::BALL_COUNT; ++id) {
    const CBall& b = Table.BallList[static_cast<std::size_t>(id)];
    if (!b.IsAlive() || !Table.OnCloth(b.Position.x, b.Position.y) || !IsLegalBall(TargetId, id)) continue;
    const double d = (b.Position - cue).magnitude();
    if (d <= 0.0 || (best != CVector3::zero && d >= bestDistance)) continue;
    best = (b.Position - cue).normalized();
    bestDistance = d;
  }
  return best;
}

bool CBot::CanDirectlyHitBall(const CVector3& direction, const CBall& ball, const CVector3& startPoint) const {
  if (!Pool) return false;
  const CRay ray(startPoint, direction);
  double best = std::numeric_limits<double>::max();
  int first = -1;
  for (int i = 1; i < CPool::BALL_COUNT; ++i) {
    const CVector3& c = Pool->BallList[static_cast<std::size_t>(i)].Position;
    const CVector3 toBall = c - startPoint;
    const double a = CCommon::GetDistance(c, ray);
    const double angle = CCommon::GetAngle(direction, toBall.normalized());
    const double m = toBall.magnitude();
    // Rounding can put a a hair above m for a ball almost square to the ray; that is no distance.
    const double alongLine = std::sqrt(std::fmax(m * m - a * a, 0.0));
    const double along = alongLine - std::sqrt(std::fmax(1.0 - a * a, 0.0));
    if (a <= 1.0 && angle < AHEAD_ANGLE && along < best) {
      best = along;
      first = i;
    }
  }
  return first == ball.Id;
}

bool CBot::CanDirectlyHitBall(const CBall& ball) const {
  if (!Pool) return false;
  const CVector3& q = Pool->BallList[0].Position;
  return CanDirectlyHitBall(ball.Position - q, ball, q);
}

std::vector<const CBall*> CBot::GetAllLegalBalls() const {
  std::vector<const CBall*> out;
  if (!Pool) return out;
  for (int i = 1; i < CPool::BALL_COUNT; ++i) {
    const CBall& b = Pool->BallList[static_cast<std::size_t>(i)];
    if (IsPocketed(*Pool, b)) continue;
    // A ball off the cloth (in the tray, or removed) cannot be aimed at, even if no pocket
    // recorded it: a line to it would leave the table plane.
    if (!b.IsAlive()) continue;
    // Nor can one that has left the cloth: a stroke at it touches no ball, turn after turn.
    if (!Pool->OnCloth(b.Position.x, b.Position.y)) continue;
    if (!IsLegalBall(PoolClient.TargetId, b.Id)) continue;
    if (CanDirectlyHitBall(b)) out.push_back(&b);
  }
  return out;
}

std::vector<AimInfo> CBot::AimToTheHoles(const CBall& ball) const {
  std::vector<AimInfo> out;
  if (!Pool) return out;
  const CVector3 b = ball.Position;
  const CVector3 q = Pool->BallList[0].Position;
  for (int k = 0; k < CPool::HOLE_COUNT; ++k) {
    const auto& seg = Pool->HoleSegmentList[static_cast<std::size_t>(k)];
    const CVector3 mouth = (seg[0] + seg[1]) * 0.5;
    const CVector3 u = (b - mouth).normalized();
    const CVector3 ghost = b + u * CBall::Radius * 2.0;
    const CVector3 aim = (ghost - q).normalized();
    if (!CanDirectlyHitBall(u, ball, mouth)) continue;
    if (!CanDirectlyHitBall(aim, ball, q)) continue;
    if (!((ghost - q).magnitude() < (b - q).magnitude())) continue;
    if (MinCutCosine > -1.0 && CVector3::Dot(aim, -u) < MinCutCosine) continue;
    out.emplace_back((b - mouth).magnitude(), (b - q).magnitude(), aim, &ball, k);
  }
  return out;
}

CVector3 CBot::CalculateShoot() const {
  if (!Pool) return CVector3::zero;
  const std::vector<const CBall*> legal = GetAllLegalBalls();
  const AimInfo* best = nullptr;
  std::vector<AimInfo> candidates;
  for (const CBall* b : legal) {
    std::vector<AimInfo> pots = AimToTheHoles(*b);
    candidates.insert(candidates.end(), pots.begin(), pots.end());
  }
  for (const AimInfo& c : candidates)
    if (!best || c.DistanceToHole < best->DistanceToHole) best = &c;
  if (best) {
    physics::Log("==> Shoot with aiming on Ball: " + std::to_string(best->Ball->Id));
    return best->AimDirection;
  }
  if (!legal.empty()) {
    physics::Log("==> Shoot randomly on Ball: " + std::to_string(legal.front()->Id));
    return (legal.front()->Position - Pool->BallList[0].Position).normalized();
  }
  return CVector3::zero;
}

void CBot::CalculateShoot(const CBotClient& client) {
  PoolClient = client;
  searched_ = false;
  plan_ = {};
  Direction = CalculateShoot();
  stage_ = EBotStage::Planned;
  due_ = Now() + SHOOT_DELAY;
}

CVector3 CBot::ResetAim() const {
  if (Cue) return Cue->GetTargetDirection();
  if (!Pool) return CVector3(1.0, 0.0, 0.0);
  const CVector3 p = Pool->BallList[0].Position;
  const CVector3 middle(0.0, CPool::CENTER_Y, 0.0);
  if (p == middle) return CVector3(1.0, 0.0, 0.0);
  return (middle - p).normalized();
}

void CBot::RunSearch() {
  if (Level <= bot::kMinLevel || !Pool) return;
  if (!search_ || searchTable_ != Pool) {
    search_ = std::make_unique<bot::Search>(*Pool);
    searchTable_ = Pool;
  }
  bot::Seat seat;
  seat.Group = PoolClient.TargetId;
  seat.MaxForce = PoolClient.ShootInfo.MaxForce > 0.0 ? PoolClient.ShootInfo.MaxForce : CPool::MAX_SHOT_SPEED;
  seat.MinForce = std::min(seat.MinForce, seat.MaxForce);
  seat.CanSpin = Cue && Cue->CanSpin();
  plan_ = search_->Plan(*Pool, seat, Level, Pool->ObjectCue);
  searched_ = plan_.Direction != CVector3::zero;
  if (searched_) Direction = plan_.Direction;
}

void CBot::Shoot() {
  // The search waits for the strike: at the turn change the match controller has not yet put the
  // table back into its aiming state (the break flag is still set after the break, for one).
  RunSearch();
  if (Direction == CVector3::zero) {
    physics::Log("==> Shoot randomly");
    Direction = ResetAim();
  }
  double rotation = 0.0;
  if (Cue) {
    const CVector3 shown = Cue->GetCurrentDirection();
    double delta = CVector3::SignedAngle(shown, Direction, CVector3::forward);
    // Exactly opposite directions have no turning sense; without this the picture would stay
    // pointing away from the shot.
    if (delta == 0.0 && CVector3::Dot(shown, Direction) < 0.0) delta = 180.0;
    rotation = Cue->GetCurrentAngle() + delta;
  }
  ForceLevel = PoolClient.ShootInfo.ForceLevel;
  MaxForce = PoolClient.ShootInfo.MaxForce;
  MinForce = PoolClient.ShootInfo.MinForce;
  Force = MinForce + (MaxForce - MinForce) * static_cast<double>(ForceLevel / 10);
  if (searched_) Force = plan_.Force;
  SimulateShooting(Direction, rotation, Force);
}

void CBot::SimulateShooting(const CVector3& direction, double cueRotation, double force) {
  shotDirection_ = direction;
  cueRotation_ = cueRotation;
  shotForce_ = force;
  if (Cue) Cue->SetRotate(cueRotation, true);
  stage_ = EBotStage::Turning;
  due_ = Now() + TURN_TIME;
}

void CBot::Strike() {
  stage_ = EBotStage::Idle;
  if (!Pool) return;
  // The table may have left the aiming state meanwhile (the frame ended, the turn passed); a
  // strike then would push a ball in the middle of another shot or after the game.
  if (Pool->GetPoolState() != EPoolState::CueRotate) {
    physics::Log("==> Shoot dropped: the table is not aiming");
    return;
  }
  if (searched_ && Cue && Cue->CanSpin()) Cue->SetSpin(plan_.Spin);
  Pool->SetTableState(EPoolState::Moving);
  // The table's own step length (left by its last fixed step) carries the impulse, not this
  // frame's time: the same plan then gives the same shot at any frame rate.
  Pool->Shoot(shotDirection_.normalized() * shotForce_);
}

double CBot::Now() const { return Clock ? Clock() : clock_; }

bool CBot::Due() const { return due_ <= Now() + kDueTolerance; }

double CBot::TimeToNextStep() const {
  if (stage_ == EBotStage::Idle) return 0.0;
  return std::fmax(due_ - Now(), 0.0);
}

void CBot::Update(float frameTime) {
  if (std::isfinite(frameTime) && frameTime > 0.0f) clock_ += static_cast<double>(frameTime);
  if (stage_ == EBotStage::Idle || !Due()) return;
  switch (stage_) {
    case EBotStage::Planned:
      Shoot();
      break;
    case EBotStage::Turning: {
      // A zero MaxForce would give the cue a NaN pull-back; such a record cannot strike anyway.
      const double ratio = MaxForce > 0.0 ? shotForce_ / MaxForce : 0.0;
      if (Cue) Cue->SetCharge(ratio);
      stage_ = EBotStage::Charging;
      due_ = Now() + CHARGE_TIME;
      break;
    }
    case EBotStage::Charging:
      Strike();
      break;
    case EBotStage::Idle:
      break;
  }
}

void CBot::Cancel() { stage_ = EBotStage::Idle; }
