// The offline matches end to end in the real "Game" scene: the computer's turns, the turn change
// on the panels, the tutorial script, the result popup and the notice, with the bad input that
// must be handled once (late timeouts, double presses, back during a shot).
#include <memory>
#include <string>

#include "game_rig.h"
#include "host/settings.h"
#include "model/lobby.h"
#include "match/player_controller.h"
#include "popups/match_popups.h"

namespace {

using gamerig::GameTest;

std::string LabelText(host::Object* o) {
  const host::Label* l = o ? o->GetLabel() : nullptr;
  return l ? l->Text : std::string();
}

class MatchFlowTest : public GameTest {
 protected:
  void Start(EPoolMode mode) {
    CLobby::Instance() = CLobby();
    CLobby::Instance().Me.RealName = "Alice";
    CGlobal::PoolMode = mode;
    host::SetLogToStderr(false);
    host::SeedRandom(3);
    CGlobal::ResetToDefaults();
    CGlobal::PoolMode = mode;
    if (mode == EPoolMode::Single1 || mode == EPoolMode::Single2) CPoolGame::CreateSingleGame(mode == EPoolMode::Single1);
    engine.RegisterScene("Home", {{}, [](host::Scene& s) { s.Canvas().AddChild("HomeMarker"); }});
    match::RegisterGameScene(engine, {});
    ASSERT_TRUE(engine.Start("Game"));
    Frame();
    table = GetObjectComponent<match::PoolTable>(match::paths::kTable);
    game = GetObjectComponent<GameController>(match::paths::kGameController);
    ASSERT_TRUE(table && game);
    game->OnDecision = [this](const CShotOutcome& o) { outcomes.push_back(o); };
  }
  void TearDown() override {
    CLobby::Instance() = CLobby();
    GameTest::TearDown();
  }
  CPoolGame& Logic() { return *CPoolGame::Current(); }
  CGameClient& Seat(int chair) { return Logic().GameClientList[static_cast<std::size_t>(chair)]; }
  PopupNoticeController& Notice() { return *game->PopupNotice; }
  PopupResultController& Result() { return *game->PopupResult; }
  PopupTutorialController& Tutorial() { return *game->PopupTutorial; }
  // Runs frames until the predicate holds (or the time runs out).
  template <class F>
  bool RunUntil(F done, float seconds) {
    for (float t = 0; t < seconds; t += gamerig::kFrame) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // The state the physics leaves after a shot that dropped the given balls, then the decision.
  void FinishShotDropping(std::initializer_list<int> ids) {
    CPool& p = Pool();
    p.BallsFall.clear();
    for (int id : ids) p.BallsFall.push_back(id);
    p.IsTouchBall = true;
    p.IsTouchCushion = true;
    p.SetTableState(EPoolState::Moving);
    game->OnFinishShoot();
  }
  bool InHome() { return Find("Canvas/HomeMarker") != nullptr; }

  std::vector<CShotOutcome> outcomes;
};

TEST_F(MatchFlowTest, Single1TheBotTakesItsTurnAndShoots) {
  Start(EPoolMode::Single1);
  ASSERT_EQ(Logic().Turn, Logic().Me);
  EXPECT_EQ(LabelText(Find("Canvas/PanelPlayer/Player2/Name")), "Bot");
  EXPECT_FALSE(game->Bot->IsBusy());  // the own break: nothing planned
  // The own turn runs out: the bot gets it, with the notice, and plans at once.
  ASSERT_TRUE(RunUntil([&] { return Logic().Turn != Logic().Me; }, 32));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].Foul, EShootFoul::Timeout);
  EXPECT_EQ(LabelText(Find(match::paths::kPopupNotice)->Find("Content")), "Bot's turn");
  EXPECT_TRUE(game->Bot->IsBusy());
  EXPECT_TRUE(game->PlayerList[1]->IsTurn);
  EXPECT_FALSE(game->PlayerList[0]->IsTurn);
  // Two seconds to the turn, one to the pull-back, one to the strike; then the balls roll.
  ASSERT_TRUE(RunUntil([&] { return Pool().GetPoolState() == EPoolState::Moving; }, 4.5f));
  // A timeout arriving while the balls move changes nothing.
  game->OnTurnTimeout();
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(Logic().Turn, &Seat(1));
  ASSERT_TRUE(RunUntil([&] { return outcomes.size() == 2; }, 60));
  EXPECT_EQ(outcomes[1].Shooter, &Seat(1));
  EXPECT_NE(outcomes[1].Foul, EShootFoul::Timeout);
  EXPECT_EQ(Pool().GetPoolState(), outcomes[1].GameOver ? EPoolState::None : EPoolState::CueRotate);
  // After the decision the one on turn is planned for only when it is the bot.
  EXPECT_EQ(game->Bot->IsBusy(), Logic().Turn == &Seat(1) && !outcomes[1].GameOver);
}

