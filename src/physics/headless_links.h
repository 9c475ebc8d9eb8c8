// Fixed stand-ins for the cue and the spin control, for tools, tests and lookahead tables that
// strike with a given spin point and no controls on screen.
#pragma once
#include "physics/pool_links.h"
#include "physics/vector.h"

// A spin point inside the unit disc, read the way the spin control reports it: the angle in degrees
// from straight up, positive towards -x, in (-180, 180] (180 straight down), and its distance.
class CFixedSpin final : public ISpinLink {
 public:
  CVector2 Target;
  explicit CFixedSpin(CVector2 target = CVector2::zero) : Target(target) {}
  double GetAngle() const override {
    if (Target.x == 0.0 && Target.y < 0.0) return 180.0;
    return CVector2::SignedAngle(CVector2::up, Target);
  }
  double GetRatio() const override { return Target.magnitude(); }
  void Reset() override {}
};

// A cue that only carries its spin strength (MinSpin = MaxSpin = strength).
class CFixedCue final : public ICueLink {
 public:
  double Strength;
  explicit CFixedCue(double strength) : Strength(strength) {}
  void SetVisible(bool) override {}
  void Reset() override {}
  double GetMinSpin() const override { return Strength; }
  double GetMaxSpin() const override { return Strength; }
  double GetSpinLevel() const override { return 0.0; }
};
