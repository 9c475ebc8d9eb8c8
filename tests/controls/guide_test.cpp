// The aiming guide's casts, distance selection and picture placement on the real table outline.
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "physics/guide.h"
#include "physics/pool.h"
#include "physics/table_layout.h"

namespace {

// Steps the aiming guide by hand on a pool built from the default layout file and checks which
// pictures are on, where they lie and how long they are. A test places object balls, then Run sets
// the cue ball and the angle and calls FixedUpdate, which reads the pool and the Aim stub and
// tells the Counter view about a new result. The guide looks at the fixture's own objects, so a
// change made to them between steps shows at the next step.
struct Aim : IAimSource {
  double angle = 0, minAim = 0.4, maxAim = 1.5, level = 5;
  CVector3 GetCurrentDirection() const override {
    return CVector3(std::cos(angle * M_PI / 180), std::sin(angle * M_PI / 180), 0);
  }
  double GetMinAim() const override { return minAim; }
  double GetMaxAim() const override { return maxAim; }
  double GetAimLevel() const override { return level; }
};

// Counts notifications, which lets a test tell a step that cast again from one that was skipped.
struct Counter : IGuideView {
  int calls = 0;
  void OnGuideChanged(const CGuide&) override { ++calls; }
};

class GuideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    // A fatal failure in SetUp makes gtest skip the test body, which would otherwise use an empty
    // pool pointer.
    ASSERT_TRUE(r.Ok) << r.Error;
    pool = std::make_unique<CPool>(r.Layout);
    // Every object ball in the tray, out of reach of the casts.
    for (int i = 1; i < CPool::BALL_COUNT; ++i) pool->KillBall(i);
    // The guide draws nothing in other states, so without this line the tests would find their
    // pictures off.
    pool->PoolState = EPoolState::CueRotate;
    guide.ObjectTable = pool.get();
    guide.ObjectCue = &aim;
    guide.View = &view;
  }
  // Revives the ball as well as moving it, because SetUp has put the object balls in the tray. It
  // also serves to move a ball that is already on the cloth.
  void Place(int id, double x, double y) {
    pool->BallList[static_cast<std::size_t>(id)].SetAlive();
    pool->SetBallPosition(id, CVector3(x, y, 0));
  }
  // The cast happens inside this call, so object balls and the target must be set before it.
  void Run(double x, double y, double angle) {
    Place(0, x, y);
    aim.angle = angle;
    guide.FixedUpdate();
  }
  int ObjectLinesOn() const {
    int n = 0;
    for (auto& p : guide.ObjectAim3) n += p.On;
    return n;
  }

  Aim aim;
  Counter view;
  CGuide guide;
  std::unique_ptr<CPool> pool;
};

TEST_F(GuideTest, EmptyClothPutsTheGhostOneRadiusOffTheCushion) {
  Run(5, -1.47, 90);
  EXPECT_FALSE(guide.IsColliseBall);
  EXPECT_TRUE(guide.Ghost.On);
  EXPECT_NEAR(guide.Ghost.Position.x, 5, 1e-9);
  // The cushion face lies at 6.18 in single precision, which differs from the double 6.18 by more
  // than the tolerance; hence the cast. Less the radius of 0.5, the ghost stands at about 5.68.
  EXPECT_NEAR(guide.Ghost.Position.y, static_cast<double>(6.18f) - 0.5, 1e-9);
  EXPECT_EQ(guide.Ghost.Position.z, 2.0);
  EXPECT_FALSE(guide.ObjectAim2.On);
  EXPECT_FALSE(guide.ObjectAim4.On);
  EXPECT_EQ(ObjectLinesOn(), 0);
  // The aim line spans the gap between the two balls' edges, turned along the aim.
  const double dist = guide.Ghost.Position.y + 1.47;
  EXPECT_TRUE(guide.ObjectAim1.On);
  // The picture is 5 units long at scale 1. Here the centres are 7.15 apart, the edges 6.15, and
  // the scale is 6.15 / 5 = 1.23.
  EXPECT_NEAR(guide.ObjectAim1.Size.x, (dist - 1) / 5, 1e-9);
  EXPECT_EQ(guide.ObjectAim1.Size.y, 0.1);
  EXPECT_NEAR(guide.ObjectAim1.Rotation, 90, 1e-4);
  EXPECT_NEAR(guide.ObjectAim1.Position.y, (-1.47 + guide.Ghost.Position.y) / 2, 1e-9);
  EXPECT_EQ(guide.ObjectAim1.Position.z, 2.5);
}

