/*
 * Turns a vertical drag on the power bar into a charge and then a shot. A press stores its
 * position and pointer id, drags by that pointer pass a charge to the cue and the match link, and
 * the release either cancels or calls AddForce and moves the table to Moving. The three pointer
 * handlers act only while the table is in CueRotate. UpdateObjectPower draws the knob and the
 * segments from the ratio it is given and keeps no state of its own.
 */
#include "controls/force_controller.h"

#include <algorithm>
#include <cmath>

#include "controls/cue.h"
#include "controls/match_link.h"
#include "host/object.h"
#include "host/tween.h"
#include "physics/pool.h"

void ForceController::Awake() {
  RegisterInstance(this);
  UpdateObjectPower(0.0);
}

double ForceController::PullOf(const host::PointerEvent& e) const {
  return PointerDownPos.y - static_cast<double>(e.Screen.y);
}

void ForceController::OnPointerDown(const host::PointerEvent& e) {
  if (!ObjectTable || ObjectTable->GetPoolState() != EPoolState::CueRotate) return;
  if (!controls::TurnGateOpen(ObjectTable)) return;
  // The same pointer may press again; the pull then restarts from the new position.
  if (IsPointerDown && pointerId_ != e.PointerId) return;  // another finger holds the bar
  ShowForce(false);
  PointerDownPos = CVector3::FromFloat(e.Screen.x, e.Screen.y);
  IsPointerDown = true;
  pointerId_ = e.PointerId;
  UpdateObjectPower(0.0);
}

void ForceController::OnDrag(const host::PointerEvent& e) {
  if (!ObjectTable || ObjectTable->GetPoolState() != EPoolState::CueRotate || !IsPointerDown) return;
  if (e.PointerId != pointerId_) return;
  const double d = PullOf(e);
  // A NaN would fail the dead zone test below and travel on into the cue as a charge.
  if (!std::isfinite(d)) return;
  // In the dead zone the knob still follows the finger, with upward pulls counted as 0, but no new
  // charge is sent.
  if (d <= MinDistance) {
    UpdateObjectPower(std::max(d, 0.0) / MaxDistance);
    return;
  }
  const double dd = std::min(d, MaxDistance);
  // With MinDistance 20 and MaxDistance 220, a pull of 120 gives charge 0.5, while the knob ratio
  // is 120 / 220 = 0.545.
  const double charge = (dd - MinDistance) / (MaxDistance - MinDistance);
  if (ObjectCue) ObjectCue->SetCharge(charge);
  UpdateObjectPower(dd / MaxDistance);
  if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnUpdateCharge(charge, false);
}

void ForceController::OnPointerUp(const host::PointerEvent& e) {
  if (!ObjectTable || ObjectTable->GetPoolState() != EPoolState::CueRotate || !IsPointerDown) return;
  if (e.PointerId != pointerId_) return;
  // Cleared before the branches, so a cancel and a shot both leave the bar free for the next
  // pointer.
  IsPointerDown = false;
  pointerId_ = -1;
  const double d = PullOf(e);
  if (!std::isfinite(d) || d <= MinDistance) {
    // Cancelled: the cue comes back to rest, and so does the opponent's picture of it.
    UpdateObjectPower(0.0);
    if (ObjectCue && ObjectCue->ChargeTarget != 0.0) {
      ObjectCue->SetCharge(0.0);
      if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnUpdateCharge(0.0, true);
    }
    return;
  }
  const double ratio = std::min(d, MaxDistance) / MaxDistance;
  if (ObjectCue) ObjectCue->AddForce(ratio);
  // From here the handlers ignore the bar, because the state is no longer CueRotate.
  ObjectTable->SetTableState(EPoolState::Moving);
  UpdateObjectPower(ratio);
  controls::PlaySfx(ratio > controls::kStrongShotRatio ? ESfx::SfxCueStrong : ESfx::SfxCueWeak);
}

void ForceController::UpdateObjectPower(double ratio) {
  if (!std::isfinite(ratio)) ratio = 0.0;
  if (ObjectPower) ObjectPower->Position.y = static_cast<float>(ratio * -controls::kPowerBarTravel + controls::kPowerBarTop);
  for (host::Object* seg : BarList)
    if (seg) seg->SetActive(false);
  // Back to pixels, since the segments divide the range from MinDistance to MaxDistance. With 20
  // and 220, ratio 0.5 gives p = 110, which lies between 86.7 and 153.3 and lights the middle one.
  const double p = MaxDistance * ratio;
  if (!(p > 0.0)) return;
  const double c = (MaxDistance - MinDistance) / 3.0;
  for (int i = 0; i < 3; ++i) {
    // Both ends are inclusive; on a shared border the break lets the lower segment win.
    if (MinDistance + c * i <= p && p <= MinDistance + c * (i + 1)) {
      if (BarList[static_cast<std::size_t>(i)]) BarList[static_cast<std::size_t>(i)]->SetActive(true);
      break;
    }
  }
}

int ForceController::LitSegment() const {
  for (int i = 0; i < 3; ++i)
    if (BarList[static_cast<std::size_t>(i)] && BarList[static_cast<std::size_t>(i)]->ActiveSelf()) return i;
  return -1;
}

void ForceController::ShowForce(bool IsTutorial) {
  if (Tutorial) Tutorial->SetActive(IsTutorial);
  if (Play) Play->SetActive(!IsTutorial);
}

void ForceController::Show() { GetObject().SetActive(true); }

void ForceController::Hide() { GetObject().SetActive(false); }

void ForceController::OnShow() {
  if (ObjectTable && ObjectTable->PoolMode == EPoolMode::Tutorial) ShowForce(true);
}

// Drops a running gesture without shooting or telling the match link.
void ForceController::Reset() {
  IsPointerDown = false;
  pointerId_ = -1;
  UpdateObjectPower(0.0);
}

bool ForceController::IsActive() const { return GetObject().ActiveSelf(); }

void ForceController::SetActive(bool active) { GetObject().SetActive(active); }

void ForceController::PlayShowAnimation() {
  // With no tween there is nothing to wait for, so OnShow runs at once.
  if (!TweenForceBar) {
    OnShow();
    return;
  }
  TweenForceBar->SetState(0);
  TweenForceBar->Play();
}

void ForceController::PlayHideAnimation() {
  if (!TweenForceBar) {
    GetObject().SetActive(false);
    return;
  }
  TweenForceBar->SetState(1);
  TweenForceBar->Play();
}
