// What the table reaches outside the physics: the match controller, sound, the cue, the spin and
// power controls and the table's pictures. Each link may be absent (null); the call is then skipped.
#pragma once
#include <string>

#include "physics/enums.h"
#include "physics/vector.h"

class CBall;
class CPool;
struct CHole;

// Sees every strike just before the impulse is applied (the frame recorder).
class IShotObserver {
 public:
  virtual ~IShotObserver() = default;
  // Force is the impulse as given (made finite, not yet capped to the top speed).
  virtual void OnShoot(const CPool& Pool, const CVector3& Force) = 0;
};

// The match controller. Called synchronously from inside the fixed step.
class IPoolListener {
 public:
  virtual ~IPoolListener() = default;
  virtual void OnBallFall(CBall& Ball, const CHole& Hole) = 0;
  virtual void OnFirstTouchBall(CBall& Ball) = 0;
  virtual void OnActionFinish(EActionType Type) = 0;
  // The player whose turn it is is the local player (Turn equals Me in the current match logic).
  virtual bool IsLocalPlayerTurn() const = 0;
};

enum class EPoolSound { Ball, Cushion, Pocket, Rack };

class IPoolSound {
 public:
  virtual ~IPoolSound() = default;
  // One-shot clip, volume in [0, 1].
  virtual void PlayOneShot(EPoolSound clip, double volume) = 0;
};

// The cue: its visibility, its aiming reset and its spin strength.
class ICueLink {
 public:
  virtual ~ICueLink() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void Reset() = 0;
  virtual double GetMinSpin() const = 0;
  virtual double GetMaxSpin() const = 0;
  virtual double GetSpinLevel() const = 0;
};

// The spin control: angle in degrees from straight up, positive to the left; ratio 0..1.
class ISpinLink {
 public:
  virtual ~ISpinLink() = default;
  virtual double GetAngle() const = 0;
  virtual double GetRatio() const = 0;
  virtual void Reset() = 0;
};

// The power control with its show/hide animation.
class IForceLink {
 public:
  virtual ~IForceLink() = default;
  virtual void Reset() = 0;
  virtual bool IsActive() const = 0;
  virtual void SetActive(bool active) = 0;
  virtual void PlayShowAnimation() = 0;
  virtual void PlayHideAnimation() = 0;
  virtual void ShowForce(bool IsTutorial) = 0;
};

enum class EPoolTextFx { Miss, WinHole, FlyingText };

// Everything else the table shows: ball-in-hand cursor, aiming guide, text effects, artwork.
class IPoolView {
 public:
  virtual ~IPoolView() = default;
  virtual void ShowHand(const CVector3& position) = 0;
  virtual void HideHand() = 0;
  virtual void SetGuideVisible(bool visible) = 0;
  // Restarts the effect with the text on the label and its shadows, placed at (x, y).
  virtual void ShowTextFx(EPoolTextFx fx, const std::string& text, double x, double y) = 0;
  virtual void AppendDebugText(const std::string& text) = 0;
  virtual void SetTableImages(const std::string& table, const std::string& rear) = 0;
};