TEST_F(GuideTest, StraightAtABallTheObjectBallTakesTheWholeTravel) {
  Place(1, 5, -1.47);
  Run(0, -1.47, 0);
  ASSERT_TRUE(guide.IsColliseBall);
  EXPECT_EQ(guide.HitBallId, 1);
  EXPECT_NEAR(guide.Ghost.Position.x, 4, 1e-9);
  // The aiming level moves the length from the minimum towards the maximum in elevenths: 0.4 + 5 *
  // 1.1 / 11 = 0.9. The line starts at the ball's centre, so its own centre lies 0.9 * 2.5 = 2.25
  // beyond x = 5.
  const double L = 0.4 + 5 * (1.5 - 0.4) / 11;
  const CGuidePicture& u = guide.ObjectAim3[1];
  EXPECT_TRUE(u.On);
  EXPECT_NEAR(u.Size.x, L, 1e-6);
  EXPECT_EQ(u.Size.y, 0.2);
  EXPECT_NEAR(u.Rotation, 0, 1e-3);
  EXPECT_NEAR(u.Position.x, 5 + L * 2.5, 1e-6);
  EXPECT_EQ(u.Position.z, 2.2);
  EXPECT_TRUE(guide.ObjectAim2.On);
  // A full hit leaves the cue ball no travel, so its line is on but has no length.
  EXPECT_NEAR(guide.ObjectAim2.Size.x, 0, 1e-6);
  EXPECT_EQ(ObjectLinesOn(), 1);
}

TEST_F(GuideTest, CutShotSplitsTheTravelBetweenBothBalls) {
  Place(9, 6, -1.47 + 0.5);  // half-ball hit: line index 9 mod 8 = 1
  Run(0, -1.47, 0);
  ASSERT_TRUE(guide.IsColliseBall);
  const CGuidePicture& u = guide.ObjectAim3[1];
  const CGuidePicture& w = guide.ObjectAim2;
  const double L = guide.AimLength();
  // The two shares are perpendicular and add up to the travel.
  EXPECT_NEAR(u.Size.x * u.Size.x + w.Size.x * w.Size.x, L * L, 1e-6);
  // At contact the centres are 1 apart and ball 9 lies 0.5 off the line, so the sine of the cut is
  // 0.5 and the object ball leaves at 30 degrees. The cue ball's path is perpendicular to that, at
  // -60.
  EXPECT_NEAR(u.Rotation, 30, 0.05);        // along ghost -> object ball
  EXPECT_NEAR(w.Rotation, 180 - 60, 0.05);  // 180 + the deflection's angle of -60
}

TEST_F(GuideTest, BallExactlyOneDiameterOffTheLineIsStillHit) {
  Place(2, 5, 1);
  Run(0, 0, 0);
  EXPECT_TRUE(guide.IsColliseBall);
  EXPECT_EQ(guide.HitBallId, 2);
  EXPECT_NEAR(guide.Ghost.Position.x, 5, 1e-9);  // tangent: the centres are one diameter apart
  // Just 0.0001 further out is already a miss, so the limit includes 1 itself but next to nothing
  // beyond it.
  Place(2, 5, 1.0001);
  Run(0, 0, 0);
  EXPECT_FALSE(guide.IsColliseBall);
}

