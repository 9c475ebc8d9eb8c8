// Training end to end on the real "Game" scene: the rack and its ball in hand, shots played with
// pointer events until balls drop into the tray, the cue ball put back, the rack and back buttons,
// and a storm of bad pointer input.
#include <cmath>
#include <limits>
#include <vector>

#include "game_rig.h"

namespace {

using gamerig::GameTest;

// Angle in degrees from the cue ball to a point.
double AngleTo(const CVector3& from, double x, double y) { return std::atan2(y - from.y, x - from.x) * 180 / M_PI; }

// Where the cue ball must meet `ball` to send it straight at the pocket.
CVector3 GhostFor(const CBall& ball, const CHole& hole) {
  return ball.Position - (hole.Position - ball.Position).normalized();
}

TEST_F(GameTest, TrainingStartsOnARackedTableInTheAimingState) {
  StartIn(EPoolMode::Training);
  CPool& pool = Pool();
  EXPECT_EQ(pool.PoolMode, EPoolMode::Training);
  EXPECT_EQ(pool.GetPoolState(), EPoolState::CueRotate);
  EXPECT_TRUE(pool.IsFirstShoot);
  for (const CBall& b : pool.BallList) EXPECT_TRUE(b.IsAlive()) << b.Id;
  EXPECT_EQ(Ball(0).Position.x, CPool::HEAD_SPOT_X);
  // Panels of the training screen; the ball-in-hand cursor, the cue and the power bar.
  EXPECT_TRUE(Find(match::paths::kPanelTraining)->ActiveSelf());
  EXPECT_TRUE(table->Hand()->ActiveSelf());
  EXPECT_TRUE(cue->IsVisible());
  EXPECT_TRUE(force->IsActive());
  // The cue points from the head spot at the middle of the table, straight into the rack, and the
  // guide shows where it meets the first ball.
  EXPECT_EQ(cue->Angle, 0.0);
  EXPECT_TRUE(CGuide::Instance->IsColliseBall);
  EXPECT_TRUE(guideView->Ghost()->ActiveSelf());
  EXPECT_TRUE(guideView->Aim1()->ActiveSelf());
}

TEST_F(GameTest, TrainingShotsPlayedWithThePointerDropBallsIntoTheTray) {
  StartIn(EPoolMode::Training);
  // The break, with the cue ball moved a little within the break rectangle first.
  Press(Screen(-7.45, -1.47));
  Drag(Screen(-9, -0.5));
  Release(Screen(-9, -0.5));
  EXPECT_NEAR(Ball(0).Position.x, -9, 0.01);
  AimAt(AngleTo(Ball(0).Position, 7.45, -1.47));
  PullAndRelease(1.0);
  ASSERT_EQ(Pool().GetPoolState(), EPoolState::Moving);
  EXPECT_FALSE(cue->IsVisible());
  ASSERT_TRUE(WaitForAiming());
  EXPECT_FALSE(Pool().IsFirstShoot);
  EXPECT_FALSE(table->Hand()->ActiveSelf());  // no ball in hand after the break

  // Then straight pots: the object ball and pocket with the straightest line from the cue ball.
  int shots = 1;
  while (shots < 12 && BallsInTray() < 3) {
    const CBall* best = nullptr;
    const CHole* bestHole = nullptr;
    double bestCut = 1e9;
    for (int id = 1; id < CPool::BALL_COUNT; ++id) {
      const CBall& b = Ball(id);
      if (!b.IsAlive()) continue;
      for (const CHole& h : Pool().HoleList) {
        const CVector3 ghost = GhostFor(b, h);
        const CVector3 toGhost = ghost - Ball(0).Position, toHole = h.Position - b.Position;
        const double cut = CVector3::Angle(toGhost, toHole);
        if (toGhost.magnitude() > 1.5 && cut < bestCut) {
          bestCut = cut;
          best = &b;
          bestHole = &h;
        }
      }
    }
    ASSERT_TRUE(best);
    const CVector3 ghost = GhostFor(*best, *bestHole);
    AimAt(AngleTo(Ball(0).Position, ghost.x, ghost.y));
    PullAndRelease(0.55);
    ASSERT_EQ(Pool().GetPoolState(), EPoolState::Moving) << "shot " << shots;
    ASSERT_TRUE(WaitForAiming()) << "shot " << shots;
    ++shots;
    // Training: the same player again, the cue ball always back on the cloth.
    EXPECT_TRUE(CueBallOnCloth());
    EXPECT_TRUE(cue->IsVisible());
    EXPECT_TRUE(force->IsActive());
  }
  EXPECT_GE(BallsInTray(), 3) << "after " << shots << " shots";
  // The potted balls rest in the tray's column, one slot each, drawn where they are.
  const auto& tray = Pool().ObjectPocket.BallList;
  for (std::size_t k = 0; k < tray.size(); ++k) {
    const CBall& b = Pool().BallList[static_cast<std::size_t>(tray[k])];
    if (b.Id == 0) continue;
    EXPECT_EQ(b.State, BallState::Pocket);
    EXPECT_EQ(b.Position.x, PocketController::ColumnX);
    EXPECT_NEAR(b.Position.y, static_cast<double>(k) + PocketController::SlotOffset, 1e-9);
    const host::Vec3 drawn = table->Ball(b.Id).Body().Position;
    EXPECT_NEAR(drawn.x, b.Position.x, 1e-4);
    EXPECT_NEAR(drawn.y, b.Position.y, 1e-4);
    EXPECT_FALSE(table->Ball(b.Id).Shadow().ActiveSelf());
  }
}

TEST_F(GameTest, PocketedCueBallGoesBackOnTheCentreLine) {
  StartIn(EPoolMode::Training);
  // The cue ball a little in front of the top-left pocket, shot into it.
  Pool().IsFirstShoot = false;
  const CHole& hole = Pool().HoleList[0];
  Pool().SetBallPosition(0, CVector3(hole.Position.x + 3, hole.Position.y - 3, 0));
  cue->SetRotate(AngleTo(Ball(0).Position, hole.Position.x, hole.Position.y), false);
  Frame();
  PullAndRelease(0.4);
  ASSERT_TRUE(WaitForAiming());
  EXPECT_TRUE(Ball(0).IsAlive());
  EXPECT_EQ(Ball(0).Position.y, CPool::CENTER_Y);
  EXPECT_LE(Ball(0).Position.x, 0.0);
  EXPECT_TRUE(CueBallOnCloth());
  // The foul effect showed one of its texts, on the label and on its shadows.
  host::Object* fx = table->TextFx(EPoolTextFx::Miss);
  const std::string text = fx->Find("Text")->GetLabel()->Text;
  EXPECT_TRUE(text == "Oops" || text == "Foul" || text == "Unlucky" || text == "Oh No") << text;
  EXPECT_EQ(fx->Find("Shadow1")->GetLabel()->Text, text);
  // Training never gives the ball in hand after the break.
  EXPECT_FALSE(table->Hand()->ActiveSelf());
}

TEST_F(GameTest, RackButtonStartsOverWithTheBallInHand) {
  StartIn(EPoolMode::Training);
  PullAndRelease(1.0);
  ASSERT_TRUE(WaitForAiming());
  ASSERT_FALSE(Pool().IsFirstShoot);
  Click(match::paths::kButtonRack);
  EXPECT_TRUE(Pool().IsFirstShoot);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  EXPECT_TRUE(Pool().ObjectPocket.BallList.empty());
  for (const CBall& b : Pool().BallList) EXPECT_TRUE(b.IsAlive());
  EXPECT_EQ(Ball(0).Position.x, CPool::HEAD_SPOT_X);
  EXPECT_TRUE(table->Hand()->ActiveSelf());
  // The rack works in the middle of a shot too.
  PullAndRelease(1.0);
  engine.Advance(0.3f, gamerig::kFrame);
  Click(match::paths::kButtonRack);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  engine.Advance(0.5f, gamerig::kFrame);
  EXPECT_FALSE(Pool().HasBallMoving());
}

TEST_F(GameTest, BackButtonAndEscapeLeadHome) {
  StartIn(EPoolMode::Training);
  Click(match::paths::kButtonBack);
  Frame();
  EXPECT_EQ(engine.ActiveScene()->Name(), "Home");
  EXPECT_EQ(host::HasInstance<GameController>::Instance, nullptr);
  EXPECT_EQ(CPool::Instance, nullptr);
  EXPECT_EQ(controls::IMatchLink::Instance, nullptr);
}

TEST_F(GameTest, EscapeIsTheBackButton) {
  StartIn(EPoolMode::Training);
  engine.InputKey(host::Key::Back);
  Frame();
  Frame();
  EXPECT_EQ(engine.ActiveScene()->Name(), "Home");
}

TEST_F(GameTest, BadPointerInputNeverBreaksTheTable) {
  StartIn(EPoolMode::Training);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<host::Vec2> points = {{nan, 10},     {10, nan},      {inf, -inf},   {1e30f, 1e30f}, {-1e9f, 5},
                                          {0, 0},        {1280, 720},    {-10, 360},    {1300, 730},    {640, 360},
                                          {28, 300},     {592 + 640, 652}, {40, 30},    {400, 380},     {900, 100}};
  host::Vec2 bar = engine.ScreenPositionOf(force->GetObject());
  for (int round = 0; round < 3; ++round) {
    // Releases and drags without a press.
    for (host::Vec2 p : points) {
      engine.InputRelease(p);
      engine.InputDrag(p);
    }
    Frame();
    // Presses that wander anywhere, start on one control and end on another.
    for (std::size_t i = 0; i < points.size(); ++i) {
      host::Vec2 from = points[i], to = points[(i * 7 + round) % points.size()];
      engine.InputPress(from);
      engine.InputDrag(to);
      engine.InputDrag(points[(i + 3) % points.size()]);
      engine.InputRelease(to);
      Frame();
      ASSERT_TRUE(Pool().GetPoolState() != EPoolState::CueRotate || CueBallOnCloth());
    }
    // The ball in hand dragged far off the table and back through broken positions.
    engine.InputPress(Screen(Ball(0).Position.x, Ball(0).Position.y));
    for (host::Vec2 p : points) engine.InputDrag(p);
    engine.InputRelease({nan, nan});
    Frame();
    // A bar press released over the table.
    engine.InputPress({bar.x, bar.y - 20});
    engine.InputDrag({640, 100});
    engine.InputRelease({640, 100});
    Frame();
    ASSERT_TRUE(WaitForAiming());
    EXPECT_TRUE(CueBallOnCloth());
    for (const CBall& b : Pool().BallList) {
      EXPECT_TRUE(std::isfinite(b.Position.x) && std::isfinite(b.Position.y)) << b.Id;
    }
  }
}

}  // namespace
