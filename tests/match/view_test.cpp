// The table view (ball pictures, shadow and highlight, guide pictures, power bar animation, the
// spin panel, text effects), the camera fit and the online relay's throttle.
#include <cmath>
#include <string>
#include <vector>

#include "game_rig.h"
#include "match/camera_manager.h"
#include "match/player_options.h"

namespace {

using gamerig::GameTest;

TEST(CameraManagerTest, NarrowScreensKeepTheTableWidthAndWideOnesTheConfiguredSize) {
  struct Case {
    float w, h, halfHeight;
  };
  for (const Case& c : {Case{1024, 768, 19.565332f * 3 / 4}, Case{1280, 720, 19.565332f * 720 / 1280},
                        Case{1000, 1000, 19.565332f}, Case{2000, 1000, match::CameraManager::kConfiguredHalfHeight}}) {
    host::Camera cam;
    cam.Screen = {c.w, c.h};
    match::CameraManager::Fit(cam);
    EXPECT_NEAR(cam.HalfHeight, c.halfHeight, 1e-4) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(cam.Center.y, -1.47f);
  }
  host::Camera broken;
  broken.Screen = {0, 0};
  EXPECT_EQ(match::CameraManager::Fit(broken), match::CameraManager::kConfiguredHalfHeight);
}

TEST_F(GameTest, GameSceneFitsTheTableToTheScreen) {
  StartIn(EPoolMode::Training);
  const host::Camera& cam = engine.ActiveScene()->Camera();
  // The whole table and the tray's column (x = 18.17 plus a radius) are on screen.
  EXPECT_GE(cam.ScreenToWorld({1280, 360}).x, 18.67f);
  EXPECT_LE(cam.ScreenToWorld({0, 360}).x, -16.0f);
}

TEST_F(GameTest, BallsAreDrawnAheadOfTheirStepWithShadowAndHighlight) {
  StartIn(EPoolMode::Training);
  Pool().IsFirstShoot = false;
  cue->SetRotate(90, false);
  PullAndRelease(0.5);
  engine.Advance(0.05f, gamerig::kFrame);
  const CBall& b = Ball(0);
  ASSERT_TRUE(b.IsMoving());
  match::BallView& v = table->Ball(0);
  const host::Vec3 body = v.Body().Position;
  const float lead = host::Time::Now() - host::Time::FixedTime();
  EXPECT_NEAR(body.x, b.Position.x + b.Velocity.x * lead, 1e-4);
  EXPECT_NEAR(body.y, b.Position.y + b.Velocity.y * lead, 1e-4);
  // The shadow is pushed away from the world origin by 2 % of the distance; the highlight sits on top.
  const double px = body.x, py = body.y, r = std::sqrt(px * px + py * py);
  EXPECT_NEAR(v.Shadow().Position.x, px + px / r * (r / 15 * 0.3), 1e-3);
  EXPECT_NEAR(v.Shadow().Position.y, py + py / r * (r / 15 * 0.3), 1e-3);
  EXPECT_FLOAT_EQ(v.Shadow().Position.z, 0.5f);
  EXPECT_FLOAT_EQ(v.Highlight().Position.z, -1.0f);
  EXPECT_NEAR(v.Highlight().Position.x, px, 1e-4);
  // A rolling ball turns; a rack puts every ball back in its rest orientation.
  EXPECT_LT(std::fabs(v.GetOrientation().W), 0.99999);
  Click(match::paths::kButtonRack);
  EXPECT_EQ(table->Ball(0).GetOrientation().W, 1.0);
}

TEST_F(GameTest, GuidePicturesFollowTheGuideAndGoWhileBallsRoll) {
  StartIn(EPoolMode::Training);
  CGuide& g = guideView->Guide();
  ASSERT_TRUE(g.IsColliseBall);
  EXPECT_NEAR(guideView->Ghost()->Position.x, g.Ghost.Position.x, 1e-4);
  EXPECT_FLOAT_EQ(guideView->Ghost()->Position.z, 2.0f);
  const int hit = g.HitBallId;
  EXPECT_TRUE(guideView->Aim3(hit % 8)->ActiveSelf());
  // Line pictures span five table units per size unit.
  EXPECT_NEAR(guideView->Aim1()->GetPicture()->Size.x, g.ObjectAim1.Size.x * 5, 1e-4);
  PullAndRelease(1.0);
  Frame();
  EXPECT_FALSE(guideView->Ghost()->ActiveSelf());
  EXPECT_FALSE(guideView->Aim1()->ActiveSelf());
  EXPECT_FALSE(guideView->Aim3(hit % 8)->ActiveSelf());
}

// The predicted paths end at the cushion: an object ball close to the top cushion, hit towards
// it, gets a line that stops one radius inside the cushion instead of running over the rail.
TEST_F(GameTest, PredictedPathsStopAtTheCushion) {
  StartIn(EPoolMode::Training);
  CGuide& g = guideView->Guide();
  CPool& pool = table->Pool();
  for (int i = 2; i < CPool::BALL_COUNT; ++i) pool.KillBall(i);
  pool.SetBallPosition(0, CVector3(4, 3.0, 0));
  pool.SetBallPosition(1, CVector3(4.4, 4.6, 0));  // 1.08 below the contact line y = 5.68
  cue->SetRotate(90, true);
  engine.Advance(0.5f);
  ASSERT_TRUE(g.IsColliseBall);
  ASSERT_EQ(g.HitBallId, 1);
  host::Object* line = guideView->Aim3(1);
  ASSERT_TRUE(line->ActiveSelf());
  const double len = line->GetPicture()->Size.x;  // table units
  const double a = line->Rotation * M_PI / 180;
  const double endY = line->Position.y + std::sin(a) * len / 2;
  EXPECT_LE(endY, 5.68 + 1e-3) << "the object-ball line runs over the rail";
  EXPECT_LT(len, g.ObjectAim3[1].Size.x * 5);  // shortened from the guide's full length
}

TEST_F(GameTest, PowerBarFadesOutAfterTheStrokeAndBackForTheNextShot) {
  StartIn(EPoolMode::Training);
  engine.Advance(0.3f, gamerig::kFrame);
  EXPECT_FLOAT_EQ(force->GetObject().Alpha, 1.0f);
  PullAndRelease(1.0);
  EXPECT_TRUE(force->IsActive());  // fading
  engine.Advance(0.3f, gamerig::kFrame);
  EXPECT_FALSE(force->IsActive());
  ASSERT_TRUE(WaitForAiming());
  engine.Advance(0.3f, gamerig::kFrame);
  EXPECT_TRUE(force->IsActive());
  EXPECT_FLOAT_EQ(force->GetObject().Alpha, 1.0f);
  EXPECT_EQ(force->LitSegment(), -1);
}

TEST_F(GameTest, SpinButtonOpensThePanelAndATapClosesIt) {
  StartIn(EPoolMode::Training);
  Click(match::paths::kSpinButton);
  EXPECT_TRUE(spin->IsPanelShown());
  engine.Advance(0.3f, gamerig::kFrame);
  EXPECT_TRUE(spin->Pointer->ActiveSelf());  // shown when the panel has opened
  // A drag on the panel chooses the spin; the table is not touched meanwhile.
  const double angle = cue->Angle;
  Press({640, 360});
  Drag({640, 400});
  Release({640, 400});
  EXPECT_GT(spin->GetSpinTarget().y, 0.2);
  EXPECT_EQ(cue->Angle, angle);
  Press({640, 360});
  Release({640, 360});
  engine.Advance(0.3f, gamerig::kFrame);
  EXPECT_FALSE(spin->IsPanelShown());
  // The small marker on the button keeps showing the choice.
  EXPECT_GT(spin->PointerSmall->Position.y, 9.5f);
  // The next aiming state starts without spin.
  PullAndRelease(0.3);
  ASSERT_TRUE(WaitForAiming());
  EXPECT_EQ(spin->GetSpinTarget(), CVector2::zero);
}

TEST_F(GameTest, TextEffectsRestartWithTheirTextAndEndOnTheirOwn) {
  StartIn(EPoolMode::Training);
  Pool().ShowFxFlyingText("You are Solids");
  host::Object* fx = table->TextFx(EPoolTextFx::FlyingText);
  ASSERT_TRUE(fx->ActiveSelf());
  EXPECT_FLOAT_EQ(fx->Position.x, 0.0f);
  EXPECT_FLOAT_EQ(fx->Position.y, -4.0f);
  for (const char* part : {"Text", "Shadow1", "Shadow2", "Shadow3", "Shadow4"})
    EXPECT_EQ(fx->Find(part)->GetLabel()->Text, "You are Solids") << part;
  engine.Advance(3.0f, gamerig::kFrame);
  EXPECT_FALSE(fx->ActiveSelf());
  // A pot while the groups are open praises it at the pocket.
  CBall& b = Ball(3);
  game->OnBallFall(b, Pool().HoleList[2]);
  host::Object* win = table->TextFx(EPoolTextFx::WinHole);
  ASSERT_TRUE(win->ActiveSelf());
  EXPECT_FLOAT_EQ(win->Position.x, static_cast<float>(Pool().HoleList[2].Position.x));
  const std::string t = win->Find("Text")->GetLabel()->Text;
  EXPECT_TRUE(t == "Super" || t == "Nice" || t == "Lovely") << t;
}

TEST_F(GameTest, FirstContactWithTheOtherGroupSaysWrongBall) {
  StartIn(EPoolMode::Single2);
  CPoolGame* logic = CPoolGame::Current();
  ASSERT_TRUE(logic && logic->Turn);
  CPoolClient* pc = logic->FindPoolClient(logic->Turn);
  ASSERT_TRUE(pc);
  host::Object* fx = table->TextFx(EPoolTextFx::Miss);
  struct Case {
    int group, ball;
    bool wrong;
  };
  for (const Case& c : {Case{9, 3, true}, Case{9, 12, false}, Case{1, 12, true}, Case{1, 8, true}, Case{-1, 8, false},
                        Case{8, 8, false}, Case{8, 2, true}}) {
    fx->SetActive(false);
    pc->TargetId = c.group;
    game->OnFirstTouchBall(Ball(c.ball));
    EXPECT_EQ(fx->ActiveSelf(), c.wrong) << c.group << " " << c.ball;
    if (c.wrong) {
      EXPECT_EQ(fx->Find("Text")->GetLabel()->Text, "Wrong ball");
    }
  }
}

TEST_F(GameTest, TurnChangeInstallsTheCueAndClearsTheControls) {
  StartIn(EPoolMode::Single2);
  CPoolGame* logic = CPoolGame::Current();
  CPoolClient* pc = logic->FindPoolClient(logic->Turn);
  ASSERT_TRUE(pc);
  pc->TargetId = 9;
  spin->ShowPanelSpin();
  force->IsPointerDown = true;
  engine.Headless()->Clips.clear();
  game->UpdateTurn(30, 12, 8, 3, 6);
  EXPECT_EQ(Pool().TargetId, 9);
  EXPECT_FALSE(spin->IsPanelShown());
  EXPECT_FALSE(force->IsPointerDown);
  EXPECT_EQ(cue->CueImage->GetPicture()->Resource, "Cues/cue_12");
  EXPECT_EQ(cue->ForceLevel, 8);
  bool turnSound = false;
  for (auto& c : engine.Headless()->Clips) turnSound |= c.Clip == "SfxTurn";
  EXPECT_TRUE(turnSound);
  // Offline the cue id is 0: the scene's cue stays.
  game->UpdateTurn(30, 0, 0, 0, 0);
  EXPECT_EQ(cue->CueImage->GetPicture()->Resource, "Cues/cue_12");
}

TEST_F(GameTest, ClothFollowsTheTableId) {
  StartIn(EPoolMode::Training);
  Pool().UpdateTable(5);
  EXPECT_EQ(table->Cloth()->GetPicture()->Resource, "Tables/table_5");
  EXPECT_EQ(table->Rear()->GetPicture()->Resource, "Tables/table_5_rear");
}

// --- the online relay ---

struct Relay : match::IOnlineRelay {
  std::vector<std::string> sent;
  void RequestUpdateCue(double) override { sent.push_back("cue"); }
  void RequestUpdateBall0(const CVector2&, bool) override { sent.push_back("ball0"); }
  void RequestUpdateSpin(const CVector2&) override { sent.push_back("spin"); }
  void RequestUpdateForce(double) override { sent.push_back("force"); }
  void RequestShoot(double, double, double, double) override { sent.push_back("shoot"); }
};

TEST_F(GameTest, RelayIsThrottledToOneChangePerFifthOfASecondExceptCueBallMoves) {
  Relay relay;  // registered first: the match controller then keeps its network relay out
  core::Registration<match::IOnlineRelay> link(&relay);
  StartIn(EPoolMode::Online);
  game->OnUpdateCue(10, false);
  engine.Advance(0.1f, gamerig::kFrame);
  game->OnUpdateCue(11, false);  // 0.1 s later: dropped
  EXPECT_EQ(relay.sent, (std::vector<std::string>{"cue"}));
  game->OnMoveBall0({1, 1}, true, false);  // a cue-ball placement always goes
  game->OnUpdateSpin({0, 1}, false);       // within 0.2 s of that: dropped, the kinds share one clock
  EXPECT_EQ(relay.sent, (std::vector<std::string>{"cue", "ball0"}));
  engine.Advance(0.25f, gamerig::kFrame);
  game->OnUpdateSpin({0, 1}, false);
  game->OnUpdateCharge(0.5, false);
  EXPECT_EQ(relay.sent, (std::vector<std::string>{"cue", "ball0", "spin"}));
  engine.Advance(0.21f, gamerig::kFrame);
  game->OnUpdateCharge(0.5, false);
  game->RequestShoot(1, 2, 0, 0);  // the stroke itself is never throttled
  EXPECT_EQ(relay.sent, (std::vector<std::string>{"cue", "ball0", "spin", "force", "shoot"}));
}

TEST_F(GameTest, RelaySendsNothingOutsideOnlinePlay) {
  Relay relay;
  core::Registration<match::IOnlineRelay> link(&relay);
  StartIn(EPoolMode::Training);
  game->OnUpdateCue(10, true);
  game->OnMoveBall0({1, 1}, true, true);
  game->OnUpdateSpin({0, 1}, true);
  game->OnUpdateCharge(0.5, true);
  game->RequestShoot(1, 2, 0, 0);
  // Player input in Training reaches the relay methods, which stay silent.
  PullAndRelease(0.8);
  EXPECT_TRUE(relay.sent.empty());
  // Online without a match logic: silent too.
  CGlobal::PoolMode = EPoolMode::Online;
  CGlobal::GameLogic.reset();
  game->OnUpdateCue(10, true);
  EXPECT_TRUE(relay.sent.empty());
}

TEST_F(GameTest, OnlineTableWaitsForTheServerAndLeavesTheControlsToTheMover) {
  StartIn(EPoolMode::Online);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::None);
  // Until the server's first turn the table takes no input.
  PullAndRelease(1.0);
  EXPECT_FALSE(Ball(0).IsMoving());
  // The opponent on turn: the local player can neither aim nor shoot.
  CGameLogic* logic = CGlobal::GameLogic.get();
  logic->SetTurn(logic->GetNextClient(logic->Me));
  Pool().PoolMode = EPoolMode::Online;
  Pool().Reset();
  Pool().SetTableState(EPoolState::CueRotate);
  EXPECT_FALSE(force->IsActive() && force->GetObject().Alpha > 0.5f && !force->TweenForceBar->IsPlaying());
  const double angle = cue->Angle;
  engine.InputKey(host::Key::Left);
  Frame();
  EXPECT_EQ(cue->Angle, angle);
}

}  // namespace

namespace {

// Against the computer its panel names the opponent level that plays; other modes show none.
TEST_F(GameTest, TheComputersPanelShowsItsLevel) {
  match::SetBotLevelForRun(4);
  StartIn(EPoolMode::Single1);
  match::SetBotLevelForRun(0);
  ASSERT_TRUE(game->PlayerList[0] && game->PlayerList[1]);
  host::Object* level = game->PlayerList[1]->TextLevel;
  ASSERT_TRUE(level);
  EXPECT_TRUE(level->ActiveSelf());
  EXPECT_EQ(level->GetLabel()->Text, "LEVEL 4");
  EXPECT_FALSE(game->PlayerList[0]->TextLevel->ActiveSelf());  // the player's own panel
}

TEST_F(GameTest, TwoPlayersOnOneDeviceShowNoLevel) {
  StartIn(EPoolMode::Single2);
  for (PlayerController* p : game->PlayerList) {
    ASSERT_TRUE(p && p->TextLevel);
    EXPECT_FALSE(p->TextLevel->ActiveSelf());
  }
}

}  // namespace
