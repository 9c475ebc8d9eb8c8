// The cue model: the force formula, the reset aim, the turning and pull-back animations and their
// timing, the picture's placement, and the stroke's online report.
#include <cmath>

#include "rig.h"

namespace {

using rig::ControlsTest;

// Drives the fixture's cue and checks what it does to ball 0, to its own picture and to the
// recorded match calls. SetRotate and SetCharge set targets that Animate, called directly or
// through engine.Advance, carries the picture towards, while SetRotate with false jumps there at
// once. AddForce strikes along the aim, so the tests that read a velocity rack the balls and set
// the angle first.
struct ForceCase {
  double level, ratio, expected;
};

TEST_F(ControlsTest, FullPowerImpulseFollowsTheForceLevel) {
  const double mn = cue->MinForce, mx = cue->MaxForce;
  EXPECT_EQ(mx, CPool::MAX_SHOT_SPEED);  // the strongest cue reaches the table's top speed exactly
  // The level counts tenths of the span from MinForce to MaxForce, and the ratio then scales the
  // result: level 3 at full ratio gives the minimum plus 0.3 of the span, level 5 at ratio 0.5
  // gives half of the midpoint.
  for (const ForceCase& c : {ForceCase{0, 1, mn}, ForceCase{10, 1, mx}, ForceCase{5, 0.5, (mn + (mx - mn) / 2) / 2},
                             ForceCase{3, 1, mn + 0.3 * (mx - mn)}}) {
    Rack();
    cue->ForceLevel = c.level;
    cue->SetRotate(0, false);
    cue->AddForce(c.ratio);
    EXPECT_NEAR(Ball(0).Velocity.x, c.expected, 1e-12) << "level " << c.level << " ratio " << c.ratio;
    EXPECT_EQ(Ball(0).Velocity.y, 0.0);
  }
}

TEST_F(ControlsTest, StrokeRatiosOutsideTheRangeAreClampedOrIgnored) {
  Rack();
  cue->ForceLevel = 10;
  cue->SetRotate(90, false);
  cue->AddForce(3.0);  // more than full power: full power
  EXPECT_NEAR(Ball(0).Velocity.magnitude(), CPool::MAX_SHOT_SPEED, 1e-9);
  Rack();
  // These are dropped rather than clamped: infinity does not count as full power, although 3.0
  // above does.
  for (double bad : {0.0, -0.5, std::nan(""), double(INFINITY)}) cue->AddForce(bad);
  EXPECT_FALSE(Ball(0).IsMoving());
}

TEST_F(ControlsTest, ResetAimsFromTheCueBallAtTheMiddleOfTheTable) {
  struct Case {
    double x, y, dx, dy, angle;
  };
  // The middle is (0, -1.47). The first case stands exactly on it, where there is no direction to
  // take, and the aim must fall back to +x.
  for (const Case& c : {Case{0, -1.47, 1, 0, 0}, Case{5, -1.47, -1, 0, 180}, Case{-7.45, -1.47, 1, 0, 0},
                        Case{0, 3.53, 0, -1, -90}}) {
    pool->SetBallPosition(0, CVector3(c.x, c.y, 0));
    // Leaves a pull-back pending, so the zero checks below show that Reset clears it.
    cue->SetCharge(1);
    cue->Reset();
    EXPECT_NEAR(cue->Direction.x, c.dx, 1e-12);
    EXPECT_NEAR(cue->Direction.y, c.dy, 1e-12);
    EXPECT_NEAR(cue->Angle, c.angle, 1e-9);
    EXPECT_EQ(cue->Angle, cue->AngleTarget);
    EXPECT_EQ(cue->Charge, 0.0);
    EXPECT_EQ(cue->ChargeTarget, 0.0);
    // Picture, guide and shot agree.
    EXPECT_NEAR(cue->GetCurrentDirection().x, c.dx, 1e-9);
    EXPECT_NEAR(cue->GetCurrentDirection().y, c.dy, 1e-9);
  }
}

TEST_F(ControlsTest, AnimatedTurnSetsTheShotAtOnceAndThePictureWithinATwentiethOfASecondMore) {
  Rack();
  cue->SetRotate(0, false);
  cue->SetRotate(90, true);
  EXPECT_NEAR(cue->GetTargetDirection().y, 1.0, 1e-12);
  EXPECT_NEAR(cue->GetTargetDirection().x, 0.0, 1e-12);
  // The speed is chosen so that the turn takes 0.2 s: 90 / 0.2 = 450 degrees per second, or 3.75
  // degrees in each frame below.
  EXPECT_DOUBLE_EQ(cue->VelociyRotate, 450);
  double last = cue->Angle;
  int frames = 0;
  // The exact comparison relies on the last step landing on the target itself; the frame limit
  // ends the loop if it never does.
  while (cue->Angle != 90 && frames < 100) {
    cue->Animate(1.0f / 120);
    EXPECT_GE(cue->Angle, last);
    EXPECT_LE(cue->Angle, 90.0);  // never overshoots
    last = cue->Angle;
    ++frames;
  }
  // 0.2 s at 120 frames per second, give or take the last frame's snap.
  EXPECT_GE(frames, 24);
  EXPECT_LE(frames, 25);
}

TEST_F(ControlsTest, AnglesAreNotWrapped) {
  cue->SetRotate(170, false);
  // The numbers differ by 340, so the cue goes back through 0 instead of taking the 20 degrees
  // across 180. At 340 / 0.2 = 1700 degrees per second, 0.1 s brings it from 170 to 0.
  cue->SetRotate(-170, true);
  cue->Animate(0.1f);
  // Half way through the 340-degree sweep: pointing along +x.
  EXPECT_NEAR(cue->Angle, 0.0, 1e-3);
  cue->Animate(0.2f);
  EXPECT_EQ(cue->Angle, -170.0);
}

TEST_F(ControlsTest, PullBackMovesThePictureFourUnitsBackAndReturnsInTheSameTime) {
  Rack();
  cue->SetRotate(0, false);
  const CVector3 P = Ball(0).Position;
  cue->SetCharge(1);
  engine.Advance(0.1f, 1.0f / 120);
  EXPECT_GT(cue->Charge, 0.3);
  EXPECT_LT(cue->Charge, 0.7);
  // Together with the step above this makes 0.21 s, just past the 0.2 s a full pull takes, so the
  // charge must have landed on exactly 1.
  engine.Advance(0.11f, 1.0f / 120);
  EXPECT_EQ(cue->Charge, 1.0);
  host::Vec3 at = cue->GetObject().Position;
  EXPECT_NEAR(at.x, P.x - 4.0, 1e-4);
  EXPECT_NEAR(at.y, P.y, 1e-4);
  cue->SetCharge(0);
  engine.Advance(0.21f, 1.0f / 120);
  EXPECT_EQ(cue->Charge, 0.0);
  EXPECT_NEAR(cue->GetObject().Position.x, P.x, 1e-4);
}

TEST_F(ControlsTest, PictureTurnsWithTheAngleAndStandsBehindTheBall) {
  Rack();
  cue->SetRotate(30, false);
  // Half of the four-unit track puts the picture 2 units back against the aim: at 30 degrees about
  // 1.73 in x and 1 in y.
  cue->SetCharge(0.5);
  cue->Animate(1.0f);
  const CVector3 P = Ball(0).Position;
  const host::Object& o = cue->GetObject();
  EXPECT_FLOAT_EQ(o.Rotation, 30.0f);
  EXPECT_NEAR(o.Position.x, P.x - std::cos(30 * M_PI / 180) * 2, 1e-4);
  EXPECT_NEAR(o.Position.y, P.y - std::sin(30 * M_PI / 180) * 2, 1e-4);
}

TEST_F(ControlsTest, BrokenAimAndChargeFromOutsideAreIgnored) {
  cue->SetRotate(45, false);
  cue->SetRotate(std::nan(""), true);
  cue->SetRotate(INFINITY, false);
  EXPECT_EQ(cue->Angle, 45.0);
  EXPECT_NEAR(cue->Direction.magnitude(), 1.0, 1e-12);
  cue->SetCharge(std::nan(""));
  EXPECT_EQ(cue->ChargeTarget, 0.0);
  cue->SetCharge(7);  // clamped: the picture never leaves its four-unit track
  EXPECT_EQ(cue->ChargeTarget, 1.0);
}

TEST_F(ControlsTest, OnlyAnOnlineStrokeIsReported) {
  for (EPoolMode mode : {EPoolMode::Training, EPoolMode::Single1, EPoolMode::Single2, EPoolMode::Tutorial}) {
    pool->PoolMode = mode;
    Rack();
    cue->AddForce(1);
  }
  EXPECT_EQ(match.Count("shoot"), 0);
  pool->PoolMode = EPoolMode::Online;
  Rack();
  cue->SetRotate(0, false);
  spin->SetSpinTarget({0, 1});
  cue->AddForce(0.5);
  ASSERT_EQ(match.Count("shoot"), 1);
  // The report carries the impulse after the ratio is applied, not the ratio itself.
  EXPECT_NEAR(match.Values.back(), cue->FullPowerImpulse() * 0.5, 1e-9);
}

TEST_F(ControlsTest, HidingTheCueHidesItsPictureButKeepsItsAnimationRunning) {
  Rack();
  cue->SetVisible(false);
  EXPECT_FALSE(cue->IsVisible());
  cue->SetRotate(0, false);
  cue->SetRotate(10, true);
  // Longer than the 0.2 s turn, so the angle must have arrived even though nothing was visible.
  engine.Advance(0.25f);
  EXPECT_EQ(cue->Angle, 10.0);
  pool->ShowCue();
  EXPECT_TRUE(cue->IsVisible());
}

}  // namespace
