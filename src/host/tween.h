// Tweens: the open/close tween of panels and popups (a component on the panel), movement of an
// object along a named path with easing, and plain value tweens. All advance after the frame's
// Update calls and are dropped when their object or owner is destroyed.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/types.h"

namespace host {

enum class Ease {
  Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InBack, OutBack, InOutSine
};
float ApplyEase(Ease ease, float t);  // t in 0..1
// "easeOutCubic", "linear", ...; Linear for unknown names.
Ease EaseByName(std::string_view name);

// Open/close tween of a panel: state 0 is open (shown), 1 is closed. Set the state, then Play():
//   tween.SetState(0); tween.Play();
// Opening scales from ClosedScale and fades from ClosedAlpha to the open values over Duration;
// closing runs back. OnFinished gets the state reached.
class UiTween : public Component {
 public:
  int State = 0;
  float Duration = 0.25f;
  Ease OpenEase = Ease::OutBack, CloseEase = Ease::InCubic;
  bool AnimateScale = true, AnimateAlpha = true;
  Vec2 OpenScale{1, 1}, ClosedScale{0.6f, 0.6f};
  float OpenAlpha = 1, ClosedAlpha = 0;
  bool DeactivateWhenClosed = false;
  std::function<void(int state)> OnFinished;

  void SetState(int state) { State = state; }
  void Play();
  // Jumps to the current state's end values without animating (and without OnFinished).
  void Snap();
  bool IsPlaying() const { return playing_; }
  float Progress() const { return t_; }  // 0..1 of the running play

  void Update(float frameTime) override;

 private:
  void Apply(float k);  // k: 0 closed .. 1 open
  bool playing_ = false;
  float t_ = 1;
  float from_ = 1, to_ = 1, k_ = 1;
};

// Paths: named lists of points in the layer space of the objects that move along them.
void RegisterPath(std::string name, std::vector<Vec3> points);
const std::vector<Vec3>* FindPath(std::string_view name);

// Moves the object along the path from its first to its last point (by arc length), with the
// easing applied to the travelled fraction; onComplete runs at the end (if the object lives).
// An unknown path logs one line and completes at once without moving.
void MoveOnPath(Object& object, std::string_view path, float duration, Ease ease,
                std::function<void()> onComplete = {});
// Moves the object in a straight line to a world position.
void MoveTo(Object& object, Vec3 target, float duration, Ease ease,
            std::function<void()> onComplete = {});
// Calls onValue(from..to) every frame for duration seconds while owner lives.
void TweenValue(Component* owner, float from, float to, float duration, Ease ease,
                std::function<void(float)> onValue, std::function<void()> onComplete = {});
int RunningTweens();

}  // namespace host
