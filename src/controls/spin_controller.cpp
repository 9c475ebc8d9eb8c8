/*
 * Keeps the chosen hit point in the unit disc and moves the panel marker towards it over several
 * frames. A drag goes through SetSpinTarget, which stores the target and a velocity; Update then
 * advances Spin until it reaches SpinTarget. GetRatio and GetAngle read the target, so they don't
 * wait for the marker to arrive.
 */
#include "controls/spin_controller.h"

#include <cmath>

#include "controls/match_link.h"
#include "host/object.h"
#include "host/tween.h"

namespace {
constexpr double kArrivalTime = 0.1;

bool Finite(const CVector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

CVector2 ClampToDisc(CVector2 v) {
  // (3, 4) has length 5 and becomes (0.6, 0.8). A NaN fails the comparison and passes through
  // unchanged, so callers test with Finite as well.
  if (v.magnitude() > 1.0) v = v.normalized();
  return v;
}

void PlayTween(host::UiTween* t, int state) {
  if (!t) return;
  t->SetState(state);
  t->Play();
}
}  // namespace

void SpinController::Awake() { RegisterInstance(this); }

bool SpinController::IsPanelShown() const { return GetObject().ActiveSelf(); }

void SpinController::ShowPanelSpin() {
  if (!controls::TurnGateOpen(Pool)) return;
  GetObject().SetActive(true);
  HidePointer();
  PlayTween(TweenSpinShow, 0);
  PlayTween(TweenSpinShowPanel, 0);
}

void SpinController::HidePanelSpin() {
  HidePointer();
  PlayTween(TweenSpinShow, 1);
  PlayTween(TweenSpinShowPanel, 1);
  // Without its closing animation the panel goes at once.
  if (!TweenSpinShow) GetObject().SetActive(false);
  pointerId_ = -1;
  IsDrag = false;
}

void SpinController::ShowPointer() {
  if (Pointer) Pointer->SetActive(true);
}

void SpinController::HidePointer() {
  if (Pointer) Pointer->SetActive(false);
}

void SpinController::Hide() {
  pointerId_ = -1;
  IsDrag = false;
  GetObject().SetActive(false);
}

void SpinController::SetSpinTarget(const CVector2& v) {
  if (!Finite(v)) return;
  SpinTarget = ClampToDisc(v);
  // Measured from the current Spin, so a new target during a move also takes 0.1 s. From (0, 0) to
  // (0.5, 0) the velocity is (5, 0).
  Velocity = (SpinTarget - Spin) / kArrivalTime;
  if (PointerSmall) {
    PointerSmall->Position.x = static_cast<float>(SpinTarget.x * SmallSpinRadius + controls::kSmallSpinCentreX);
    PointerSmall->Position.y = static_cast<float>(SpinTarget.y * SmallSpinRadius + controls::kSmallSpinCentreY);
  }
}

double SpinController::GetAngle() const {
  const double unsignedAngle = CVector2::Angle(CVector2::up, SpinTarget);
  // With up as (0, 1) this is -SpinTarget.x, so a target to the left gives a positive angle: (-1,
  // 0) is 90 and (1, 0) is -90.
  const double cross = CVector2::up.x * SpinTarget.y - CVector2::up.y * SpinTarget.x;
  // Straight below the centre the cross product is zero: that is 180, not 0.
  if (cross == 0.0) return unsignedAngle;
  return cross > 0.0 ? unsignedAngle : -unsignedAngle;
}

void SpinController::Reset() {
  // All three are cleared together so Update finds no distance left; it returns early then, which
  // is why the markers are placed here directly.
  SpinTarget = Spin = Velocity = CVector2::zero;
  if (PointerSmall) {
    PointerSmall->Position.x = static_cast<float>(controls::kSmallSpinCentreX);
    PointerSmall->Position.y = static_cast<float>(controls::kSmallSpinCentreY);
  }
  if (Pointer) {
    Pointer->Position.x = 0.0f;
    Pointer->Position.y = 0.0f;
  }
}

void SpinController::PlaceMarkers(const CVector2& s) {
  if (Pointer) {
    Pointer->Position.x = static_cast<float>(s.x * BigSpinRadius);
    Pointer->Position.y = static_cast<float>(s.y * BigSpinRadius);
  }
  if (PointerSmall) {
    PointerSmall->Position.x = static_cast<float>(s.x * SmallSpinRadius + controls::kSmallSpinCentreX);
    PointerSmall->Position.y = static_cast<float>(s.y * SmallSpinRadius + controls::kSmallSpinCentreY);
  }
}

void SpinController::Update(float frameTime) {
  if ((SpinTarget - Spin).magnitude() < 0.0001) return;
  const double dt = std::isfinite(frameTime) && frameTime > 0.0f ? static_cast<double>(frameTime) : 0.0;
  // This may overshoot. With target 0.5 and velocity 5, a 0.15 s frame gives 0.75; both
  // differences then normalize to (1, 0) and the step snaps to the target. Before the target they
  // point in opposite directions.
  CVector2 next = Spin + Velocity * dt;
  // Past the target both differences point the same way.
  if (((next - SpinTarget).normalized() - (next - Spin).normalized()).magnitude() < 0.001) {
    next = SpinTarget;
    Velocity = CVector2::zero;
  }
  PlaceMarkers(next);
  Spin = next;
}

void SpinController::OnPointerDown(const host::PointerEvent& e) {
  if (pointerId_ != -1) return;  // another finger holds the panel
  pointerId_ = e.PointerId;
  DownPosition = CVector2::FromFloat(e.World.x, e.World.y);
  IsDrag = false;
  // Drags are added to the spin held at the press, so pressing away from the marker does not move
  // it.
  OldPosition = SpinTarget;
}

void SpinController::OnDrag(const host::PointerEvent& e) {
  if (e.PointerId != pointerId_) return;
  IsDrag = true;
  const CVector2 d = CVector2::FromFloat(e.World.x, e.World.y) - DownPosition;
  const CVector2 v = ClampToDisc(OldPosition + d / controls::kSpinDragScale);
  // Tested before the match link call too, so a broken value is not relayed.
  if (!Finite(v)) return;
  SetSpinTarget(v);
  if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnUpdateSpin(v, false);
}

void SpinController::OnPointerUp(const host::PointerEvent& e) {
  if (e.PointerId != pointerId_) return;
  pointerId_ = -1;
  if (!IsDrag) HidePanelSpin();
  IsDrag = false;
}
