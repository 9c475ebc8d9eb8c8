// The cue on the table: the aim (shot direction at once, picture angle animated), the pull-back of
// the picture, the strengths of the cue in use and the stroke that turns a power ratio into the
// cue ball's impulse. Every source of aim (drag, keys, bot, relayed opponent) drives this one
// component. Angles are degrees counter-clockwise from +x.
#pragma once

#include "controls/cue_config.h"
#include "host/component.h"
#include "physics/guide.h"
#include "physics/pool_links.h"
#include "physics/vector.h"

namespace host {
class Object;
}
class CPool;

// Configured values of the cue object (docs/controls.md).
struct CueSettings {
  double MinForce = controls::kMinForce, MaxForce = controls::kMaxForce;
  double MinAim = controls::kMinAim, MaxAim = controls::kMaxAim;
  double MinSpin = controls::kMinSpin, MaxSpin = controls::kMaxSpin;
  double ForceLevel = controls::kInitialForceLevel;
  double AimLevel = controls::kInitialAimLevel;
  double SpinLevel = controls::kInitialSpinLevel;
};


class CCue : public host::Component, public host::HasInstance<CCue>, public ICueLink, public IAimSource {
 public:
  using Settings = CueSettings;
  CCue() : CCue(CueSettings{}) {}
  explicit CCue(const Settings& s);

  host::Object* CueImage = nullptr;  // the object carrying the cue picture (a child of the cue)
  double MaxForce, MinForce;
  double MaxAim, MinAim;
  double ForceLevel, AimLevel, SpinLevel;
  CPool* Pool = nullptr;  // Ball0 is Pool->BallList[0]
  CVector3 Direction{1.0, 0.0, 0.0};
  double ChargeTarget = 0.0;
  double MaxSpin, MinSpin;
  double VelociyRotate = 300.0;
  double VelociyCharge = 10.0;
  double AngleTarget = 0.0;
  double Angle = 0.0;
  double Charge = 0.0;

  void Awake() override;
  void Update(float frameTime) override { Animate(frameTime); }

  // Aims from the cue ball at the middle of the table and drops the pull-back, at once.
  void Reset() override;
  static double GetAngle(const CVector3& dir);
  void SetRotate(double angle, bool animation);
  void SetCharge(double ratio);
  double GetCurrentAngle() const { return Angle; }
  CVector3 GetCurrentDirection() const override;
  CVector3 GetTargetDirection() const { return Direction; }
  // Strikes the cue ball with ratio (0, 1] of the full-power impulse. A ratio outside that range
  // is clamped; a non-positive or broken one strikes nothing.
  void AddForce(double forceRatio);
  // The impulse of a full-power stroke with the cue in use.
  double FullPowerImpulse() const { return MinForce + ForceLevel / 10.0 * (MaxForce - MinForce); }

  // One frame of the turning and pull-back animations, then the picture is placed.
  void Animate(float dt);
  // Places the picture behind the cue ball at the current angle and pull-back.
  void PlacePicture();

  // ICueLink (the table's view of the cue).
  void SetVisible(bool visible) override;
  bool IsVisible() const;
  double GetMinSpin() const override { return MinSpin; }
  double GetMaxSpin() const override { return MaxSpin; }
  double GetSpinLevel() const override { return SpinLevel; }
  // IAimSource (the aiming guide's view of the cue).
  double GetMinAim() const override { return MinAim; }
  double GetMaxAim() const override { return MaxAim; }
  double GetAimLevel() const override { return AimLevel; }

 private:
  CVector3 BallPosition() const;
  bool attached_ = false;
};
