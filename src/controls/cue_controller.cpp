/*
 * Turns pointer and key input into changes of the cue's aim or of the cue ball's position. A press
 * decides which of the two the drag will do, and later drag events follow that choice until the
 * release or a reset. Both work only while the table is in its cue-rotating state, and a press or
 * key also needs the turn gate open. Each new aim or accepted ball position is applied locally
 * first, then passed to the match link if there is one.
 */
#include "controls/cue_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/cue.h"
#include "controls/match_link.h"
#include "host/input.h"
#include "host/object.h"
#include "physics/guide.h"
#include "physics/pool.h"

namespace {
CVector3 PointerOf(const host::PointerEvent& e) { return CVector3::FromFloat(e.World.x, e.World.y, 0.0f); }
bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool GuideMeetsBall() { return CGuide::Instance && CGuide::Instance->IsColliseBall; }
}  // namespace

void CueController::Awake() {
  RegisterInstance(this);
  host::AddKeyListener(this, [this](const host::KeyEvent& k) { OnKey(k); });
}

bool CueController::Aiming() const { return Pool && Pool->GetPoolState() == EPoolState::CueRotate; }

void CueController::OnPointerDown(const host::PointerEvent& e) {
  if (!Aiming() || !controls::TurnGateOpen(Pool) || !ObjectCue) return;
  // The first pointer to press owns the drag; drags and releases with another id are ignored.
  if (IsPointerDown && pointerId_ != e.PointerId) return;  // another finger holds the cue
  const CVector3 p = PointerOf(e);
  if (!Finite(p)) return;
  IsPointerDown = true;
  pointerId_ = e.PointerId;
  PointerDownPos = p;
  const CVector3 ball = Pool->BallList[0].Position;
  const double dist = (CVector2(p) - CVector2(ball)).magnitude();
  // The ball can be picked up only before the first shot or after a foul; otherwise the same press
  // starts an aiming drag.
  if (dist <= controls::kBallInHandPickRadius && (Pool->IsFirstShoot || Pool->IsShootFoul)) {
    IsMoveBall0 = true;
    MoveBall0(p, false);
    Pool->HideHand();
  } else {
    IsMoveBall0 = false;
    // Starting from the angle on display, not the target, keeps the cue from jumping when it is
    // caught in mid-animation.
    StartAngle = ObjectCue->GetCurrentAngle();
    fineBall_ = GuideMeetsBall() ? CGuide::Instance->HitBallId : -1;
    SetFineAim(fineBall_ >= 0);
  }
}

void CueController::SetFineAim(bool on) {
  IsFineAim = on;
  if (FineAimLabel) FineAimLabel->SetActive(on);
}

void CueController::OnDrag(const host::PointerEvent& e) {
  if (!Aiming() || !IsPointerDown || e.PointerId != pointerId_ || !ObjectCue) return;
  const CVector3 p = PointerOf(e);
  if (!Finite(p)) return;
  if (IsMoveBall0) {
    MoveBall0(p, false);
    return;
  }
  const host::Vec3 q = ObjectCue->GetObject().WorldPosition();
  const CVector3 Q = CVector3::FromFloat(q.x, q.y, 0.0f);
  // This is the signed angle swept around the cue object since the previous event, not since the
  // press, because PointerDownPos moves on each time. A 10 degree sweep turns the cue by 10
  // degrees, or by 2 in fine aim.
  double delta = CVector3::SignedAngle(PointerDownPos - Q, p - Q, CVector3::forward);
  // Tested before the division, so the event that finds the guide off its first ball already turns
  // at full rate. Fine aim can return only with a new press.
  if (IsFineAim && !(GuideMeetsBall() && CGuide::Instance->HitBallId == fineBall_)) SetFineAim(false);
  if (IsFineAim) delta /= controls::kFineAimDivisor;
  StartAngle += delta;
  ObjectCue->SetRotate(StartAngle, false);
  PointerDownPos = p;
  if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnUpdateCue(StartAngle, false);
}

