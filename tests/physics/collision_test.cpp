/*
 * Checks contacts on the table: balls against rails, jaw tips, each other and pockets. The first
 * tests place a few balls by hand and call a single check, CollisionDetection or a whole tick. The
 * Rejections tests then run the fast pass and CollisionDetectionReference on two tables that start
 * from the same state, and demand the same bits after every step. The two tables must therefore be
 * driven in the same order, or a difference would come from the test itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fakes.h"
#include "physics/headless_links.h"
#include "physics/pool.h"
#include "physics/random.h"
#include "physics/shot_runner.h"
#include "test_table.h"

namespace {

struct Table {
  CPool pool{ShippedLayout()};
  Table() { ClearTable(pool); }
  // Ball ids double as indices into BallList; the reference is live, so writing through it changes
  // the table.
  CBall& ball(int id) { return pool.BallList[static_cast<std::size_t>(id)]; }
};

// Bottom rail: segment 23-24 runs along y = -9.12; its contact line is y = -8.62.
TEST(Cushion, StraightAndAngledHitsReflectWithFivePercentLoss) {
  struct Case {
    CVector3 from, v, pos, vel;
  } cases[] = {
      {{5, -8.4, 0}, {0, -30, 0}, {5, -8.62 + 1e-05, 0}, {0, 28.5, 0}},
      {{5, -8.55, 0}, {20, -20, 0}, {0, 0, 0}, {19, 19, 0}},
  };
  for (const auto& c : cases) {
    Table t;
    Place(t.pool, 3, c.from.x, c.from.y, c.v);
    CVector3 np, nv;
    // np and nv receive the contact position and the reflected velocity; they mean something only
    // when the call returns true.
    ASSERT_TRUE(t.pool.CheckBallTouchCushion(t.ball(3), t.pool.PointList[23], t.pool.PointList[24], np, nv));
    EXPECT_NEAR(nv.x, c.vel.x, 1e-12);
    EXPECT_NEAR(nv.y, c.vel.y, 1e-12);
    // The ball is set back 1e-05 along its path, not straight off the rail. Head-on this is the
    // full 1e-05 in y, at 45 degrees only about 7.07e-06.
    EXPECT_NEAR(np.y, -8.62 + 1e-05 * std::fabs(c.v.y) / c.v.magnitude(), 1e-12);
    // A zero pos in the table above means that the contact x is not checked for that row.
    if (c.pos != CVector3::zero) {
      EXPECT_NEAR(np.x, c.pos.x, 1e-12);
    }
  }
}

TEST(Cushion, BallBeyondTheLineIsBroughtBackOnlyWhileMovingOut) {
  Table t;
  Place(t.pool, 3, 5, -8.7, {0, -10, 0});
  CVector3 np, nv;
  ASSERT_TRUE(t.pool.CheckBallTouchCushion(t.ball(3), t.pool.PointList[23], t.pool.PointList[24], np, nv));
  EXPECT_NEAR(np.y, -8.62 + 1e-05, 1e-12);
  EXPECT_NEAR(nv.y, 9.5, 1e-12);
  // Same place, now heading back to the table. Reflecting it again would turn it into the rail, so
  // no contact may be reported.
  Place(t.pool, 3, 5, -8.7, {0, 10, 0});
  EXPECT_FALSE(t.pool.CheckBallTouchCushion(t.ball(3), t.pool.PointList[23], t.pool.PointList[24], np, nv));
}

TEST(Cushion, RestingBallNeverTouchesARail) {
  Table t;
  Place(t.pool, 3, 5, -8.9);  // overlapping the cushion
  CVector3 np, nv;
  EXPECT_FALSE(t.pool.CheckBallTouchCushion(t.ball(3), t.pool.PointList[23], t.pool.PointList[24], np, nv));
  Place(t.pool, 4, 13.9, -8.8);  // overlapping the jaw vertex 23
  EXPECT_FALSE(t.pool.CheckBallTouchCorner(t.ball(4), t.pool.PointList[23], {0, 1, 0}, {1, 0, 0}, np, nv));
  // The same again through a whole tick: an overlap alone must neither raise the cushion flag nor
  // push the ball out.
  t.pool.SetTableState(EPoolState::CueRotate);
  t.pool.Tick();
  EXPECT_FALSE(t.pool.IsTouchCushion);
  EXPECT_EQ(t.ball(3).Position, CVector3(5, -8.9, 0));
}

TEST(Corner, JawTipDeflectsABallPassingIt) {
  Table t;
  // Towards the jaw tip (13.9, -9.12) of the bottom-right pocket from the table, 45 degrees.
  Place(t.pool, 6, 13.0, -8.3, {20, -20, 0});
  t.pool.SetTableState(EPoolState::CueRotate);
  bool touched = false;
  // The tick of the contact is not fixed in advance, so the flag is read after each one and 20
  // ticks are the limit.
  for (int i = 0; i < 20 && !touched; ++i) {
    t.pool.Tick();
    touched = t.pool.IsTouchCushion;
  }
  EXPECT_TRUE(touched);
  EXPECT_TRUE(t.pool.TouchCushionBalls.count(6));
}

TEST(Balls, HeadOnExchangeWithFullBounce) {
  Table t;
  // With these factors the cue ball keeps 1 - 1 + 0 = 0 of its normal speed, so all 20 go to ball
  // 5.
  t.ball(0).Bouncing = 1.0;
  t.ball(0).Inertial = 0.0;
  Place(t.pool, 0, -3.0, -1.47, {20, 0, 0});
  Place(t.pool, 5, -1.9, -1.47);
  RecordingListener match;
  t.pool.Listener = &match;
  t.pool.CollisionDetection();
  EXPECT_EQ(t.pool.FirstTouchId, 5);
  // Comparing the whole list also proves that the contact was announced just once.
  EXPECT_EQ(match.events, std::vector<std::string>{"first 5"});
  EXPECT_TRUE(t.pool.IsTouchBall);
  EXPECT_NEAR(t.ball(5).Velocity.x, 20, 1e-5);
  EXPECT_NEAR(t.ball(0).Velocity.x, 0, 1e-5);
  EXPECT_EQ(t.ball(0).Position, CVector3(-3.0, -1.47, 0));  // no position change
  EXPECT_EQ(t.ball(5).Position, CVector3(-1.9, -1.47, 0));
  // They name each other now: no second contact while they do.
  EXPECT_FALSE(t.pool.CheckBallTouchBall(t.ball(0), t.ball(5)));
}

TEST(Balls, RecedingBallsNeverCollideEvenWhenOverlapping) {
  Table t;
  // The balls overlap but separate at 10 units per second; a response would drive them back into
  // each other.
  Place(t.pool, 1, 0, -1.47, {-5, 0, 0});
  Place(t.pool, 2, 0.8, -1.47, {5, 0, 0});
  EXPECT_FALSE(t.pool.CheckBallTouchBall(t.ball(1), t.ball(2)));
  Place(t.pool, 1, 0, -1.47);
  Place(t.pool, 2, 0.8, -1.47);
  EXPECT_FALSE(t.pool.CheckBallTouchBall(t.ball(1), t.ball(2)));  // two resting balls
}

TEST(Balls, SpinImpulseOncePerShotAndDrawPullsBack) {
  Table t;
  CFixedSpin spin(CVector2(0, -1));  // straight down: 180 degrees
  CFixedCue cue(0.5);
  t.pool.ObjectSpin = &spin;
  t.pool.ObjectCue = &cue;
  EXPECT_EQ(spin.GetAngle(), 180.0);
  Place(t.pool, 0, -3.0, -1.47, {20, 0, 0});
  Place(t.pool, 5, -1.9, -1.47);
  t.pool.CollisionDetection();
  EXPECT_TRUE(t.pool.IsBall0Curve);
  // Keeps 1 - bouncing + inertial of the normal component, then -0.5 of the incoming velocity.
  const double kept = 1 - t.ball(0).Bouncing + t.ball(0).Inertial;
  // The spin strength is 0.5, so the push is -0.5 * 20 = -10 on top of the share kept.
  EXPECT_NEAR(t.ball(0).Velocity.x, 20 * kept - 10, 1e-4);
  Place(t.pool, 0, -3.0, -1.47, {20, 0, 0});
  Place(t.pool, 6, -1.9, -1.47);
  // Ball 5 still lies where ball 6 has just been placed, so it is taken out of play to leave a
  // single partner for the contact.
  t.ball(5).State = BallState::Pocket;
  t.pool.CollisionDetection();
  // IsBall0Curve is still set from the first contact and blocks the push until ResetSpin clears
  // it.
  EXPECT_NEAR(t.ball(0).Velocity.x, 20 * kept, 1e-4);  // no second push
  t.pool.ResetSpin();
  EXPECT_FALSE(t.pool.IsBall0Curve);
}

TEST(Balls, CapturedBallGetsNoRailOrBallResponse) {
  Table t;
  CBall& b = t.ball(4);
  Place(t.pool, 4, 5, -8.4, {0, -30, 0});
  // Position and velocity are those of the straight hit in the first cushion test, which does
  // bounce; only the state differs.
  b.State = BallState::Hole;
  const CVector3 v = b.Velocity;
  Place(t.pool, 7, 5, -7.5);
  t.pool.CollisionDetection();
  EXPECT_EQ(b.Velocity, v);
  EXPECT_FALSE(t.pool.IsTouchCushion);
  EXPECT_FALSE(t.pool.IsTouchBall);
}

TEST(Balls, FirstTouchStaysUnsetWhenTheCueBallHitsNothing) {
  Table t;
  Place(t.pool, 0, -10, -1.47, {1, 0, 0});
  // Balls 3 and 4 collide while the cue ball is far away: IsTouchBall covers any pair,
  // FirstTouchId only contacts of the cue ball.
  Place(t.pool, 3, 2, -1.47, {20, 0, 0});
  Place(t.pool, 4, 3.1, -1.47);
  t.pool.CollisionDetection();
  EXPECT_TRUE(t.pool.IsTouchBall);
  EXPECT_EQ(t.pool.FirstTouchId, -1);
}

TEST(Capture, BallInsideAPocketRadiusFallsEvenAtRest) {
  Table t;
  RecordingListener match;
  t.pool.Listener = &match;
  // 0.3 from the centre with no velocity, so the pocket check must not skip resting balls.
  Place(t.pool, 9, t.pool.HoleList[2].Position.x - 0.3, t.pool.HoleList[2].Position.y);
  t.pool.IsFirstShoot = false;
  t.pool.SetTableState(EPoolState::CueRotate);
  t.pool.FixedUpdate();
  EXPECT_EQ(t.ball(9).State, BallState::Hole);
  EXPECT_EQ(match.events, std::vector<std::string>{"fall 9 2"});
  EXPECT_TRUE(t.pool.IsFirstFall);
  EXPECT_TRUE(t.pool.CheckBallInPocket(9));
  EXPECT_EQ(t.pool.ObjectPocket.BallList.size(), 1u);
}

// --- the early rejections must not change a single bit -----------------------------------------

bool SameBits(const CVector3& a, const CVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Vectors are compared by their bytes, which is stricter than ==: 0.0 and -0.0 count as different.
// A failed ASSERT leaves only this helper, so callers must test HasFatalFailure() to stop their
// own loops.
void ExpectSameState(const CPool& a, const CPool& b, const std::string& where) {
  ASSERT_EQ(a.BallCount(), b.BallCount()) << where;
  for (std::size_t i = 0; i < a.BallList.size(); ++i) {
    const CBall &x = a.BallList[i], &y = b.BallList[i];
    ASSERT_TRUE(SameBits(x.Position, y.Position) && SameBits(x.Velocity, y.Velocity) && SameBits(x.NewPosition, y.NewPosition) &&
                x.State == y.State && x.LastTouchBall == y.LastTouchBall && x.HasTouch == y.HasTouch)
        << where << " ball " << i << ": " << x.Position.ToString() << " vs " << y.Position.ToString() << ", "
        << x.Velocity.ToString() << " vs " << y.Velocity.ToString();
  }
  ASSERT_EQ(a.IsTouchBall, b.IsTouchBall) << where;
  ASSERT_EQ(a.IsTouchCushion, b.IsTouchCushion) << where;
  ASSERT_EQ(a.TouchCushionBalls, b.TouchCushionBalls) << where;
  ASSERT_EQ(a.FirstTouchId, b.FirstTouchId) << where;
  ASSERT_EQ(a.BallsFall.size(), b.BallsFall.size()) << where;
  ASSERT_EQ(a.IsBall0Curve, b.IsBall0Curve) << where;
}

TEST(Rejections, FastPassMatchesTheReferenceOnRandomTables) {
  CSeededRandom rng(2024);
  // Scales a draw by 2^32 into the range from lo to hi: a draw of 2147483648 gives the middle, 0
  // for uni(-17, 17).
  auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng.Next() / 4294967296.0); };
  CFixedSpin spin(CVector2(0.3, -0.6));
  CFixedCue cue(0.5);
  CPool fast(ShippedLayout()), ref(ShippedLayout());
  // CopyStateFrom is not relied on for these links; both tables get the same spin and cue here,
  // once, before the rounds.
  fast.ObjectSpin = ref.ObjectSpin = &spin;
  fast.ObjectCue = ref.ObjectCue = &cue;
  for (int round = 0; round < 3000; ++round) {
    ClearTable(fast);
    const int n = 2 + static_cast<int>(rng.Range(0, 15));
    for (int i = 0; i < n; ++i) {
      // Crowded and near or beyond the rails and pockets, some at rest, some fast, some with a
      // stale outlook, some not in play.
      const double x = uni(-17, 17), y = uni(-11, 8.5);
      // 0 to 2 rest, 3 gets an outlook that does not fit its velocity, 4 is already captured, 5
      // carries an earlier contact; the others simply move.
      const int kind = rng.Range(0, 10);
      CVector3 v = kind < 3 ? CVector3::zero : CVector3(uni(-80, 80), uni(-80, 80), 0);
      Place(fast, i, x, y, v);
      CBall& b = fast.BallList[static_cast<std::size_t>(i)];
      if (kind == 3) b.NewPosition = CVector3(uni(-17, 17), uni(-11, 8.5), 0);
      if (kind == 4) b.State = BallState::Hole;
      if (kind == 5) b.LastTouchBall = rng.Range(0, 16);
    }
    // Copied before either pass runs, since a pass changes velocities and contact marks.
    ref.CopyStateFrom(fast);
    fast.CollisionDetection();
    ref.CollisionDetectionReference();
    ExpectSameState(fast, ref, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

TEST(Rejections, WholeShotsMatchTheReferenceStepByStep) {
  for (std::uint64_t seed : {5u, 6u}) {
    CPool fast(ShippedLayout()), ref(ShippedLayout());
    shot_runner::RackWithSeed(fast, seed);
    shot_runner::Strike(fast, CVector3(CPool::MAX_SHOT_SPEED * 0.8, 3, 0));
    ref.CopyStateFrom(fast);
    // Asking only the fast table is enough: both were found equal after the step before. The limit
    // of 1500 bounds a shot that does not come to rest.
    for (int step = 0; step < 1500 && fast.HasBallMoving(); ++step) {
      fast.CollisionDetection();
      ref.CollisionDetectionReference();
      for (CBall& b : fast.BallList) b.Step();
      for (CBall& b : ref.BallList) b.Step();
      fast.TrayFixedUpdate();
      ref.TrayFixedUpdate();
      ExpectSameState(fast, ref, "seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
  }
}

// Bench tables: many balls close together, so that the broad phase keeps and drops many pairs and
// contacts change a ball's travel in the middle of the pass.
TEST(Rejections, CrowdedTablesOfManyBallsMatchTheReference) {
  for (int balls : {32, 64}) {
    CSeededRandom rng(static_cast<std::uint64_t>(balls));
    CPool fast(ShippedLayout(), balls), ref(ShippedLayout(), balls);
    ASSERT_EQ(fast.BallCount(), balls);
    // This gives four rows, 1.1 apart. 32 balls make 8 columns 3.0 apart, 64 make 16 columns 1.5
    // apart.
    const int cols = balls / 4;
    for (int i = 0; i < balls; ++i) {
      // Angles are drawn in tenths of a degree (900 is a right angle) and speeds in hundredths
      // (6000 is 60). Both come from a generator seeded with the ball count, so each table is
      // repeatable.
      const double angle = rng.Range(0, 3600) * 3.141592653589793 / 1800.0, speed = rng.Range(0, 6001) / 100.0;
      Place(fast, i, -12.0 + 24.0 * (i % cols) / cols, -4.0 + 1.1 * (i / cols),
            CVector3(std::cos(angle) * speed, std::sin(angle) * speed, 0));
    }
    ref.CopyStateFrom(fast);
    for (int step = 0; step < 600 && fast.HasBallMoving(); ++step) {
      fast.CollisionDetection();
      ref.CollisionDetectionReference();
      for (CBall& b : fast.BallList) b.Step();
      for (CBall& b : ref.BallList) b.Step();
      fast.TrayFixedUpdate();
      ref.TrayFixedUpdate();
      ExpectSameState(fast, ref, std::to_string(balls) + " balls, step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
    // Without a single contact, agreement between the two passes would say little.
    EXPECT_TRUE(fast.IsTouchBall);
  }
}

// A table at rest skips its steps once every ball has settled; anything done to a ball through
// its methods or the table is still seen at the next step.
TEST(Rejections, ASettledTableStillSeesWhatIsDoneToItsBalls) {
  Table t;
  t.pool.SetTableState(EPoolState::CueRotate);
  Place(t.pool, 2, 0, -1.47);
  Place(t.pool, 5, 3, -1.47);
  // Resting balls are not marked as settled on placement; these ticks give the table time to do
  // it.
  for (int i = 0; i < 3; ++i) t.pool.Tick();
  ASSERT_TRUE(t.ball(2).Settled && t.ball(5).Settled);
  const CHole& h = t.pool.HoleList[4];
  // The move must wake the settled ball, or the next tick would skip the pocket check and leave it
  // lying in the hole.
  t.pool.SetBallPosition(2, CVector3(h.Position.x, h.Position.y, 0));
  t.pool.Tick();
  EXPECT_FALSE(t.ball(2).IsAlive());
  EXPECT_TRUE(t.pool.CheckBallFall(2));
  // SetVelocity has to wake a ball as well; if Settled stayed in force, ball 5 would remain at x =
  // 3.
  t.ball(5).SetVelocity(CVector3(1, 0, 0));
  t.pool.Tick();
  EXPECT_GT(t.ball(5).Position.x, 3.0);
}

}  // namespace
