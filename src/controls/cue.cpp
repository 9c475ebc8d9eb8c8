#include "controls/cue.h"

#include <algorithm>
#include <cmath>

#include "controls/match_link.h"
#include "controls/spin_controller.h"
#include "host/log.h"
#include "host/object.h"
#include "host/time.h"
#include "physics/pool.h"

namespace {
constexpr double kDeg2Rad = 0.017453292519943295;
// Both animations reach their target this many seconds after it is set.
constexpr double kAnimationTime = 0.2;

int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// One animation step of value towards target at speed, snapping when it reaches or passes it.
double StepTowards(double value, double target, double speed, double dt) {
  double next = value == target ? value : value + Sign(target - value) * speed * dt;
  if (Sign(next - value) * Sign(next - target) >= 0) next = target;
  return next;
}
}  // namespace

CCue::CCue(const Settings& s)
    : MaxForce(s.MaxForce),
      MinForce(s.MinForce),
      MaxAim(s.MaxAim),
      MinAim(s.MinAim),
      ForceLevel(s.ForceLevel),
      AimLevel(s.AimLevel),
      SpinLevel(s.SpinLevel),
      MaxSpin(s.MaxSpin),
      MinSpin(s.MinSpin) {}

void CCue::Awake() {
  attached_ = true;
  RegisterInstance(this);
  Direction = CVector3(1.0, 0.0, 0.0);
  ChargeTarget = 0.0;
  host::LogDebug("MaxForce = " + FormatDouble(MaxForce));
  host::LogDebug("MinForce = " + FormatDouble(MinForce));
  host::LogDebug("MaxSpin = " + FormatDouble(MaxSpin));
  host::LogDebug("MinSpin = " + FormatDouble(MinSpin));
}

CVector3 CCue::BallPosition() const { return Pool ? Pool->BallList[0].Position : CVector3::zero; }

double CCue::GetAngle(const CVector3& dir) {
  const double a = CVector3::Angle(dir, CVector3::right);
  return dir.y < 0.0 ? -a : a;
}

void CCue::Reset() {
  const CVector3 P = BallPosition();
  const CVector3 C(0.0, CPool::CENTER_Y, 0.0);
  Direction = P == C ? CVector3(1.0, 0.0, 0.0) : (C - P).normalized();
  if (Direction == CVector3::zero) Direction = CVector3(1.0, 0.0, 0.0);
  Angle = AngleTarget = GetAngle(Direction);
  Charge = ChargeTarget = 0.0;
  PlacePicture();
}

void CCue::SetRotate(double angle, bool animation) {
  // The aim may come from the network or the bot: a broken angle leaves the aim as it was.
  if (!std::isfinite(angle)) return;
  Direction = CVector3(std::cos(angle * kDeg2Rad), std::sin(angle * kDeg2Rad), 0.0).normalized();
  if (!animation) {
    Angle = AngleTarget = angle;
    PlacePicture();
    return;
  }
  AngleTarget = angle;
  VelociyRotate = std::fabs(angle - Angle) / kAnimationTime;
}

void CCue::SetCharge(double ratio) {
  if (!std::isfinite(ratio)) return;
  ratio = std::clamp(ratio, 0.0, 1.0);
  ChargeTarget = ratio;
  VelociyCharge = std::fabs(ratio - Charge) / kAnimationTime;
}

CVector3 CCue::GetCurrentDirection() const {
  return CVector3(std::cos(Angle * kDeg2Rad), std::sin(Angle * kDeg2Rad), 0.0);
}

void CCue::Animate(float dt) {
  const double t = std::isfinite(dt) && dt > 0.0f ? static_cast<double>(dt) : 0.0;
  Angle = StepTowards(Angle, AngleTarget, VelociyRotate, t);
  Charge = StepTowards(Charge, ChargeTarget, VelociyCharge, t);
  PlacePicture();
}

void CCue::PlacePicture() {
  if (!attached_) return;
  const CVector3 P = BallPosition();
  const double a = Angle * kDeg2Rad;
  const CVector3 at = P - CVector3(std::cos(a), std::sin(a), 0.0) * (controls::kCuePullBack * Charge);
  host::Object& o = GetObject();
  o.Position.x = static_cast<float>(at.x);
  o.Position.y = static_cast<float>(at.y);
  o.Rotation = static_cast<float>(Angle);
}

void CCue::AddForce(double forceRatio) {
  if (!Pool || !std::isfinite(forceRatio) || !(forceRatio > 0.0)) return;
  forceRatio = std::min(forceRatio, 1.0);
  const double F = FullPowerImpulse() * forceRatio;
  const CVector3 I = Direction.normalized() * F;
  // The stroke comes from an input handler: the ball's prediction uses the frame time. Online the
  // opponent and the server replay the stroke from a message, so every table uses the fixed step.
  Pool->SetCurrentDeltaTime(Pool->PoolMode == EPoolMode::Online ? CPool::FIXED_STEP : host::Time::DeltaTime());
  Pool->Shoot(I);
  // The collision step reads the spin itself at the first contact; online the spin point travels
  // with the impulse so that the opponent replays the same stroke.
  const CVector2 spin = SpinController::Instance ? SpinController::Instance->GetSpinTarget() : CVector2::zero;
  if (Pool->PoolMode == EPoolMode::Online && controls::IMatchLink::Instance)
    controls::IMatchLink::Instance->RequestShoot(I.x, I.y, spin.x, spin.y);
}

void CCue::SetVisible(bool visible) {
  if (CueImage) CueImage->SetActive(visible);
}

bool CCue::IsVisible() const { return CueImage && CueImage->ActiveSelf(); }
