// The configured values of the cue and of the shot controls: the cue's strength ranges and the
// distances and radii of the power bar, the spin control and the cue control. docs/controls.md
// explains the choices; the numbers live only here.
#pragma once

#include "physics/pool.h"

namespace controls {

// --- cue strengths (CCue) ---
// Full-power impulse = MinForce + ForceLevel / 10 x (MaxForce - MinForce). Level 10 gives exactly
// the table's top speed, so a full-power stroke of the strongest cue is never scaled down; level 0
// still breaks the rack (a ball at 30 units/s rolls about 50 units against the 0.6/s friction).
inline constexpr double kMinForce = 30.0;
inline constexpr double kMaxForce = CPool::MAX_SHOT_SPEED;
static_assert(kMaxForce <= CPool::MAX_SHOT_SPEED, "a level-10 stroke must not exceed the table's top speed");

// Guide length L = MinAim + AimLevel x (MaxAim - MinAim) / 11, in the guide's line units (one
// fifth of a table unit): the object-ball line of a full hit is 5 L table units long, from 2 units
// at level 0 to 7 units at level 10.
inline constexpr double kMinAim = 0.4;
inline constexpr double kMaxAim = 1.5;

// Spin strength S = MinSpin + SpinLevel x (MaxSpin - MinSpin) / 11: after its first contact the
// cue ball gets S x ratio of its pre-contact velocity, turned by the spin angle. Full top spin on a
// straight hit follows at about 0.2 (level 0) to 0.56 (level 10) of the stroke speed.
inline constexpr double kMinSpin = 0.15;
inline constexpr double kMaxSpin = 0.6;

// The cue of the scene, used offline and until a player's cue is installed: a middling cue.
inline constexpr double kInitialForceLevel = 5.0;  // full power 45 units/s
inline constexpr double kInitialAimLevel = 5.0;    // object-ball line 4.5 units
inline constexpr double kInitialSpinLevel = 5.0;   // spin strength 0.355

// Pull-back of the cue picture at full charge, table units.
inline constexpr double kCuePullBack = 4.0;
// Cue ids that have a picture ("Cues/cue_1" .. "Cues/cue_34").
inline constexpr int kMinCueId = 1;
inline constexpr int kMaxCueId = 34;

// --- power bar (ForceController), screen pixels ---
// The knob travels 325 bar units; the bar is drawn at MaxDistance / 325 so the knob stays under
// the finger. The dead zone is a tenth of the pull: a release just past it shoots at ratio 0.1.
inline constexpr double kMaxDistance = 230.0;
inline constexpr double kMinDistance = 23.0;
inline constexpr float kPowerBarTravel = 325.0f;  // bar units from ratio 0 to ratio 1
inline constexpr float kPowerBarTop = -15.0f;     // knob at ratio 0
// A release above this ratio plays the strong cue sound, otherwise the weak one.
inline constexpr double kStrongShotRatio = 0.5;

// --- spin control (SpinController), local units of each marker's parent ---
// The big marker moves on the 320-pixel spin panel whose ball face has a radius of 140; the
// marker (40 pixels) stays on the face. A full-radius drag is 3.5 world units, about 114 screen
// pixels, so the marker nearly follows the finger.
inline constexpr double kBigSpinRadius = 110.0;
// The small marker moves on the 80-pixel cue-ball button (face radius 34, marker 14 pixels).
inline constexpr double kSmallSpinRadius = 24.0;
// Centre of the button's ball face in the small marker's parent.
inline constexpr double kSmallSpinCentreX = 0.1;
inline constexpr double kSmallSpinCentreY = 9.5;
// A drag of this many world units moves the spin target by one radius.
inline constexpr double kSpinDragScale = 3.5;

// --- cue control (CueController), table units ---
// A press this close to the cue ball's centre (inclusive) picks the ball up when it is in hand.
inline constexpr double kBallInHandPickRadius = 1.0;
// While the guide's path meets a ball, a drag turns the cue this many times more slowly.
inline constexpr double kFineAimDivisor = 5.0;
// Desktop keys: the arrow keys turn the cue by these steps (degrees), larger with Shift.
inline constexpr double kKeyTurnStep = 0.1;
inline constexpr double kKeyTurnStepShift = 1.0;

// --- slider (SliderController), local units of the slider ---
inline constexpr float kSliderHalfTravel = 130.8f;
inline constexpr float kSliderKnobY = -3.8f;

}  // namespace controls