TEST_F(GuideTest, BallBehindTheCueBallIsIgnored) {
  // At 0.2 off the line this ball is well within one diameter, so being behind is the sole reason
  // to reject it.
  Place(3, -3, 0.2);
  Run(0, 0, 0);
  EXPECT_FALSE(guide.IsColliseBall);
  // Directly beside it (a quarter turn) still counts as ahead.
  CVector3 pos;
  int id = -1;
  Place(3, 0, 0.8);
  // The result is compared with -1 because that is what the line and corner casts return when they
  // meet nothing.
  EXPECT_GT(guide.ColliseBall(CRay(CVector3(0, 0, 0), CVector3(1, 0, 0)), pos, id), -1);
  EXPECT_EQ(id, 3);
}

TEST_F(GuideTest, NothingWithinReachPutsTheGhostAThousandUnitsOut) {
  // The cue ball stands far outside the table and aims away from it, so no cast finds anything and
  // the ghost goes to 100 + 1000 = 1100.
  Run(100, 0, 0);
  EXPECT_FALSE(guide.IsColliseBall);
  EXPECT_NEAR(guide.Ghost.Position.x, 1100, 1e-9);
  EXPECT_EQ(guide.ColliseLine(CRay(CVector3(100, 0, 0), CVector3(1, 0, 0))), -1);
  EXPECT_EQ(guide.ColliseCorner(CRay(CVector3(100, 0, 0), CVector3(1, 0, 0))), -1);
}

TEST_F(GuideTest, RayPastAPocketJawMeetsTheVertex) {
  // Beside the top side pocket's left jaw (-1.1, 6.18): no cushion face lies on this line.
  Run(-0.9, 0, 90);
  const double jawX = static_cast<double>(-1.10f), jawY = static_cast<double>(6.18f);
  const double perp = std::fabs(-0.9 - jawX);
  const double m = std::sqrt(perp * perp + jawY * jawY);
  EXPECT_FALSE(guide.IsColliseBall);
  // The line passes 0.2 from the vertex, less than the ball's radius, so the ball touches it. The
  // vertex lies 6.18 along the ray, and contact comes sqrt(0.25 - 0.04), about 0.46, earlier, at
  // roughly 5.72.
  EXPECT_NEAR(guide.Ghost.Position.y, std::sqrt(m * m - perp * perp) - std::sqrt(0.25 - perp * perp), 1e-9);
}

TEST_F(GuideTest, WrongBallShowsTheMarkerAndNoBallLines) {
  struct Case {
    int target, ball;
    bool allowed;
  };
  // The target stands for a group, not one ball: 9 accepts 12 and refuses 3, while 1 accepts 3 and
  // refuses 8. Target 8 accepts the 8 and refuses 3, and with -1 even the 8 is allowed.
  for (const Case& c : {Case{9, 3, false}, Case{9, 12, true}, Case{1, 3, true}, Case{1, 8, false},
                        Case{8, 8, true}, Case{8, 3, false}, Case{-1, 8, true}}) {
    // Clears the previous case's ball, which would otherwise share the spot (5, 0) with the next
    // one.
    for (int i = 1; i < CPool::BALL_COUNT; ++i) pool->KillBall(i);
    Place(c.ball, 5, 0);
    pool->TargetId = c.target;
    Run(0, 0, 0);
    ASSERT_TRUE(guide.IsColliseBall);
    EXPECT_EQ(guide.ObjectAim4.On, !c.allowed) << c.target << " " << c.ball;
    EXPECT_EQ(guide.ObjectAim2.On, c.allowed);
    EXPECT_EQ(ObjectLinesOn(), c.allowed ? 1 : 0);
    if (c.allowed) {
      EXPECT_TRUE(guide.ObjectAim3[static_cast<std::size_t>(c.ball % 8)].On);
    }
  }
}