TEST_F(MatchFlowTest, Single1TheBotsPlanIsDroppedWhenItsTurnIsTakenAway) {
  Start(EPoolMode::Single1);
  Logic().SetTurn(&Seat(1));
  game->UpdateTurn(30, 0, 0, 0, 0);
  ASSERT_TRUE(game->Bot->IsBusy());
  // The bot's turn times out before its strike: the plan goes with the turn.
  game->OnTurnTimeout();
  ASSERT_EQ(Logic().Turn, Logic().Me);
  Frame();
  EXPECT_FALSE(game->Bot->IsBusy());
  engine.Advance(5);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);  // no strike on the human's turn
}

TEST_F(MatchFlowTest, Single2TurnChangeMovesThePanelsAndTimers) {
  Start(EPoolMode::Single2);
  PlayerController& mine = *game->PlayerList[0];
  PlayerController& other = *game->PlayerList[1];
  EXPECT_EQ(LabelText(mine.Name), "Alice");
  EXPECT_EQ(LabelText(other.Name), "Player Two");
  EXPECT_TRUE(Find(match::paths::kPanelPlayer)->ActiveSelf());
  EXPECT_FALSE(Find(match::paths::kPanelTraining)->ActiveSelf());
  EXPECT_TRUE(mine.IsTurn);
  EXPECT_FLOAT_EQ(mine.MaxTurnTime, 30);
  EXPECT_FALSE(other.IsTurn);
  EXPECT_FALSE(game->Bot->IsBusy());  // no computer in Single2

  // A legal shot that pots nothing: the other player is on turn, with a fresh timer.
  engine.Advance(5);
  Pool().IsFirstShoot = false;
  for (int id : {1, 2, 3, 4}) Pool().TouchCushionBalls.insert(id);
  FinishShotDropping({});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].Foul, EShootFoul::None);
  EXPECT_EQ(Logic().Turn, &Seat(1));
  EXPECT_FALSE(mine.IsTurn);
  EXPECT_TRUE(other.IsTurn);
  EXPECT_FLOAT_EQ(other.TurnTime, 30);
  EXPECT_FALSE(mine.ClockActive);
  EXPECT_EQ(LabelText(Find(match::paths::kPopupNotice)->Find("Content")), "Player Two's turn");
  EXPECT_FALSE(Pool().IsShootFoul);

  // A pocketed cue ball: back to the first player, who takes the ball in hand.
  FinishShotDropping({0});
  EXPECT_EQ(Logic().Turn, Logic().Me);
  EXPECT_TRUE(mine.IsTurn);
  EXPECT_TRUE(Pool().IsShootFoul);
  EXPECT_EQ(LabelText(Find(match::paths::kPopupNotice)->Find("Content")), "The cue ball falls down");
}

TEST_F(MatchFlowTest, NoticeClosesByItselfAndANewerOneRestartsTheTime) {
  Start(EPoolMode::Single2);
  host::Object& notice = *Find(match::paths::kPopupNotice);
  game->ShowPopupNotice("First", 3);
  EXPECT_TRUE(notice.ActiveSelf());
  engine.Advance(2);
  game->ShowPopupNotice("Second", 3);
  engine.Advance(2.5f);
  EXPECT_TRUE(notice.ActiveSelf());
  EXPECT_EQ(LabelText(notice.Find("Content")), "Second");
  engine.Advance(1.0f);  // the time runs out, then the closing tween
  EXPECT_FALSE(notice.ActiveSelf());
  // A bad time still closes.
  game->ShowPopupNotice("Bad", -1);
  engine.Advance(1.0f);
  EXPECT_FALSE(notice.ActiveSelf());
}

