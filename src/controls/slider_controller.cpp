/*
 * Converts a horizontal drag of the knob into a ratio from 0 to 1 and announces each accepted
 * value. A press records the pointer, its screen x and the knob's x; drags and the release go
 * through MoveTo into UpdateRatio, which clamps, redraws and then notifies. The subscriber list is
 * shared by all sliders, and callbacks get no argument.
 */
#include "controls/slider_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "host/object.h"

namespace {
struct Subscriber {
  int Handle;
  std::function<void()> Fn;
};
std::vector<Subscriber>& Subscribers() {
  static std::vector<Subscriber> s;
  return s;
}
int g_nextHandle = 1;
}  // namespace

int SliderController::SubscribeUpdateRatio(std::function<void()> fn) {
  // 0 means nothing was subscribed; real handles start at 1.
  if (!fn) return 0;
  const int h = g_nextHandle++;
  Subscribers().push_back({h, std::move(fn)});
  return h;
}

void SliderController::UnsubscribeUpdateRatio(int handle) {
  auto& s = Subscribers();
  s.erase(std::remove_if(s.begin(), s.end(), [handle](const Subscriber& x) { return x.Handle == handle; }), s.end());
}

int SliderController::UpdateRatioSubscribers() { return static_cast<int>(Subscribers().size()); }

void SliderController::UpdateRatio(float ratio) {
  if (!std::isfinite(ratio)) return;
  Ratio = std::clamp(ratio, 0.0f, 1.0f);
  if (Circle) Circle->Position = {Ratio * controls::kSliderHalfTravel * 2 - controls::kSliderHalfTravel, controls::kSliderKnobY, 0};
  // The cast truncates, so 0.999 shows as 99.
  if (TextRatio && TextRatio->GetLabel()) TextRatio->GetLabel()->Text = std::to_string(static_cast<int>(Ratio * 100));
  // A subscriber may unsubscribe from its own call: run a copy.
  const auto subs = Subscribers();
  for (const auto& s : subs) s.Fn();
}

void SliderController::OnPointerDown(const host::PointerEvent& e) {
  if (pointerId_ != -1) return;
  pointerId_ = e.PointerId;
  IsPointerDown = true;
  PointerDownPos = e.Screen.x;
  x1 = Circle ? Circle->Position.x : 0.0f;
}

void SliderController::MoveTo(const host::PointerEvent& e) {
  // The move is added to the knob's x at the press, so the knob does not jump to the finger. From
  // x1 = 0, a drag of 65.4 gives (65.4 + 130.8) / 261.6 = 0.75.
  const float x = std::clamp(x1 + (e.Screen.x - PointerDownPos), -controls::kSliderHalfTravel, controls::kSliderHalfTravel);
  UpdateRatio((x + controls::kSliderHalfTravel) / (2 * controls::kSliderHalfTravel));
}

void SliderController::OnDrag(const host::PointerEvent& e) {
  if (!IsPointerDown || e.PointerId != pointerId_) return;
  MoveTo(e);
}

void SliderController::OnPointerUp(const host::PointerEvent& e) {
  if (!IsPointerDown || e.PointerId != pointerId_) return;
  MoveTo(e);
  IsPointerDown = false;
  pointerId_ = -1;
}
