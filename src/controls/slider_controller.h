// A horizontal percentage slider: the knob runs between -130.8 and 130.8 local units, the label
// shows the whole percent, and a process-wide event tells subscribers that a slider changed.
#pragma once

#include <functional>
#include <string>

#include "controls/cue_config.h"
#include "host/component.h"

namespace host {
class Object;
}

class SliderController : public host::Component {
 public:
  float Ratio = 0.5f;
  float PointerDownPos = 0.0f;  // screen x of the press
  bool IsPointerDown = false;
  host::Object* Circle = nullptr;     // the knob
  float x1 = 0.0f;                    // knob x at the press
  host::Object* TextRatio = nullptr;  // the label
  int Id = 0;

  // The change event (no arguments). Subscribe returns a handle for Unsubscribe.
  static int SubscribeUpdateRatio(std::function<void()> fn);
  static void UnsubscribeUpdateRatio(int handle);
  static int UpdateRatioSubscribers();

  void UpdateRatio(float ratio);
  float GetRatio() const { return Ratio; }
  void Reset() { UpdateRatio(0.5f); }

  void OnPointerDown(const host::PointerEvent& e) override;
  void OnDrag(const host::PointerEvent& e) override;
  void OnPointerUp(const host::PointerEvent& e) override;

 private:
  void MoveTo(const host::PointerEvent& e);
  int pointerId_ = -1;
};