TEST_F(GuideTest, OutsideTheAimingStateAndWhenHiddenNothingIsDrawn) {
  Place(1, 5, 0);
  Run(0, 0, 0);
  ASSERT_TRUE(guide.IsShown(guide.Ghost));
  pool->PoolState = EPoolState::Moving;
  guide.FixedUpdate();
  EXPECT_FALSE(guide.Ghost.On || guide.ObjectAim1.On || guide.ObjectAim2.On || guide.ObjectAim4.On);
  EXPECT_EQ(ObjectLinesOn(), 0);
  pool->PoolState = EPoolState::CueRotate;
  guide.Hide();
  // Taken after Hide, so a notification from Hide itself would not disturb the comparison.
  const int calls = view.calls;
  guide.FixedUpdate();  // a hidden guide skips its step
  EXPECT_EQ(view.calls, calls);
  EXPECT_FALSE(guide.IsShown(guide.Ghost));
  guide.Show();
  guide.FixedUpdate();
  EXPECT_TRUE(guide.IsShown(guide.Ghost));
}

// At rest nothing is cast again; any change the cast reads casts again at the next step.
TEST_F(GuideTest, CastsAgainOnlyWhenTheCueOrABallMoved) {
  Place(1, 5, 0);
  Run(0, 0, 0);
  const int calls = view.calls;
  for (int i = 0; i < 5; ++i) guide.FixedUpdate();
  EXPECT_EQ(view.calls, calls);
  struct Change {
    const char* what;
    std::function<void()> apply;
    std::function<bool()> seen;
  } changes[] = {
      {"object ball moved", [&] { Place(1, 5, 0.3); }, [&] { return guide.Ghost.Position.x > 4.01; }},
      {"cue turned", [&] { aim.angle = 90; }, [&] { return !guide.IsColliseBall; }},
      {"ball into view", [&] { Place(2, 0, 4); }, [&] { return guide.HitBallId == 2; }},
      {"group changed", [&] { pool->TargetId = 9; }, [&] { return guide.ObjectAim4.On; }},
      {"aiming stat", [&] { aim.level = 0; }, [&] { return guide.ObjectAim4.On; }},
      {"cue ball moved", [&] { Place(0, 0.5, -2); }, [&] { return std::fabs(guide.Ghost.Position.x - 0.5) < 1e-9; }},
      {"state", [&] { pool->PoolState = EPoolState::Moving; }, [&] { return !guide.Ghost.On; }},
  };
  // The changes build on one another, so their order matters: turning the cue to 90 takes ball 1
  // off the line, which lets ball 2 at (0, 4) be met next, and target 9 then makes ball 2 a wrong
  // ball. The first shift of 0.3 moves the ghost from 4 to 5 - sqrt(1 - 0.09), about 4.05, hence
  // the 4.01 limit. A changed step must notify once, and the unchanged step after it not at all.
  for (auto& c : changes) {
    const int before = view.calls;
    c.apply();
    guide.FixedUpdate();
    EXPECT_EQ(view.calls, before + 1) << c.what;
    EXPECT_TRUE(c.seen()) << c.what;
    guide.FixedUpdate();
    EXPECT_EQ(view.calls, before + 1) << c.what;
  }
}

TEST_F(GuideTest, OverlappingOrBrokenCueBallGivesNoLinesAtInfinity) {
  Place(1, 0, 0);
  // With both centres on one point there is no direction between the balls, and the ghost must
  // still get a finite position.
  Run(0, 0, 0);  // an object ball on the cue ball's centre
  EXPECT_TRUE(std::isfinite(guide.Ghost.Position.x));
  pool->BallList[0].Position = CVector3(std::nan(""), 0, 0);
  guide.FixedUpdate();
  EXPECT_FALSE(guide.Ghost.On);
  aim.angle = std::nan("");
  // Puts the cue ball back at a finite place, so that the broken angle is what keeps the ghost off
  // this time.
  Place(0, 0, 0);
  guide.FixedUpdate();
  EXPECT_FALSE(guide.Ghost.On);
}

}  // namespace
