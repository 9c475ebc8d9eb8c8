// The aiming guide: while the shooter aims, casts a ray from the cue ball along the cue against the
// balls, the cushion faces and the outline vertices, and places its pictures: the ghost ball at the
// first contact, the aim line up to it and, when that contact is a ball the shooter may hit, the
// object-ball line and the cue-ball deflection line. A one-contact geometric estimate; it never runs
// the simulation. Pure geometry: the pictures are plain placements that a view draws.
#pragma once
#include <array>
#include <vector>

#include "core/link.h"
#include "physics/vector.h"

class CPool;

// What the guide reads from the cue: the direction the cue picture shows and the aiming stat.
class IAimSource {
 public:
  virtual ~IAimSource() = default;
  virtual CVector3 GetCurrentDirection() const = 0;
  virtual double GetMinAim() const = 0;
  virtual double GetMaxAim() const = 0;
  virtual double GetAimLevel() const = 0;
};

// One picture of the guide. Line sizes are in the line picture's own units: a length of s spans
// 5 x s table units; the thickness is in table units.
struct CGuidePicture {
  bool On = false;
  CVector3 Position;      // centre; z is the drawing depth
  double Rotation = 0.0;  // degrees counter-clockwise from +x
  CVector2 Size;
};

class CGuide;

class IGuideView {
 public:
  virtual ~IGuideView() = default;
  // After every fixed step and every Show/Hide: draw what the guide holds now.
  virtual void OnGuideChanged(const CGuide& guide) = 0;
};

class CGuide {
 public:
  // The match's guide (its view registers it while alive).
  static inline core::Slot<CGuide> Instance;

  CGuide() = default;
  CGuide(const CGuide&) = delete;
  CGuide& operator=(const CGuide&) = delete;

  CPool* ObjectTable = nullptr;
  IAimSource* ObjectCue = nullptr;
  IGuideView* View = nullptr;

  CGuidePicture Ghost;                     // the ghost ball
  CGuidePicture ObjectAim1;                // aim line
  CGuidePicture ObjectAim2;                // cue-ball deflection line
  std::array<CGuidePicture, 8> ObjectAim3; // object-ball lines, index = ball id mod 8
  CGuidePicture ObjectAim4;                // wrong-ball marker
  bool IsColliseBall = false;

  // Contact details of the last fixed step (for the view and tests).
  int HitBallId = -1;
  double HitDistance = 0.0;

  // The guide as a whole: a hidden guide draws nothing and skips its fixed step.
  void Show();
  void Hide();
  bool IsActive() const { return Active; }
  // Whether a picture is drawn: the guide is shown and the picture is on.
  bool IsShown(const CGuidePicture& p) const { return Active && p.On; }

  void FixedUpdate();

  double ColliseBall(const CRay& ray, CVector3& BallPos, int& BallId) const;
  double ColliseLine(const CRay& ray) const;
  double ColliseCorner(const CRay& ray) const;

  // Guide length set by the cue's aiming stat: MinAim + AimLevel x (MaxAim - MinAim) / 11.
  double AimLength() const;

 private:
  void Notify() {
    if (View) View->OnGuideChanged(*this);
  }
  // The guide is a pure function of what it reads; at rest on the table (nothing moved, the cue
  // not turned) the last cast still holds, so the fixed step does not cast again.
  struct CastInputs {
    const CPool* table = nullptr;
    const IAimSource* cue = nullptr;
    int state = -1;
    int target = -1;
    CVector3 direction;
    double aimLength = 0.0;
    std::vector<CVector3> balls;
    bool operator==(const CastInputs&) const = default;
  };
  void ReadInputs(CastInputs& in) const;
  bool Active = true;
  bool haveCast_ = false;
  CastInputs lastCast_, scratch_;
};
