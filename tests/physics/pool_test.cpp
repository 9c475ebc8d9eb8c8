/*
 * Drives CPool without a screen: racking, placing, striking, stepping, restoring and replaying
 * balls, with recording fakes in the places of listener, view, cue, force bar and sound. Tests
 * build a pool from the shipped layout, set the state they need directly on its public fields, run
 * an operation and read back balls, shot records or the fakes' call lists. A full shot goes
 * through Start, a rack, a strike and then steps until it ends. Many positions are compared bit
 * for bit, so the order of arithmetic in the pool matters here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "fakes.h"
#include "physics/common_geometry.h"
#include "physics/pool.h"
#include "physics/shot_record.h"
#include "physics/shot_runner.h"
#include "test_table.h"

namespace {

// Jitter moves racked balls a little, so the lookup accepts 0.02 around the ideal spot.
// Neighbouring spots are 1.02 apart, so at most one racked ball can answer. An empty spot gives
// -1, which fails the id checks of the callers.
int IndexOfRackPosition(const CPool& pool, const CVector3& where) {
  for (const CBall& b : pool.BallList)
    if ((b.Position - where).magnitude() < 0.02) return b.Id;
  return -1;
}

TEST(Rack, IdealTriangleWhenEveryJitterIsFive) {
  CPool pool(ShippedLayout());
  // The draw with upper bound 11 is the jitter, and 5 is its neutral value. Other draws return
  // their minimum, which fixes the order of the balls as well.
  pool.RackRandom = [](int min, int max) { return max == 11 ? 5 : min; };
  pool.InitBall8();
  EXPECT_EQ(pool.BallList[0].Position, CVector3(-7.45, -1.47, 0));
  std::set<std::pair<double, double>> got;
  for (int i = 1; i < 16; ++i) got.insert({pool.BallList[i].Position.x, pool.BallList[i].Position.y});
  // The set finds only bit-identical doubles, so the expected values repeat the arithmetic of the
  // rack instead of quoting rounded decimals.
  EXPECT_TRUE(got.count({7.45, (0 * 1.02 - 1.47 - 0 * 0.51) + 0 * 0.002}));
  const double back = 4 * 0.8833459118601273 + 7.45;
  // The back row has five places, 1.02 apart, from y = -3.51 (k = 0) to y = 0.57 (k = 4). The two
  // checks below confirm these ends, which the next test uses as its corners.
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(got.count({back, k * 1.02 - 1.47 - 4 * 0.51})) << k;
  EXPECT_NEAR(-1.47 - 4 * 0.51, -3.51, 1e-12);
  EXPECT_NEAR(4 * 1.02 - 1.47 - 4 * 0.51, 0.57, 1e-12);
}

TEST(Rack, EightInTheMiddleAndOneOfEachGroupInTheBackCorners) {
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    CPool pool(ShippedLayout());
    shot_runner::RackWithSeed(pool, seed);
    const double back = 4 * 0.8833459118601273 + 7.45;
    // Third row, second place: 1 * 1.02 - 1.47 - 2 * 0.51 is -1.47 again, the centre line.
    const int middle = IndexOfRackPosition(pool, {2 * 0.8833459118601273 + 7.45, -1.47, 0});
    const int corner10 = IndexOfRackPosition(pool, {back, -3.51, 0});
    const int corner14 = IndexOfRackPosition(pool, {back, 0.57, 0});
    EXPECT_EQ(middle, 8) << seed;
    EXPECT_GE(corner10, 1) << seed;
    EXPECT_LT(corner10, 8) << seed;
    EXPECT_GT(corner14, 8) << seed;
    std::set<int> ids;
    for (const CBall& b : pool.BallList) {
      EXPECT_TRUE(b.IsAlive());
      for (const CBall& o : pool.BallList)
        if (&o != &b) {
          // Ideal neighbours are 1.02 apart along a column and also diagonally, since 0.8833 and
          // 0.51 are the legs of a triangle with hypotenuse 1.02. Jitter may therefore use up no
          // more than 0.04 between two balls. The cue ball is included in the comparison.
          EXPECT_GE((o.Position - b.Position).magnitude(), 0.98);
        }
    }
  }
}

TEST(Rack, SameSeedSameRack) {
  CPool a(ShippedLayout()), b(ShippedLayout());
  shot_runner::RackWithSeed(a, 99);
  // The second rack is drawn after the first in the same process, so equality also shows that no
  // random state carries over from one rack to the next.
  shot_runner::RackWithSeed(b, 99);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.BallList[i].Position, b.BallList[i].Position);
}

TEST(Rack, AStrayRandomSourceCannotIndexOutsideTheRack) {
  CPool pool(ShippedLayout());
  // 1000 ignores the requested bounds. The rack must still hand out a place to each of the 16
  // balls and read nothing outside its lists.
  pool.RackRandom = [](int, int) { return 1000; };
  pool.InitBall8();
  for (const CBall& b : pool.BallList) EXPECT_TRUE(b.IsAlive());
}

TEST(Layouts, FreeTutorialAndSingleBallPlacement) {
  CPool pool(ShippedLayout());
  pool.PoolMode = EPoolMode::Arcade;
  pool.Start();
  ASSERT_EQ(pool.PositionList.size(), 16u);
  // 7.45f and 7.45 are different numbers, so the expected position is built from float literals
  // for this exact comparison.
  EXPECT_EQ(pool.PositionList[1], CVector3::FromFloat(7.45f, -1.47f));
  pool.KillBall(3);
  pool.InitBallFree();
  EXPECT_TRUE(pool.BallList[3].IsAlive());
  EXPECT_EQ(pool.BallList[3].Position, pool.PositionList[3]);

  CPool tut(ShippedLayout());
  tut.PoolMode = EPoolMode::Tutorial;
  tut.Start();
  EXPECT_TRUE(tut.PositionList.empty());
  tut.KillBall(0);
  tut.InitBallTutorial();
  EXPECT_EQ(tut.BallList[0].Position, CVector3(-10.1, -3.9, 0));
  EXPECT_TRUE(tut.BallList[0].IsAlive());
  EXPECT_EQ(tut.BallList[1].Position, CVector3(14.38, 5.26, 0));

  pool.KillBall(4);
  pool.InitBall(4, 1, 2, false);  // Alive = false still puts the ball in play
  EXPECT_TRUE(pool.BallList[4].IsAlive());
  pool.SetBallPosition(4, CVector3(3, 4, 0));
  EXPECT_EQ(pool.BallList[4].Position, CVector3(3, 4, 0));
  // 16 is one past the last ball and -1 one before the first, the two nearest ids that must not
  // reach BallList.
  pool.SetBallPosition(16, CVector3(3, 4, 0));  // out-of-range ids are ignored
  pool.InitBall(-1, 0, 0, true);
  // A position with a NaN is dropped as a whole, so the ball keeps the (3, 4) set above.
  pool.SetBallPosition(4, CVector3(std::nan(""), 0, 0));
  EXPECT_EQ(pool.BallList[4].Position, CVector3(3, 4, 0));
}

TEST(Table, UpdateTableNamesBothPictures) {
  CPool pool(ShippedLayout());
  RecordingView view;
  pool.View = &view;
  pool.UpdateTable(3);
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_EQ(view.calls[0], "Tables/table_3 Tables/table_3_rear");
}

TEST(Loop, ZeroForceShotEndsAtTheNextStep) {
  CPool pool(ShippedLayout());
  RecordingListener match;
  pool.Listener = &match;
  pool.Start();
  shot_runner::RackWithSeed(pool, 1);
  pool.IsFirstShoot = true;
  shot_runner::Strike(pool, CVector3::zero);
  pool.Tick();
  EXPECT_EQ(pool.GetPoolState(), EPoolState::None);
  // The whole list is compared, so starting, racking and striking must raise no event of their
  // own, and the end of the shot is reported exactly once.
  EXPECT_EQ(match.events, std::vector<std::string>{"finish shoot"});
  EXPECT_FALSE(pool.IsFirstShoot);
  // The shot is found to be over before a step is counted, so a strike without force takes no
  // simulated time.
  EXPECT_EQ(pool.StepCount, 0);
}

TEST(Loop, ShootClearsTheShotRecordsAndRefusesBadImpulses) {
  CPool pool(ShippedLayout());
  pool.Start();
  // Leftovers of an earlier shot, planted in the records so that the checks below can tell
  // clearing from never having been filled.
  pool.BallsFall.push_back(3);
  pool.IsTouchBall = pool.IsTouchCushion = true;
  pool.TouchCushionBalls = {4};
  pool.FirstTouchId = 5;
  pool.Shoot(CVector3(3, 4, 0));
  EXPECT_TRUE(pool.BallsFall.empty());
  EXPECT_FALSE(pool.IsTouchBall || pool.IsTouchCushion);
  EXPECT_TRUE(pool.TouchCushionBalls.empty());
  EXPECT_EQ(pool.FirstTouchId, -1);
  EXPECT_EQ(pool.BallList[0].Velocity, CVector3(3, 4, 0));

  // Takes away the speed of the accepted strike. Without this the zero check below could not show
  // that the NaN strike added nothing.
  pool.BallList[0].Reset();
  pool.Shoot(CVector3(std::nan(""), 1, 0));  // would keep the table moving forever
  EXPECT_EQ(pool.BallList[0].Velocity, CVector3::zero);
  pool.Shoot(CVector3(600, 0, 7));  // faster than the top speed: scaled down, z dropped
  // The exact x shows that z goes before the scaling. With z = 7 still in the length, x would come
  // out at about 0.99993 of the top speed.
  EXPECT_EQ(pool.BallList[0].Velocity, CVector3(CPool::MAX_SHOT_SPEED, 0, 0));
}

TEST(Loop, BreakRestsWithinFifteenSeconds) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    CPool pool(ShippedLayout());
    pool.Start();
    shot_runner::RackWithSeed(pool, seed);
    shot_runner::Strike(pool, CVector3(CPool::MAX_SHOT_SPEED, 0, 0));
    ASSERT_TRUE(shot_runner::RunUntilShotEnds(pool));
    // Simulated time, counted in fixed steps, so the limits do not depend on how fast the machine
    // runs.
    const double seconds = pool.StepCount * static_cast<double>(CPool::FIXED_STEP);
    EXPECT_GT(seconds, 6.0);
    EXPECT_LT(seconds, 15.0);
    int moved = 0;
    // The front ball of the rack starts near x = 7.45 and the others lie behind it, so x below 7.0
    // means a ball has come out towards the cue side.
    for (int i = 1; i < 16; ++i) moved += pool.BallList[i].Position.x < 7.0 ? 1 : 0;
    EXPECT_GE(moved, 3) << "the rack spreads";
  }
}

TEST(Records, FallQueries) {
  CPool pool(ShippedLayout());
  auto fell = [&](std::initializer_list<int> ids) {
    pool.BallsFall.clear();
    for (int id : ids) pool.BallsFall.push_back(id);
  };
  // TargetId selects what counts as a good pot: -1 any ball but the cue ball, 1 the low group, 9
  // the high group, 8 only the eight. With target 9, {3, 10} is good because of the 10, although 3
  // belongs to the other group.
  struct Case {
    int target;
    // The array behind each list lives as long as cases because Case is an aggregate. Giving Case
    // a constructor would end that and leave the lists dangling.
    std::initializer_list<int> fell;
    bool nice;
  } cases[] = {
      {-1, {0}, false}, {-1, {0, 12}, true}, {9, {0, 3, 5}, false}, {9, {3, 10}, true},
      {1, {9, 0}, false}, {1, {7}, true},     {8, {7, 9}, false},   {8, {8}, true},
  };
  for (const auto& c : cases) {
    fell(c.fell);
    pool.TargetId = c.target;
    EXPECT_EQ(pool.HasBallFallNice(), c.nice) << c.target;
  }
  fell({0});
  // The cue ball alone does not count as a fall here, while CheckBallFall reports it when asked
  // for id 0.
  EXPECT_FALSE(pool.HasBallFall());
  EXPECT_TRUE(pool.CheckBallFall(0));
  EXPECT_FALSE(pool.CheckBallFall(1));
  pool.BallsInPocket = {6};
  EXPECT_TRUE(pool.CheckBallInPocket(6));
  // Ball 0 is still in BallsFall at this point, so the answer must come from BallsInPocket alone.
  EXPECT_FALSE(pool.CheckBallInPocket(0));
}

TEST(Restore, CueBallLandsAtTheSixteenthTry) {
  CPool pool(ShippedLayout());
  ClearTable(pool);
  Place(pool, 5, -0.5, -1.47);
  pool.RestoreBall0();  // did not fall in this shot: nothing happens
  EXPECT_FALSE(pool.BallList[0].IsAlive());
  // The entry in BallsFall is what lets the cue ball come back. Adding it to the pocket object as
  // well lets the test see that restoring takes it out again.
  pool.BallsFall.push_back(0);
  pool.ObjectPocket.AddBall(pool.BallList[0]);
  pool.RestoreBall0();
  EXPECT_TRUE(pool.BallList[0].IsAlive());
  // Tries start at x = 0 and move by -0.1, so the sixteenth is at -1.5. A distance of exactly 1
  // still overlaps, but the summed steps land at -1.5000000000000002, just clear of the ball at
  // -0.5. Computing x as a product instead of a running sum could move the result to -1.6.
  EXPECT_EQ(pool.BallList[0].Position.x, -1.5000000000000002);
  EXPECT_TRUE(pool.ObjectPocket.BallList.empty());
  const CVector3 before = pool.BallList[0].Position;
  pool.RestoreBall0();  // already in play
  EXPECT_EQ(pool.BallList[0].Position, before);
}

TEST(Restore, TriesStopAtTheEndOfTheCentreLine) {
  CPool pool(ShippedLayout());
  ClearTable(pool);
  // Balls all along the centre line, less than two apart: every try overlaps one.
  const double xs[] = {0, -1.9, -3.8, -5.7, -7.6, -9.5, -11.4, -13.3, -14.0, 7.5, 9.4, 11.3, 13.2, 14.0};
  int id = 1;
  for (double x : xs) {
    // Id 8 is left out because that ball is restored below. Ids 1 to 7 and 9 to 15 give exactly
    // the 14 balls that xs needs.
    if (id == 8) ++id;
    Place(pool, id++, x, -1.47);
  }
  pool.BallsFall = {0, 8};
  pool.RestoreBall0();
  // 141 tries: the accumulated decrement leaves the last one just above -14.
  EXPECT_NEAR(pool.BallList[0].Position.x, -14.0, 1e-9);
  EXPECT_GT(pool.BallList[0].Position.x, -14.0);
  pool.RestoreBall8();
  // The eight searches the other way: 65 steps of 0.1 lead from 7.45 to 13.95, and one more would
  // pass 14. Like the cue ball, it stays at its last try although that place overlaps a ball.
  EXPECT_NEAR(pool.BallList[8].Position.x, 13.95, 1e-9);
}

TEST(Restore, OverlapIsInclusiveAndKillSendsToTheTray) {
  CPool pool(ShippedLayout());
  ClearTable(pool);
  Place(pool, 1, 0, 0);
  Place(pool, 2, 1, 0);
  EXPECT_TRUE(pool.CheckOverlapBall(pool.BallList[1]));
  EXPECT_TRUE(pool.CheckOverlapBall(0, CVector3(2, 0, 0)));
  // Ball 2 itself stands at (1, 0), within reach of the tested point, and ball 1 is two away, so
  // only skipping its own id makes this false.
  EXPECT_FALSE(pool.CheckOverlapBall(2, CVector3(2, 0, 0)));  // its own id does not count
  EXPECT_FALSE(pool.CheckOverlapBall(0, CVector3(2.0000001, 0, 0)));
  pool.KillBall(2);
  EXPECT_EQ(pool.BallList[2].State, BallState::Pocket);
  EXPECT_EQ(pool.BallList[2].Position, CVector3(15.58, 3.65, 6));
  // Ball 2 was the only one touching ball 1. Once in the tray it no longer counts.
  EXPECT_FALSE(pool.CheckOverlapBall(pool.BallList[1]));
  pool.RestoreBall(2, 4, 5);
  EXPECT_TRUE(pool.BallList[2].IsAlive());
  EXPECT_EQ(pool.BallList[2].Position, CVector3(4, 5, 0));
  pool.RestoreBall(2, 7, 7);  // already in play: left alone
  EXPECT_EQ(pool.BallList[2].Position, CVector3(4, 5, 0));
}

// A pool wired to a full set of recorders. The pool holds the addresses of its sibling members, so
// a Linked must stay where it was built: the pool in a copy would still report to the recorders of
// the original.
struct Linked {
  CPool pool{ShippedLayout()};
  RecordingListener match;
  RecordingView view;
  RecordingForce force;
  RecordingCue cue;
  RecordingSound sound;
  Linked() {
    pool.Listener = &match;
    pool.View = &view;
    pool.ObjectForce = &force;
    pool.ObjectCue = &cue;
    pool.SetSound(&sound);
  }
};

TEST(State, AimingShowsThePowerBarOnlyToTheLocalShooter) {
  // localTurn decides only in the Online rows. Single2 and Training show the bar although it is
  // false, and Tutorial hides it although it is true.
  struct Case {
    EPoolMode mode;
    bool localTurn;
    bool bar;
  } cases[] = {
      {EPoolMode::Online, false, false}, {EPoolMode::Online, true, true},   {EPoolMode::Single1, false, false},
      {EPoolMode::Single2, false, true}, {EPoolMode::Training, false, true}, {EPoolMode::Tutorial, true, false},
  };
  for (const auto& c : cases) {
    Linked t;
    t.pool.PoolMode = c.mode;
    t.match.localTurn = c.localTurn;
    t.pool.SetTableState(EPoolState::CueRotate);
    // Comparing the full list fixes the order too: the cue is shown first and reset afterwards,
    // with nothing else called.
    EXPECT_EQ(t.cue.calls, (std::vector<std::string>{"visible", "reset"}));
    const bool shown = std::find(t.force.calls.begin(), t.force.calls.end(), "force play") != t.force.calls.end();
    EXPECT_EQ(shown, c.bar) << static_cast<int>(c.mode);
  }
  Linked t;
  t.pool.IsShootFoul = true;
  // With a foul pending, entering the aiming state also puts up the hand, and the change to Moving
  // must take it down again together with cue and bar.
  t.pool.SetTableState(EPoolState::CueRotate);
  ASSERT_FALSE(t.view.calls.empty());
  EXPECT_EQ(t.view.calls.back().rfind("hand ", 0), 0u);
  t.force.active = true;
  t.pool.SetTableState(EPoolState::Moving);
  EXPECT_EQ(t.cue.calls.back(), "hidden");
  EXPECT_EQ(t.view.calls.back(), "hide hand");
  EXPECT_EQ(t.force.calls.back(), "hide");
}

TEST(State, ResetRacksPerModeAndClearsTheFrame) {
  Linked t;
  t.pool.PoolMode = EPoolMode::Online;
  t.pool.Start();
  t.pool.BallsInPocket.push_back(4);
  t.pool.TargetId = 9;
  t.pool.Reset();
  EXPECT_EQ(t.pool.GetPoolState(), EPoolState::None);
  EXPECT_TRUE(t.pool.IsFirstShoot);
  EXPECT_EQ(t.pool.TargetId, -1);
  EXPECT_TRUE(t.pool.BallsInPocket.empty());
  EXPECT_EQ(t.match.events.back(), "finish init");
  EXPECT_EQ(t.sound.played.back(), std::make_pair(EPoolSound::Rack, 1.0));

  // A replay brings its own positions, so Reset leaves the balls and the state alone, yet it still
  // clears the shot records and plays the rack sound.
  Linked r;
  r.pool.PoolMode = EPoolMode::Replay;
  r.pool.BallList[3].Position = CVector3(1, 1, 0);
  // Set on the field directly, since SetTableState would also call the cue and the view.
  r.pool.PoolState = EPoolState::CueRotate;
  r.pool.BallsFall.push_back(3);
  r.pool.Reset();
  EXPECT_EQ(r.pool.BallList[3].Position, CVector3(1, 1, 0));
  EXPECT_EQ(r.pool.GetPoolState(), EPoolState::CueRotate);
  EXPECT_TRUE(r.pool.BallsFall.empty());
  EXPECT_EQ(r.sound.played.back().first, EPoolSound::Rack);
}

TEST(Effects, TextEffectsPickAnEntryAndPlaceIt) {
  Linked t;
  CCommon::SeedRandomNumber(1);
  t.pool.ShowFxMiss({"Oh no", "Foul"}, 2, 3);
  t.pool.ShowFxWinHole({"Nice"}, 4, 5);
  t.pool.ShowFxFlyingText("You are Solids");
  t.pool.ShowFxMiss({}, 0, 0);  // nothing to show
  // Four requests but three calls: the empty list draws nothing. The miss text sits 1.5 above the
  // given y (3 becomes 4.5), the pot text at y itself, and the flying text at a fixed place.
  ASSERT_EQ(t.view.calls.size(), 3u);
  EXPECT_TRUE(t.view.calls[0] == "fx Oh no 2 4.5" || t.view.calls[0] == "fx Foul 2 4.5") << t.view.calls[0];
  EXPECT_EQ(t.view.calls[1], "fx Nice 4 5");
  EXPECT_EQ(t.view.calls[2], "fx You are Solids 0 -4");
}

TEST(Replay, RecordedShotPlacesBallsZeroTwoAndFiveOnly) {
  RecordedShot shot;
  shot.Records = {{0, -5, -1, 1}, {2, 3, 2, 0}, {3, 4, 4, 1}, {5, 1, -3, 1}};
  shot.fx = 30;
  shot.fy = 0;
  CPool pool(ShippedLayout());
  pool.PoolMode = EPoolMode::Replay;
  // DataAsset has to be filled before Start, which reads it and plays the shot at once.
  pool.DataAsset = EncodeRecordedShot(shot);
  const CVector3 ball2 = pool.BallList[2].Position, ball3 = pool.BallList[3].Position;
  pool.Start();
  EXPECT_EQ(pool.BallList[0].Position, CVector3(-5, -1, 0));
  EXPECT_EQ(pool.BallList[2].Position, ball2);  // alive flag 0
  EXPECT_EQ(pool.BallList[3].Position, ball3);  // only 0, 2 and 5 are applied
  EXPECT_EQ(pool.BallList[5].Position, CVector3(1, -3, 0));
  EXPECT_EQ(pool.GetPoolState(), EPoolState::Moving);
  EXPECT_EQ(pool.BallList[0].Velocity, CVector3(30, 0, 0));

  CPool empty(ShippedLayout());
  empty.PoolMode = EPoolMode::Replay;
  // A shot without ball records is still valid: no ball is moved, and the strike is played.
  empty.DataAsset = EncodeRecordedShot(RecordedShot{{}, 30, 0});
  empty.Start();
  EXPECT_EQ(empty.BallList[0].Velocity, CVector3(30, 0, 0));

  CPool cut(ShippedLayout());
  cut.PoolMode = EPoolMode::Replay;
  cut.DataAsset = EncodeRecordedShot(shot);
  // That is 38 bytes while the count still says four records. The first record is applied, but the
  // force is never reached, so no strike follows.
  cut.DataAsset.resize(4 + 24 + 10);  // one record and a bit of the next
  cut.Start();
  EXPECT_EQ(cut.BallList[0].Position, CVector3(-5, -1, 0));
  EXPECT_EQ(cut.GetPoolState(), EPoolState::None);
  EXPECT_FALSE(cut.BallList[0].IsMoving());
}

TEST(Replay, RecordedShotWithBrokenNumbersLeavesEveryBallFinite) {
  // Found by fuzzing the replay: NaN and infinite coordinates and force in a file with a sound layout.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  RecordedShot shot;
  shot.Records = {{0, nan, -1, 1}, {2, 3, inf, 1}, {5, 1, -3, 1}};
  shot.fx = nan;
  shot.fy = 0;
  CPool pool(ShippedLayout());
  pool.PoolMode = EPoolMode::Replay;
  pool.InitBall8();
  const CVector3 ball0 = pool.BallList[0].Position, ball2 = pool.BallList[2].Position;
  pool.DataAsset = EncodeRecordedShot(shot);
  pool.Start();
  // One bad coordinate drops the whole record: the y of -1 is finite, yet it is not applied
  // either.
  EXPECT_EQ(pool.BallList[0].Position, ball0);
  EXPECT_EQ(pool.BallList[2].Position, ball2);
  EXPECT_EQ(pool.BallList[5].Position, CVector3(1, -3, 0));  // the sound record still applies
  for (int i = 0; i < 240; ++i) pool.Tick();
  for (const CBall& b : pool.BallList)
    EXPECT_TRUE(std::isfinite(b.Position.x) && std::isfinite(b.Position.y)) << b.Id;
  EXPECT_FALSE(pool.BallList[0].IsMoving());
}

// Found by fuzzing too (kept in fuzz/corpus/fuzz_files/replay_far_ball_huge_strike): numbers that
// are finite but absurd. The replay applies the simulator's checks: a ball off the cloth stays
// where it was, a strike beyond the cue's range is not played, and every ball stays finite.
TEST(Replay, FiniteButAbsurdNumbersAreHeldToTheSimulatorsChecks) {
  RecordedShot shot;
  // 1.9e154 is finite, but its square, about 3.6e308, exceeds the largest double, so a length
  // computed from it would already be infinite.
  shot.Records = {{0, 1.9e154, -1, 1}, {2, 3, 2, 1}, {5, 1, -3, 1}};
  shot.fx = 3.9e19;
  shot.fy = 0;
  CPool pool(ShippedLayout());
  pool.PoolMode = EPoolMode::Replay;
  pool.InitBall8();
  const CVector3 ball0 = pool.BallList[0].Position;
  pool.DataAsset = EncodeRecordedShot(shot);
  pool.Start();
  EXPECT_EQ(pool.BallList[0].Position, ball0);
  EXPECT_EQ(pool.BallList[2].Position, CVector3(3, 2, 0));
  EXPECT_NE(pool.GetPoolState(), EPoolState::Moving);
  for (int i = 0; i < 240; ++i) pool.Tick();
  for (const CBall& b : pool.BallList)
    EXPECT_TRUE(std::isfinite(b.Position.x) && std::isfinite(b.Position.y)) << b.Id;
  EXPECT_FALSE(pool.CheckRecordedShotOnTable(shot).empty());
  shot.Records[0].x = 1;
  shot.fx = 30;
  // An empty string means the shot is accepted. With both absurd numbers replaced by ordinary
  // ones, the same records pass.
  EXPECT_EQ(pool.CheckRecordedShotOnTable(shot), "");
}

}  // namespace
