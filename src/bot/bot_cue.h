// What the computer opponent needs of the cue on the table. The cue lives in the controls layer,
// above this one, so it reaches the bot through this interface (null = no cue: the bot keeps its
// timing and strikes without animating anything).
#pragma once
#include "physics/vector.h"

class IBotCue {
 public:
  virtual ~IBotCue() = default;
  // Aims at `Angle` degrees (counter-clockwise from +x); the shot direction changes at once, the
  // picture turns over 0.2 seconds when `Animation` is set.
  virtual void SetRotate(double Angle, bool Animation) = 0;
  // Pulls the picture back to `Ratio` (0..1) over 0.2 seconds.
  virtual void SetCharge(double Ratio) = 0;
  // The angle the picture shows now, degrees.
  virtual double GetCurrentAngle() const = 0;
  // The unit direction the picture shows now.
  virtual CVector3 GetCurrentDirection() const = 0;
  // The unit shooting direction (the reset aim towards the middle of the table until turned).
  virtual CVector3 GetTargetDirection() const = 0;
  // The spin point of the coming strike (inside the unit disc), where the table has a spin
  // control; the stronger levels plan spin only when CanSpin.
  virtual bool CanSpin() const { return false; }
  virtual void SetSpin(const CVector2& /*Point*/) {}
};
