// The spin control: a small marker on the cue-ball button and an enlarged panel with a big marker.
// Dragging on the open panel chooses where the cue will hit the cue ball (a point in the unit
// disc, x to the right, y up); a tap without movement closes the panel. The component sits on the
// panel overlay, which takes the pointer events while the panel is open.
#pragma once

#include "controls/cue_config.h"
#include "host/component.h"
#include "physics/pool_links.h"
#include "physics/vector.h"

namespace host {
class Object;
class UiTween;
}  // namespace host
class CPool;

class SpinController : public host::Component, public host::HasInstance<SpinController>, public ISpinLink {
 public:
  host::Object* Pointer = nullptr;       // big marker on the panel
  host::Object* PointerSmall = nullptr;  // small marker on the cue-ball button
  CVector2 SpinTarget;
  CVector2 Spin;
  CVector2 Velocity;
  double BigSpinRadius = controls::kBigSpinRadius;
  double SmallSpinRadius = controls::kSmallSpinRadius;
  CVector2 DownPosition;
  CVector2 OldPosition;
  bool IsDrag = false;
  host::UiTween* TweenSpinShow = nullptr;       // the overlay behind the panel
  host::UiTween* TweenSpinShowPanel = nullptr;  // the panel itself
  CPool* Pool = nullptr;                        // the table, for its mode (turn gate)

  void Awake() override;
  void Update(float frameTime) override;
  void OnPointerDown(const host::PointerEvent& e) override;
  void OnDrag(const host::PointerEvent& e) override;
  void OnPointerUp(const host::PointerEvent& e) override;

  // The cue-ball button's action.
  void ShowPanelSpin();
  void HidePanelSpin();
  void ShowPointer();
  void HidePointer();
  void Hide();
  bool IsPanelShown() const;

  // Sets the chosen spin; the markers arrive in 0.1 s (the small one is placed at once). A value
  // outside the unit disc is scaled onto its edge; a broken one is ignored.
  void SetSpinTarget(const CVector2& v);
  CVector2 GetSpinTarget() const { return SpinTarget; }
  double GetRatio() const override { return SpinTarget.magnitude(); }
  // Signed angle from straight up to the target, counter-clockwise positive, in (-180, 180].
  double GetAngle() const override;
  void Reset() override;

 private:
  void PlaceMarkers(const CVector2& s);
  int pointerId_ = -1;  // the pointer holding the panel, -1 when none
};
