/*
 * Places, drops and resets a ball, and keeps its picture in step. These changes act on the
 * physical state at once but only mark bits in PendingView; ApplyPendingView later passes the
 * marked ones to the view. UpdateFrame works apart from those bits, drawing the ball between fixed
 * steps without changing it.
 */
#include "physics/ball.h"

#include <algorithm>
#include <cmath>

const float CBall::kDefaultDeltaTime = 1.0f / 120.0f;

void CBall::SetPosition(const CVector3& pos) {
  Settled = false;
  Position = pos;
  MovePicture();
}

// Unlike SetPosition, leaves no stale NewPosition for the contact tests to read as travel.
void CBall::SetAllPosition(const CVector3& pos) {
  Settled = false;
  Position = OldPosition = NewPosition = pos;
  MovePicture();
}

void CBall::Fall(const CHole& hole) {
  Settled = false;
  Hole = hole;
  State = BallState::Hole;
  HideShadowLight();
  // Adds a push of length 1 towards the pocket centre to the velocity the ball already has.
  AddForce((hole.Position - Position).normalized());
}

void CBall::Reset() {
  Settled = false;
  Velocity = CVector3::zero;
  PendingView |= kViewRotation;
  HasTouch = false;
  LastTouchBall = -1;
  ShowShadowLight(true);
}

void CBall::HideShadowLight() { ShowShadowLight(false); }

void CBall::ShowShadowLight(bool shown) {
  shadowShown_ = shown;
  highlightShown_ = shown;
  PendingView |= kViewShadowLight;
}

void CBall::ApplyPendingView(IBallView& View) {
  const std::uint8_t pending = PendingView;
  // Cleared before the view is called, so a change marked meanwhile waits for the next call.
  PendingView = 0;
  if (pending & kViewActive) View.SetActive(Shown);
  if (pending & kViewRotation) View.ResetRotation();
  if (pending & kViewShadowLight) {
    if (View.HasShadow()) View.SetShadowShown(shadowShown_);
    if (View.HasHighlight()) View.SetHighlightShown(highlightShown_);
  }
  if (pending & kViewPosition)
    View.SetPosition(static_cast<float>(Position.x), static_cast<float>(Position.y), static_cast<float>(Position.z));
}

void CBall::UpdateFrame(IBallView& View, float time, float fixedTime, float frameTime) const {
  const CVector3 p = Position + Velocity * static_cast<double>(time - fixedTime);
  View.SetPosition(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  if (View.HasShadow() && shadowShown_) {
    // The shadow shifts outward by 2% of the distance from the origin: 0.2 at 10 units.
    const CVector3 s = p + p.normalized() * (p.magnitude() / 15.0 * 0.3);
    View.SetShadowPosition(static_cast<float>(s.x), static_cast<float>(s.y), 0.5f);
  }
  if (View.HasHighlight() && highlightShown_) {
    View.SetHighlightPosition(static_cast<float>(p.x), static_cast<float>(p.y), -1.0f);
  }
  const CVector3 axis = CVector3::Cross(Velocity.normalized(), CVector3::forward);
  if (axis != CVector3::zero) {
    // At speed 12 and a frame of 1/120 s the path is 0.1, giving sin(0.314) = 0.309, about 17.7
    // degrees.
    const double turn = std::sin((Velocity * static_cast<double>(frameTime)).magnitude() * 0.5 * 2.0 * 3.141592653589793) *
                        57.29577951308232;
    View.Rotate(axis, turn);
  }
}