void CueController::OnPointerUp(const host::PointerEvent& e) {
  if (!IsPointerDown || !Aiming() || e.PointerId != pointerId_) return;
  const CVector3 p = PointerOf(e);
  if (IsMoveBall0) {
    // An unreadable release point falls back to where the ball already lies, so the move can still
    // be finished.
    MoveBall0(Finite(p) ? p : Pool->BallList[0].Position, true);
    // Still in hand: the cursor says so again.
    Pool->ShowHand();
  }
  IsPointerDown = false;
  pointerId_ = -1;
  SetFineAim(false);
  Pool->ShowCue();
  Pool->ShowGuide();
  if (Pool->PoolMode == EPoolMode::Tutorial && GuideMeetsBall() && controls::IMatchLink::Instance &&
      controls::IMatchLink::Instance->GetTutorialStep() == 1)
    controls::IMatchLink::Instance->ShowTutorialForce();
}

void CueController::MoveBall0(const CVector3& Position, bool FinishMove) {
  if (!Pool) return;
  Pool->HideCue();
  Pool->HideGuide();
  if (!Finite(Position)) return;
  // Before the break x is limited to -14.3 to -7.45, so a pointer at x = 0 puts the ball at -7.45;
  // after a foul x may reach 14.3.
  const host::Rect& r = Pool->IsFirstShoot ? Ball0Rect : BallRect;
  const float maxX = r.x + r.w, maxY = r.y + r.h;
  const CVector3 at(std::clamp(Position.x, static_cast<double>(r.x), static_cast<double>(maxX)),
                    std::clamp(Position.y, static_cast<double>(r.y), static_cast<double>(maxY)), 0.0);
  // On overlap the ball keeps its last free place and the link is told nothing.
  if (Pool->CheckOverlapBall(0, at)) return;
  Pool->SetBallPosition(0, at);
  if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnMoveBall0(CVector2(at), true, FinishMove);
}

void CueController::Reset() {
  IsMoveBall0 = false;
  IsPointerDown = false;
  pointerId_ = -1;
  SetFineAim(false);
  if (Pool) Pool->ShowGuide();
}

void CueController::UpdateCue(int ClientId, const CCueInfo& CueInfo) {
  if (!ForceCue || !ObjectCue) return;
  if (CueInfo.Id < controls::kMinCueId || CueInfo.Id > controls::kMaxCueId) return;
  // Without a link, or for a client not on turn, the cue in use keeps its picture and levels.
  if (!controls::IMatchLink::Instance || !controls::IMatchLink::Instance->IsTurnClient(ClientId)) return;
  const std::string picture = "Cues/cue_" + std::to_string(CueInfo.Id);
  if (ObjectCue->CueImage && ObjectCue->CueImage->GetPicture()) ObjectCue->CueImage->GetPicture()->Resource = picture;
  if (ForceCue->GetPicture()) ForceCue->GetPicture()->Resource = picture;
  ObjectCue->ForceLevel = CueInfo.LevelForce;
  ObjectCue->AimLevel = CueInfo.LevelAim;
  ObjectCue->SpinLevel = CueInfo.LevelSpin;
}

void CueController::TurnBy(double degrees) {
  if (!Aiming() || !controls::TurnGateOpen(Pool) || !ObjectCue || !std::isfinite(degrees)) return;
  // Keys wait while the pointer drags the cue or the ball.
  if (IsPointerDown) return;
  // Steps build on the target angle, so a key pressed during an animation adds to where the cue is
  // heading.
  const double angle = ObjectCue->AngleTarget + degrees;
  ObjectCue->SetRotate(angle, false);
  if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnUpdateCue(angle, false);
}

void CueController::OnKey(const host::KeyEvent& k) {
  const double step = k.Shift ? controls::kKeyTurnStepShift : controls::kKeyTurnStep;
  // Positive degrees are counter-clockwise, so Left turns that way.
  if (k.Code == host::Key::Left) TurnBy(step);
  else if (k.Code == host::Key::Right) TurnBy(-step);
}
