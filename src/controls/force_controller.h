// The power bar: pulling it down charges the cue, releasing it past the dead zone shoots. Pull
// distances are screen pixels, d = press y - pointer y (pulling down is positive). The charge the
// cue shows starts at MinDistance; the shot ratio is measured from 0 pixels.
#pragma once

#include <array>

#include "controls/cue_config.h"
#include "host/component.h"
#include "physics/pool_links.h"
#include "physics/vector.h"

namespace host {
class Object;
class UiTween;
}  // namespace host
class CCue;
class CPool;

class ForceController : public host::Component, public host::HasInstance<ForceController>, public IForceLink {
 public:
  CCue* ObjectCue = nullptr;
  CPool* ObjectTable = nullptr;
  CVector3 PointerDownPos;
  bool IsPointerDown = false;
  double MaxDistance = controls::kMaxDistance;
  double MinDistance = controls::kMinDistance;
  host::Object* ObjectPower = nullptr;         // the knob
  std::array<host::Object*, 3> BarList{};      // low, middle, high segment
  host::Object* Tutorial = nullptr;            // the tutorial hint on the bar
  host::Object* Play = nullptr;                // the bar's normal label
  host::UiTween* TweenForceBar = nullptr;      // show/hide animation of the whole bar

  void Awake() override;
  void OnPointerDown(const host::PointerEvent& e) override;
  void OnDrag(const host::PointerEvent& e) override;
  void OnPointerUp(const host::PointerEvent& e) override;

  void UpdateObjectPower(double ratio);
  void ShowForce(bool IsTutorial) override;
  void Show();
  void Hide();
  // Runs when the bar has appeared.
  void OnShow();
  void Reset() override;

  // IForceLink (the table's switches).
  bool IsActive() const override;
  void SetActive(bool active) override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;

  // The segment lit now (0..2), or -1 when none.
  int LitSegment() const;

 private:
  double PullOf(const host::PointerEvent& e) const;
  int pointerId_ = -1;
};
