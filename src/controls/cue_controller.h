// The table surface: dragging turns the cue around the cue ball (five times more finely while the
// aiming guide meets a ball); with the ball in hand, a press on the cue ball drags the ball itself
// inside the allowed rectangle. On the desktop the arrow keys turn the cue in small steps (larger
// with Shift) through the same path. Positions are world (table) positions of the pointer.
#pragma once

#include "controls/cue_config.h"
#include "host/component.h"
#include "host/types.h"
#include "model/shop_items.h"
#include "physics/vector.h"

namespace host {
class Object;
}
class CCue;
class CPool;

class CueController : public host::Component, public host::HasInstance<CueController> {
 public:
  CCue* ObjectCue = nullptr;
  host::Object* ForceCue = nullptr;
  CPool* Pool = nullptr;
  CVector3 PointerDownPos;
  double StartAngle = 0.0;
  // Where the cue ball may be placed before the break and after a foul (single precision).
  host::Rect Ball0Rect{-14.3f, -8.5f, 6.85f, 13.69f};
  host::Rect BallRect{-14.3f, -8.5f, 28.6f, 13.69f};
  bool IsMoveBall0 = false;
  bool IsPointerDown = false;
  // Fine aim (a fifth of the drag) holds while the guide still meets the ball it met when the drag
  // began; once the line leaves that ball the rest of the drag turns the cue one to one, so a long
  // drag across a crowded table goes where the finger goes. Shown by FineAimLabel while it holds.
  bool IsFineAim = false;
  host::Object* FineAimLabel = nullptr;

  void Awake() override;
  void OnPointerDown(const host::PointerEvent& e) override;
  void OnDrag(const host::PointerEvent& e) override;
  void OnPointerUp(const host::PointerEvent& e) override;

  // Clamps the position into the allowed rectangle and places the cue ball there unless another
  // ball is in the way; the cue and the guide stay hidden until the release.
  void MoveBall0(const CVector3& Position, bool FinishMove);
  void Reset();
  // Installs the cue of the player on turn (picture and strengths).
  void UpdateCue(int ClientId, const CCueInfo& CueInfo);
  // Turns the cue by a number of degrees as a drag would (the arrow keys).
  void TurnBy(double degrees);

 private:
  bool Aiming() const;
  void OnKey(const host::KeyEvent& k);
  void SetFineAim(bool on);
  int pointerId_ = -1;
  int fineBall_ = -1;  // the ball the guide met when the drag began, -1: none
};
