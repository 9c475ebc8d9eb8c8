// The cue control: aim drag and fine aim, ball in hand (pick radius, rectangles, overlap), gating,
// the cue install, the arrow keys and bad pointer input.
#include <cmath>
#include <limits>

#include "rig.h"

namespace {

using rig::ControlsTest;

host::PointerEvent At(float x, float y, int id = 0) {
  host::PointerEvent e;
  e.PointerId = id;
  e.World = {x, y};
  return e;
}

class CueControlTest : public ControlsTest {
 protected:
  // Aiming from (-7.5, -1.5) with only ball 1 on the cloth, at (x1, y1).
  void Lay(double x1, double y1, bool ballInHand) {
    Rack();
    for (int i = 2; i < CPool::BALL_COUNT; ++i) pool->KillBall(i);
    pool->SetBallPosition(1, CVector3(x1, y1, 0));
    pool->SetBallPosition(0, CVector3(-7.5, -1.5, 0));
    pool->IsFirstShoot = ballInHand;
    pool->IsShootFoul = false;
    cue->Reset();
    engine.Advance(1.0f / 60);
  }
  // A drag around the cue's reference point that sweeps `degrees`.
  void Sweep(double degrees, double radius = 6) {
    const host::Vec3 q = cue->GetObject().WorldPosition();
    const double a0 = 20 * M_PI / 180, a1 = a0 + degrees * M_PI / 180;
    Press(Screen(q.x + radius * std::cos(a0), q.y + radius * std::sin(a0)));
    Drag(Screen(q.x + radius * std::cos(a1), q.y + radius * std::sin(a1)));
    Release(Screen(q.x + radius * std::cos(a1), q.y + radius * std::sin(a1)));
  }
};

TEST_F(CueControlTest, DragAroundTheCueTurnsItByTheSweptAngle) {
  Lay(10, 4, false);
  cue->SetRotate(-90, false);  // aiming at empty cloth
  engine.Advance(1.0f / 60);
  ASSERT_FALSE(guide.IsColliseBall);
  Sweep(10);
  EXPECT_NEAR(cue->Angle, -80, 0.05);
  EXPECT_NEAR(cue->GetTargetDirection().x, std::cos(-80 * M_PI / 180), 1e-3);
  EXPECT_EQ(match.Count("cue"), 1);
  Sweep(-25);
  EXPECT_NEAR(cue->Angle, -105, 0.1);
}

TEST_F(CueControlTest, FineAimWhileTheGuideMeetsABall) {
  Lay(0, -1.5, false);  // ball 1 straight ahead of the reset aim
  ASSERT_TRUE(guide.IsColliseBall);
  const double before = cue->Angle;
  Sweep(10);
  EXPECT_NEAR(cue->Angle - before, 2.0, 0.02);
}

// Fine aim belongs to the ball the guide met when the drag began: once the line leaves it, the rest
// of the drag turns the cue one to one, even across other balls; a new drag on a ball is fine again.
TEST_F(CueControlTest, FineAimHoldsOnlyOnTheBallTheDragBeganOn) {
  Lay(0, -1.5, false);
  pool->BallList[2].SetAlive();
  pool->SetBallPosition(2, CVector3(-1.5, 4.5, 0));  // about 45 degrees to the left of the aim
  engine.Advance(1.0f / 60);
  ASSERT_TRUE(guide.IsColliseBall);
  const host::Vec3 q = cue->GetObject().WorldPosition();
  auto at = [&](double deg) {
    const double a = (20 + deg) * M_PI / 180;
    return Screen(q.x + 6 * std::cos(a), q.y + 6 * std::sin(a));
  };
  const double before = cue->Angle;
  Press(at(0));
  EXPECT_TRUE(cueControl->IsFineAim);
  Drag(at(5));  // fine: one degree
  EXPECT_NEAR(cue->Angle - before, 1.0, 0.02);
  // Far off ball 1 in one step of the finger: the line has left it (the guide casts at the next step).
  Drag(at(105));
  engine.Advance(1.0f / 60);
  Drag(at(110));
  EXPECT_FALSE(cueControl->IsFineAim);
  const double coarse = cue->Angle;
  // Sweeping on across ball 2 stays one to one.
  for (int d = 115; d <= 160; d += 5) {
    Drag(at(d));
    engine.Advance(1.0f / 60);
  }
  EXPECT_NEAR(cue->Angle - coarse, 50.0, 0.5);
  EXPECT_FALSE(cueControl->IsFineAim);
  Release(at(160));
  // A new drag that starts with the guide on a ball aims finely again.
  engine.Advance(1.0f / 60);
  if (guide.IsColliseBall) {
    Press(at(0));
    EXPECT_TRUE(cueControl->IsFineAim);
    Release(at(0));
  }
  EXPECT_FALSE(cueControl->IsFineAim);
}

TEST_F(CueControlTest, PressWithinOneUnitOfTheCueBallPicksItUpWhenInHand) {
  struct Case {
    float x;
    bool inHand;
    bool moves;
  };
  // The cue ball sits at (-7.5, -1.5): exact in single precision, so these distances are exact.
  for (const Case& c : {Case{-6.5f, true, true}, Case{-6.49f, true, false}, Case{-7.5f, true, true},
                        Case{-7.5f, false, false}}) {
    Lay(5, 3, c.inHand);
    cueControl->OnPointerDown(At(c.x, -1.5f));
    EXPECT_EQ(cueControl->IsMoveBall0, c.moves) << c.x;
    cueControl->OnPointerUp(At(c.x, -1.5f));
  }
  // A foul gives the ball in hand too.
  Lay(5, 3, false);
  pool->IsShootFoul = true;
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  EXPECT_TRUE(cueControl->IsMoveBall0);
}

TEST_F(CueControlTest, CueBallSticksToTheEdgeOfItsRectangle) {
  Lay(5, 3, true);
  Press(Screen(-7.5, -1.5));
  ASSERT_TRUE(cueControl->IsMoveBall0);
  EXPECT_FALSE(cue->IsVisible());
  EXPECT_FALSE(guide.IsActive());
  Drag(Screen(0, 20));
  // Before the break x never exceeds -14.3 + 6.85 (in single precision); y stops at the top.
  EXPECT_EQ(Ball(0).Position.x, static_cast<double>(-14.3f + 6.85f));
  EXPECT_EQ(Ball(0).Position.y, static_cast<double>(-8.5f + 13.69f));
  Drag(Screen(-30, -30));
  EXPECT_EQ(Ball(0).Position.x, static_cast<double>(-14.3f));
  EXPECT_EQ(Ball(0).Position.y, static_cast<double>(-8.5f));
  Release(Screen(-30, -30));
  EXPECT_TRUE(cue->IsVisible());
  EXPECT_TRUE(guide.IsActive());
  EXPECT_EQ(match.Count("ball0.finish"), 1);
  EXPECT_TRUE(cueControl->IsMoveBall0);  // until the next press

  // After a foul the whole table's rectangle.
  Lay(5, 3, false);
  pool->IsShootFoul = true;
  Press(Screen(-7.5, -1.5));
  Drag(Screen(30, 30));
  EXPECT_EQ(Ball(0).Position.x, static_cast<double>(-14.3f + 28.6f));
  Release(Screen(30, 30));
}

TEST_F(CueControlTest, CueBallDraggedOntoAnotherBallStaysAtItsLastFreePlace) {
  Lay(-10, -1.5, true);
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  cueControl->OnDrag(At(-11.5f, -1.5f));
  EXPECT_EQ(Ball(0).Position.x, -11.5);
  const int moves = match.Count("ball0");
  cueControl->OnDrag(At(-10.5f, -1.5f));  // 0.5 from ball 1
  EXPECT_EQ(Ball(0).Position.x, -11.5);
  cueControl->OnDrag(At(-11.0f, -1.5f));  // exactly 1.0: still touching
  EXPECT_EQ(Ball(0).Position.x, -11.5);
  EXPECT_EQ(match.Count("ball0"), moves);  // nothing relayed for a refused place
  cueControl->OnDrag(At(-8.0f, -1.5f));
  EXPECT_EQ(Ball(0).Position.x, -8.0);
  cueControl->OnPointerUp(At(-8.0f, -1.5f));
}

TEST_F(CueControlTest, BrokenAndHugePointerPositionsNeverPutTheBallOffTheCloth) {
  Lay(5, 3, true);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  for (host::PointerEvent e : {At(nan, 0), At(0, nan), At(inf, -inf), At(1e30f, 1e30f), At(-1e30f, 3)}) {
    cueControl->OnDrag(e);
    EXPECT_TRUE(std::isfinite(Ball(0).Position.x) && std::isfinite(Ball(0).Position.y));
    EXPECT_GE(Ball(0).Position.x, -14.3f);
    EXPECT_LE(Ball(0).Position.x, -7.45f);
    EXPECT_GE(Ball(0).Position.y, -8.5f);
    EXPECT_LE(Ball(0).Position.y, 5.19f);
  }
  cueControl->OnPointerUp(At(nan, nan));
  EXPECT_FALSE(cueControl->IsPointerDown);
  // Through the engine: off-screen and broken positions are dropped before they reach the table.
  Press(Screen(-7.5, -1.5));
  engine.InputDrag({nan, 100});
  engine.InputDrag({1e9f, 1e9f});
  engine.InputDrag({-5000, 200});
  engine.Advance(1.0f / 60);
  Release({nan, nan});
  EXPECT_FALSE(cueControl->IsPointerDown);
  EXPECT_GE(Ball(0).Position.x, -14.3f);
  EXPECT_LE(Ball(0).Position.x, -7.45f);
  // An aim drag with broken positions leaves the aim alone.
  Lay(5, 3, false);
  const double angle = cue->Angle;
  cueControl->OnPointerDown(At(0, 0));
  cueControl->OnDrag(At(nan, 1));
  cueControl->OnDrag(At(inf, 1));
  EXPECT_EQ(cue->Angle, angle);
  cueControl->OnPointerUp(At(0, 0));
}

TEST_F(CueControlTest, ReleaseWithoutPressAndInputOutsideTheAimingStateAreIgnored) {
  Lay(5, 3, true);
  cueControl->OnPointerUp(At(-7.5f, -1.5f));
  cueControl->OnDrag(At(-9, -1.5f));
  EXPECT_EQ(Ball(0).Position.x, -7.5);
  pool->SetTableState(EPoolState::Moving);
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  EXPECT_FALSE(cueControl->IsPointerDown);
  // Against the computer the cue is the local player's only on the local player's turn.
  Lay(5, 3, true);
  pool->PoolMode = EPoolMode::Single1;
  match.LocalTurn = false;
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  EXPECT_FALSE(cueControl->IsPointerDown);
  match.LocalTurn = true;
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  EXPECT_TRUE(cueControl->IsPointerDown);
}

TEST_F(CueControlTest, DragStartedOnTheTableAndReleasedOverTheBarOnlyTurnsTheCue) {
  Lay(10, 4, false);
  cue->SetRotate(-90, false);
  engine.Advance(1.0f / 60);
  const host::Vec3 q = cue->GetObject().WorldPosition();
  Press(Screen(q.x + 5, q.y));
  Drag(BarScreen());
  Release(BarScreen(200));
  EXPECT_EQ(pool->GetPoolState(), EPoolState::CueRotate);
  EXPECT_FALSE(force->IsPointerDown);
  EXPECT_NE(cue->Angle, -90.0);
}

TEST_F(CueControlTest, SecondFingerOnTheTableIsIgnoredWhileTheFirstHoldsTheCue) {
  Lay(10, 4, false);
  cue->SetRotate(-90, false);
  engine.Advance(1.0f / 60);
  const host::Vec3 q = cue->GetObject().WorldPosition();
  Press(Screen(q.x + 5, q.y), 1);
  Press(Screen(q.x, q.y + 5), 2);
  Drag(Screen(q.x - 5, q.y), 2);
  EXPECT_EQ(cue->Angle, -90.0);
  Release(Screen(q.x - 5, q.y), 2);
  EXPECT_TRUE(cueControl->IsPointerDown);
  Release(Screen(q.x + 5, q.y), 1);
  EXPECT_FALSE(cueControl->IsPointerDown);
}

TEST_F(CueControlTest, TutorialMovesOnWhenTheCueIsReleasedOnABall) {
  Lay(0, -1.5, false);
  pool->PoolMode = EPoolMode::Tutorial;
  match.TutorialStep = 1;
  cueControl->OnPointerDown(At(0, 3));
  cueControl->OnPointerUp(At(0, 3));
  EXPECT_EQ(match.TutorialForce, 1);
  // Aiming at empty cloth keeps the step.
  cue->SetRotate(90, false);
  engine.Advance(1.0f / 60);
  cueControl->OnPointerDown(At(0, 3));
  cueControl->OnPointerUp(At(0, 3));
  EXPECT_EQ(match.TutorialForce, 1);
}

TEST_F(CueControlTest, ArrowKeysTurnTheCueInSmallStepsAndLargerWithShift) {
  Lay(10, 4, false);
  cue->SetRotate(-90, false);
  engine.InputKey(host::Key::Left);
  engine.Advance(1.0f / 60);
  EXPECT_NEAR(cue->Angle, -89.9, 1e-9);
  engine.InputKey(host::Key::Right, true);
  engine.InputKey(host::Key::Right, true);
  engine.Advance(1.0f / 60);
  EXPECT_NEAR(cue->Angle, -91.9, 1e-9);
  EXPECT_EQ(match.Count("cue"), 3);
  pool->SetTableState(EPoolState::Moving);
  engine.InputKey(host::Key::Left);
  engine.Advance(1.0f / 60);
  EXPECT_NEAR(cue->AngleTarget, -91.9, 1e-9);
}

TEST_F(CueControlTest, CueOfThePlayerOnTurnIsInstalled) {
  CCueInfo info;
  info.LevelForce = 9;
  info.LevelAim = 2;
  info.LevelSpin = 7;
  match.TurnClientId = 42;
  for (int bad : {0, 35, -1}) {
    info.Id = bad;
    cueControl->UpdateCue(42, info);
  }
  info.Id = 7;
  cueControl->UpdateCue(41, info);  // not the player on turn
  EXPECT_EQ(cue->ForceLevel, controls::kInitialForceLevel);
  EXPECT_EQ(cue->CueImage->GetPicture()->Resource, "Cues/cue_1");
  cueControl->UpdateCue(42, info);
  EXPECT_EQ(cue->CueImage->GetPicture()->Resource, "Cues/cue_7");
  EXPECT_EQ(cue->ForceLevel, 9);
  EXPECT_EQ(cue->AimLevel, 2);
  EXPECT_EQ(cue->SpinLevel, 7);
}

TEST_F(CueControlTest, ResetClearsThePressAndShowsTheGuide) {
  Lay(5, 3, true);
  cueControl->OnPointerDown(At(-7.5f, -1.5f));
  ASSERT_FALSE(guide.IsActive());
  cueControl->Reset();
  EXPECT_FALSE(cueControl->IsPointerDown);
  EXPECT_FALSE(cueControl->IsMoveBall0);
  EXPECT_TRUE(guide.IsActive());
}

}  // namespace
