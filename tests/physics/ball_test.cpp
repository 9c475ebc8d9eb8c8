/*
 * Checks the motion of a single ball without a table. Step damps the velocity, stops a ball that
 * has become too slow, moves it, and then looks one step ahead into NewPosition. The other tests
 * cover what changes that outlook, the pull into a pocket, and what counts as moving.
 */
#include <gtest/gtest.h>

#include "physics/ball.h"

namespace {

CBall MakeBall(const float* dt) {
  CBall b;
  b.Friction = 0.5;
  b.ThresholdVelocity = 0.2;
  b.DeltaTime = *dt;
  return b;
}

TEST(Ball, StepDampsThenMoves) {
  float dt = 0.02f;
  CBall b = MakeBall(&dt);
  b.Velocity = CVector3(3, 4, 0);
  b.Position = CVector3(1, 1, 0);
  b.Step();
  // 0.02f is not exactly 0.02 once widened to double, so the expected values are built from the
  // widened float.
  const double d = static_cast<double>(dt);
  const CVector3 v(3 - 3 * 0.5 * d, 4 - 4 * 0.5 * d, 0);
  EXPECT_EQ(b.Velocity, v);
  EXPECT_NEAR(b.Velocity.x, 2.97, 1e-8);
  EXPECT_EQ(b.OldPosition, CVector3(1, 1, 0));
  // The move uses the damped velocity: 3 - 3 * 0.5 * 0.02 = 2.97, and 2.97 * 0.02 = 0.0594.
  EXPECT_EQ(b.Position, CVector3(1, 1, 0) + v * d);
  EXPECT_NEAR(b.Position.x - 1, 0.0594, 1e-6);
  EXPECT_EQ(b.NewPosition, b.Position + v * d);
}

TEST(Ball, SlowBallStopsAtOnceAndForgetsItsLastTouch) {
  float dt = 0.02f;
  CBall b = MakeBall(&dt);
  b.Velocity = CVector3(0.2, 0, 0);  // damped to 0.198 < 0.2
  b.Position = CVector3(2, 3, 0);
  b.LastTouchBall = 5;
  b.Step();
  EXPECT_EQ(b.Velocity, CVector3::zero);
  EXPECT_FALSE(b.IsMoving());
  // The stop comes before the move; otherwise x would have gained 0.198 * 0.02 = 0.00396.
  EXPECT_EQ(b.Position, CVector3(2, 3, 0));
  EXPECT_EQ(b.LastTouchBall, -1);
}

TEST(Ball, ContactHoldsThePositionForOneStep) {
  float dt = 0.01f;
  CBall b = MakeBall(&dt);
  b.Velocity = CVector3(-10, 0, 0);
  b.Position = CVector3(5, 0, 0);
  b.HasTouch = true;
  b.Step();
  EXPECT_EQ(b.Position, CVector3(5, 0, 0));
  // The outlook still runs ahead, to about 4.9, although the position is held.
  EXPECT_LT(b.NewPosition.x, 5.0);
  EXPECT_EQ(b.NewPosition, b.Position + b.Velocity * static_cast<double>(dt));
}

TEST(Ball, AddForceRefreshesTheOutlook) {
  float dt = 0.01f;
  CBall b = MakeBall(&dt);
  b.Position = CVector3(1, 2, 0);
  b.Velocity = CVector3(1, 0, 0);
  // A zero force changes no velocity but still recomputes NewPosition, here 1 + 1 * 0.01.
  b.AddForce(CVector3::zero);
  EXPECT_EQ(b.Velocity, CVector3(1, 0, 0));
  EXPECT_EQ(b.NewPosition, CVector3(1 + static_cast<double>(dt), 2, 0));
  b.SetVelocity(CVector3(5, 5, 0));
  EXPECT_EQ(b.NewPosition, CVector3(1 + static_cast<double>(dt), 2, 0));  // SetVelocity leaves it
}

TEST(Ball, FallPullsTowardsThePocketCentre) {
  float dt = 0.01f;
  CHole h;
  h.Position = CVector3(3, 4, 0);
  h.Radius = 1;
  CBall b = MakeBall(&dt);
  b.Fall(h);  // from the origin: a pull of exactly one unit
  EXPECT_EQ(b.State, BallState::Hole);
  EXPECT_EQ(b.Hole.Position, h.Position);
  EXPECT_EQ(b.Hole.Radius, h.Radius);
  // The pocket is 5 away, so the direction is (3/5, 4/5) whatever the distance.
  EXPECT_EQ(b.Velocity, CVector3(0.6, 0.8, 0));
  CBall c = MakeBall(&dt);
  c.Position = h.Position;
  c.Fall(h);
  // At the centre there is no direction to normalise; the result has to be zero and not NaN.
  EXPECT_EQ(c.Velocity, CVector3::zero);
}

TEST(Ball, IdentityAndMotionTests) {
  CBall a, b;
  a.Id = b.Id = 7;
  a.Position = CVector3(1, 1, 0);
  // Equality goes by Id alone, since the positions differ.
  EXPECT_TRUE(a.Equals(b));
  a.Velocity = CVector3(-0.0, 0.0, -0.0);
  EXPECT_FALSE(a.IsMoving());
  // Squaring 1e-300 underflows to zero, so a test on the squared length would call this ball
  // resting.
  a.Velocity = CVector3(0, 1e-300, 0);
  EXPECT_TRUE(a.IsMoving());
  a.Reset();
  EXPECT_FALSE(a.IsMoving());
  EXPECT_EQ(a.LastTouchBall, -1);
}

}  // namespace