// The player is told about the ball in hand, and on the break where the cue ball may go.
TEST_F(MatchFlowTest, BallInHandIsSaidAndTheBreakAreaMarked) {
  Start(EPoolMode::Single2);
  host::Object* text = engine.FindObject("World/Table/HandText");
  host::Object* area = engine.FindObject("World/Table/HandArea");
  ASSERT_TRUE(text && area);
  EXPECT_TRUE(text->ActiveInHierarchy());
  EXPECT_EQ(LabelText(text), "Ball in hand");
  EXPECT_TRUE(area->ActiveInHierarchy());
  Pool().HideHand();  // placed and struck
  EXPECT_FALSE(text->ActiveInHierarchy());
  EXPECT_FALSE(area->ActiveInHierarchy());
  // After a foul the whole table is allowed: the words, no area.
  Pool().IsFirstShoot = false;
  Pool().ShowHand();
  EXPECT_TRUE(text->ActiveInHierarchy());
  EXPECT_FALSE(area->ActiveInHierarchy());
}

TEST_F(MatchFlowTest, ResultPopupRematchPressedTwiceStartsOneGame) {
  Start(EPoolMode::Single2);
  // Alice on the 8-ball pots it: she wins.
  Pool().IsFirstShoot = false;
  Logic().FindPoolClient(Logic().Me)->TargetId = CPoolClient::TARGET_EIGHT;
  FinishShotDropping({8});
  ASSERT_TRUE(game->Rules.IsGameFinished());
  EXPECT_EQ(Logic().Me->Score, 1);
  ASSERT_TRUE(Result().IsShown());
  EXPECT_EQ(Result().TitleText(), "YOU WIN");
  EXPECT_TRUE(Result().ButtonsShown());
  // The panel behind the popup shows the new score too.
  EXPECT_EQ(LabelText(Find(match::paths::kPanelPlayer)->Find("Player1/Score")), "1");
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::None);
  // The timer no longer runs out on a finished game.
  engine.Advance(40);
  EXPECT_EQ(outcomes.size(), 1u);

  int rematches = 0;
  auto start = Result().OnRematch;
  Result().OnRematch = [&] {
    ++rematches;
    start();
  };
  Click(match::paths::kButtonRematch);
  Result().OnButtonRematch();  // the second press, before anything else happened
  EXPECT_EQ(rematches, 1);
  EXPECT_FALSE(Result().IsShown());
  EXPECT_FALSE(game->Rules.IsGameFinished());
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  EXPECT_TRUE(Pool().IsFirstShoot);
  EXPECT_EQ(Logic().Turn, Logic().Me);  // the winner breaks
  EXPECT_EQ(Logic().Me->Score, 1);
  EXPECT_EQ(Logic().FindPoolClient(Logic().Me)->TargetId, CPoolClient::TARGET_OPEN);
}

TEST_F(MatchFlowTest, ResultPopupBackPressedTwiceLeavesOnce) {
  Start(EPoolMode::Single1);
  // The bot (on the 8-ball) wins: Alice loses, and the popup says so.
  Logic().SetTurn(&Seat(1));
  Pool().IsFirstShoot = false;
  Logic().FindPoolClient(&Seat(1))->TargetId = CPoolClient::TARGET_EIGHT;
  FinishShotDropping({8});
  ASSERT_TRUE(Result().IsShown());
  EXPECT_EQ(Result().TitleText(), "YOU LOSE");
  EXPECT_FALSE(game->Bot->IsBusy());
  int backs = 0;
  auto back = Result().OnBack;
  Result().OnBack = [&] {
    ++backs;
    back();
  };
  Result().OnButtonBack();
  Result().OnButtonBack();
  Result().OnButtonRematch();  // too late: the screen is being left
  EXPECT_EQ(backs, 1);
  Frame();
  Frame();
  EXPECT_TRUE(InHome());
}

TEST_F(MatchFlowTest, Single1RematchAfterTheBotWonLetsItBreakAtOnce) {
  Start(EPoolMode::Single1);
  Logic().SetTurn(&Seat(1));
  Pool().IsFirstShoot = false;
  Logic().FindPoolClient(&Seat(1))->TargetId = CPoolClient::TARGET_EIGHT;
  FinishShotDropping({8});
  ASSERT_TRUE(Result().ButtonsShown());
  Result().OnButtonRematch();
  EXPECT_EQ(Logic().Turn, &Seat(1));
  EXPECT_TRUE(game->Bot->IsBusy());
}

