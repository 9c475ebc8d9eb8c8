#include <gtest/gtest.h>

#include "fakes.h"
#include "physics/pool.h"
#include "physics/shot_runner.h"
#include "test_table.h"

namespace {

struct Table {
  CPool pool{ShippedLayout()};
  Table() {
    ClearTable(pool);
    pool.SetTableState(EPoolState::Moving);
  }
  CBall& ball(int id) { return pool.BallList[static_cast<std::size_t>(id)]; }
  int RunToRest(int limit = 5000) {
    int n = 0;
    while (n < limit && pool.GetPoolState() == EPoolState::Moving) {
      pool.Tick();
      ++n;
    }
    return n;
  }
};

TEST(Tray, SlowCaptureDropsAndRollsToTheBottomSlot) {
  Table t;
  RecordingSound sound;
  t.pool.SetSound(&sound);
  const CHole& h = t.pool.HoleList[3];
  Place(t.pool, 4, h.Position.x - 0.6, h.Position.y + 0.6, {2, -2, 0});
  int dropAt = -1;
  for (int i = 0; i < 200 && dropAt < 0; ++i) {
    t.pool.Tick();
    if (t.ball(4).State == BallState::HoleFall) dropAt = i;
  }
  EXPECT_GE(dropAt, 0);
  EXPECT_LT(dropAt, 150);
  EXPECT_EQ(t.ball(4).Position.z, 6.0);
  EXPECT_EQ(sound.played.back(), std::make_pair(EPoolSound::Pocket, 1.0));
  t.RunToRest();
  EXPECT_EQ(t.pool.GetPoolState(), EPoolState::None);
  EXPECT_EQ(t.ball(4).State, BallState::Pocket);
  EXPECT_EQ(t.ball(4).Position, CVector3(18.17, -9.32, 6));
}

TEST(Tray, BallsStackInPottingOrderAndCloseUpWhenOneLeaves) {
  Table t;
  for (int id : {3, 0, 11, 6}) t.pool.KillBall(id);
  t.RunToRest();
  EXPECT_EQ(t.ball(3).Position, CVector3(18.17, -9.32, 6));
  EXPECT_EQ(t.ball(0).Position, CVector3(18.17, 1 - 9.32, 6));
  EXPECT_EQ(t.ball(11).Position, CVector3(18.17, 2 - 9.32, 6));
  // Putting the cue ball back: the balls above it roll down one slot.
  t.pool.RestoreBall(0, -5, -1.47);
  t.pool.SetTableState(EPoolState::Moving);
  t.RunToRest();
  EXPECT_EQ(t.ball(11).Position, CVector3(18.17, 1 - 9.32, 6));
  EXPECT_EQ(t.ball(6).Position, CVector3(18.17, 2 - 9.32, 6));
}

TEST(Tray, AShotDoesNotEndWhileAPottedBallRolls) {
  Table t;
  RecordingListener match;
  t.pool.Listener = &match;
  t.pool.KillBall(5);
  t.pool.Tick();
  t.pool.Tick();
  EXPECT_EQ(t.pool.GetPoolState(), EPoolState::Moving);
  EXPECT_TRUE(match.events.empty());
  t.RunToRest();
  EXPECT_EQ(match.events, std::vector<std::string>{"finish shoot"});
}

TEST(Tray, FifteenBallsFillTheColumnAndTheNextWaitsInTheChannel) {
  Table t;
  for (int id = 1; id < 16; ++id) t.pool.KillBall(id);
  t.RunToRest();
  // The fifteenth takes the top slot (it once stopped in the channel, half under the rail, with
  // the column's top slot empty).
  EXPECT_EQ(t.ball(15).Position, CVector3(18.17, 14 - 9.32, 6));
  t.pool.SetTableState(EPoolState::Moving);
  t.pool.KillBall(0);
  t.RunToRest();
  EXPECT_EQ(t.ball(0).Position, CVector3(17.17, 3.65, 6));
  // A ball leaving the column frees a slot: the one in the channel rolls on into it.
  t.pool.RestoreBall(4, 0.0, -1.47);
  t.pool.SetTableState(EPoolState::Moving);
  t.RunToRest();
  EXPECT_EQ(t.ball(0).Position, CVector3(18.17, 14 - 9.32, 6));
  // A table set up from a record fills the tray the same way, at rest at once.
  Table u;
  for (int id = 0; id < 16; ++id) u.pool.PlaceInTray(id);
  EXPECT_EQ(u.ball(14).Position, CVector3(18.17, 14 - 9.32, 6));
  EXPECT_EQ(u.ball(15).Position, CVector3(17.17, 3.65, 6));
  EXPECT_FALSE(u.pool.ObjectPocket.HasBallInTransit(u.pool.BallList));
}

TEST(Tray, BallUnderTheTableInsideTheRectangleGoesToTheEntryAtOnce) {
  Table t;
  CBall& b = t.ball(2);
  Place(t.pool, 2, 3, -2);
  b.Hole = t.pool.HoleList[1];
  b.State = BallState::HoleFall;
  t.pool.ObjectPocket.AddBall(b);
  t.pool.TrayFixedUpdate();
  EXPECT_EQ(b.State, BallState::Pocket);
  EXPECT_EQ(b.Position, CVector3(15.58, 3.65, 6));
}

TEST(Tray, FastCaptureBouncesOffTheCupRimWithHalfSpeed) {
  Table t;
  const CHole& h = t.pool.HoleList[0];
  CBall& b = t.ball(7);
  Place(t.pool, 7, h.Position.x + 0.4, h.Position.y, {20, 0, 0});  // moving away from the centre
  b.Hole = h;
  b.State = BallState::Hole;
  t.pool.KillBall(9);
  t.pool.ObjectPocket.BallList = {7, 9};
  const CVector3 before9 = t.ball(9).Velocity;
  t.pool.TrayFixedUpdate();
  EXPECT_NEAR((b.Position - h.Position).magnitude(), h.Radius - 0.5 - 1e-05, 1e-12);
  EXPECT_NEAR(b.Velocity.x, -10, 1e-12);
  EXPECT_EQ(t.ball(9).Velocity, before9);  // the rest of the tray waits a step
}

}  // namespace