TEST_F(MatchFlowTest, BackDuringAShotLeavesOnceWithoutAStrikeAfterwards) {
  Start(EPoolMode::Single1);
  Pool().SetTableState(EPoolState::Moving);
  Pool().Shoot(CVector3(40, 0, 0));
  Frame();
  game->OnButtonBack();
  game->OnButtonBack();
  EXPECT_FALSE(game->Bot->IsBusy());
  Frame();
  Frame();
  EXPECT_TRUE(InHome());
  EXPECT_EQ(GameController::Instance, nullptr);
}

TEST_F(MatchFlowTest, TutorialScriptSteps) {
  host::Settings().SetInt(PopupTutorialController::KEY_TUTORIAL_COMPLETED, 0);
  Start(EPoolMode::Tutorial);
  // Scene start: the welcome popup, step 1, no match logic and no player panels.
  ASSERT_TRUE(Tutorial().IsShown());
  EXPECT_EQ(Tutorial().Step, 1);
  EXPECT_EQ(Tutorial().TitleText(), "TUTORIAL");
  EXPECT_EQ(Tutorial().ContentText(), GameController::TEXT_TUTORIAL_WELCOME);
  EXPECT_EQ(game->TutorialStep, 0);
  EXPECT_FALSE(Find(match::paths::kPanelPlayer)->ActiveSelf());
  EXPECT_FALSE(Find(match::paths::kTutorialFinger)->ActiveSelf());
  EXPECT_DOUBLE_EQ(Ball(0).Position.x, -10.1);
  EXPECT_DOUBLE_EQ(Ball(1).Position.x, 14.38);

  // Closing it: the finger and the cue instruction. A second close (the button pressed again
  // while the popup closes) does not step the script back.
  Click(match::paths::kButtonTutorialOk);
  EXPECT_EQ(game->TutorialStep, 1);
  EXPECT_TRUE(Find(match::paths::kTutorialFinger)->ActiveSelf());
  EXPECT_EQ(LabelText(Find(match::paths::kPanelTutorial)->Find("Text")), GameController::TEXT_TUTORIAL_CUE);
  game->ShowTutorialForce();
  EXPECT_EQ(game->TutorialStep, 2);
  Tutorial().OnButtonClose();
  EXPECT_EQ(game->TutorialStep, 2);
  EXPECT_FALSE(Find(match::paths::kTutorialFinger)->ActiveSelf());
  EXPECT_EQ(LabelText(Find(match::paths::kPanelTutorial)->Find("Text")), GameController::TEXT_TUTORIAL_FORCE);

  // A shot that drops only the cue ball: the script starts over with the "Oops!" popup.
  engine.Advance(1);
  FinishShotDropping({0});
  EXPECT_TRUE(Tutorial().IsShown());
  EXPECT_EQ(Tutorial().Step, 1);
  EXPECT_EQ(Tutorial().ContentText(), GameController::TEXT_TUTORIAL_RETRY);
  EXPECT_FALSE(Find(match::paths::kPanelTutorial)->ActiveSelf());
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  Tutorial().OnButtonClose();
  EXPECT_EQ(game->TutorialStep, 1);
  game->ShowTutorialForce();

  // Ball 1 drops, the cue ball too: finished all the same.
  engine.Advance(1);
  FinishShotDropping({1, 0});
  EXPECT_EQ(game->TutorialStep, 3);
  EXPECT_EQ(Tutorial().Step, 3);
  EXPECT_EQ(Tutorial().ContentText(), GameController::TEXT_TUTORIAL_FINISH);
  EXPECT_EQ(host::Settings().GetInt(PopupTutorialController::KEY_TUTORIAL_COMPLETED, 0), 0);
  // Back does nothing in the tutorial.
  game->OnButtonBack();
  Frame();
  EXPECT_FALSE(InHome());
  // Closing the last popup stores the key; without a sign-in to start it goes home. Twice: once.
  Tutorial().OnButtonClose();
  Tutorial().OnButtonClose();
  EXPECT_EQ(host::Settings().GetInt(PopupTutorialController::KEY_TUTORIAL_COMPLETED, 0), 1);
  Frame();
  Frame();
  EXPECT_TRUE(InHome());
  host::Settings().SetInt(PopupTutorialController::KEY_TUTORIAL_COMPLETED, 0);
}

}  // namespace
