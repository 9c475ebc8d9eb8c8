/*
 * Checks how a pool match is created, seated, started and moved between stages. The current match
 * lives in CGlobal::GameLogic and the player's identity in the CLobby singleton, so the fixture
 * resets both around each of its tests. CreateSingleGame fills two seats and publishes the match;
 * StartGame then builds one CPoolClient per seat, each pointing back into GameClientList. Because
 * those links are plain pointers, several tests check that they move or vanish together with the
 * seats.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "model/common.h"
#include "support/log_capture.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/pool_game.h"

namespace {

// Both resets are needed: the one before a test protects it from whatever ran earlier, the one
// after releases the match it leaves in the global pointer.
class PoolGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
  }
  void TearDown() override {
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
  }
  // Call it only after a pool match has been stored in CGlobal::GameLogic.
  static CPoolGame& Current() {
    CPoolGame* game = CPoolGame::Current();
    EXPECT_NE(game, nullptr);
    return *game;
  }
};

TEST_F(PoolGameTest, CurrentIsNullOutsideAMatch) {
  EXPECT_EQ(CPoolGame::Current(), nullptr);
  CGlobal::GameLogic = std::make_shared<CGameLogic>();  // some other kind of logic
  EXPECT_EQ(CPoolGame::Current(), nullptr);
  CGlobal::GameLogic = CPoolGame::CreateLogic(9);
  EXPECT_EQ(CPoolGame::Current(), CGlobal::GameLogic.get());
}

TEST_F(PoolGameTest, CreateLogicOnlyForPool) {
  auto logic = CPoolGame::CreateLogic(CCommon::APP_BIA);
  ASSERT_NE(logic, nullptr);
  EXPECT_NE(dynamic_cast<CPoolGame*>(logic.get()), nullptr);
  // 8 and 10 are the neighbours of the pool kind 9, so a range check in place of an exact match
  // would fail here.
  for (int kind : {0, 8, 10, -9, 1 << 30}) EXPECT_EQ(CPoolGame::CreateLogic(kind), nullptr) << kind;
}

TEST_F(PoolGameTest, SingleGameAgainstTheBot) {
  // CreateSingleGame reads these fields when it runs, so they must be filled in first.
  CLobbyClient& me = CLobby::Instance().Me;
  me.ClientId = 4711;
  me.AvatarId = 6;
  me.RealName = "Mira";
  me.FbAccount = 1;
  me.FbId = "123";
  CPoolGame::CreateSingleGame(true);

  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_IN_GAME);
  CPoolGame& g = Current();
  EXPECT_EQ(g.AppId, 9);
  EXPECT_EQ(g.GameId, 0);
  EXPECT_EQ(g.GameMode, 0);
  EXPECT_EQ(g.GoldBet, 0);
  EXPECT_EQ(g.GameStage, CCommon::GS_PLAYING);
  EXPECT_EQ(g.GameClientCount, 2);
  EXPECT_EQ(g.GetNumPlayer(), 2);

  const CGameClient& own = g.GameClientList[0];
  const CGameClient& bot = g.GameClientList[1];
  // Me, Owner and Turn point into GameClientList, so addresses are compared, not contents.
  EXPECT_EQ(g.Me, &own);
  EXPECT_EQ(g.Owner, &own);
  EXPECT_EQ(g.Turn, &own);
  EXPECT_EQ(g.LastWinner, nullptr);
  EXPECT_EQ(own.ClientId, 4711);
  EXPECT_EQ(own.AvatarId, 6);
  EXPECT_EQ(own.RealName, "Mira");
  EXPECT_EQ(own.FbAccount, 1);
  EXPECT_EQ(own.FbId, "123");
  EXPECT_FALSE(own.IsBot);
  EXPECT_EQ(bot.RealName, "Bot");
  EXPECT_TRUE(bot.IsBot);
  EXPECT_EQ(bot.ClientId, 0);
  EXPECT_EQ(g.GetNextClient(g.Me), &bot);

  for (int chair = 0; chair < 2; ++chair) {
    const CGameClient& c = g.GameClientList[static_cast<std::size_t>(chair)];
    EXPECT_TRUE(c.InUse);
    EXPECT_EQ(c.Chair, chair);
    EXPECT_EQ(c.AccountId, chair);
    // Chairs count from 0 but user names from 1: chair 0 is "Player1".
    EXPECT_EQ(c.UserName, "Player" + std::to_string(chair + 1));
    EXPECT_EQ(c.Level, 1);
    EXPECT_EQ(c.Elo, 0);
    EXPECT_EQ(c.Sex, 1);
    EXPECT_EQ(c.Gold, 0);
    EXPECT_FALSE(c.IsChickenBet);
    EXPECT_FALSE(c.IsWantBanker);
  }
}

TEST_F(PoolGameTest, SingleGameTwoPlayersReplacesTheOldMatch) {
  CPoolGame::CreateSingleGame(true);
  // A weak_ptr watches the first match without owning it; a shared_ptr here would keep it alive
  // and expired() could not become true.
  std::weak_ptr<CGameLogic> old = CGlobal::GameLogic;
  CPoolGame::CreateSingleGame(false);
  EXPECT_TRUE(old.expired());
  CPoolGame& g = Current();
  EXPECT_EQ(g.GameClientList[1].RealName, "Player Two");
  EXPECT_FALSE(g.GameClientList[1].IsBot);
  EXPECT_EQ(g.GameClientList[1].UserName, "Player2");
  EXPECT_EQ(g.Turn, g.Me);
}

TEST_F(PoolGameTest, StartGameGivesEveryChairFreshStateAndTheWinnerTheBreak) {
  CPoolGame::CreateSingleGame(true);
  CPoolGame& g = Current();
  g.StartGame();
  ASSERT_EQ(g.PoolClientList.size(), 2u);
  for (int chair = 0; chair < 2; ++chair) {
    const CPoolClient& pc = g.PoolClientList[static_cast<std::size_t>(chair)];
    EXPECT_EQ(pc.GameClient, &g.GameClientList[static_cast<std::size_t>(chair)]);
    EXPECT_EQ(pc.GetTargetId(), -1);
    EXPECT_TRUE(pc.BallList.empty());
    EXPECT_EQ(pc.ShootInfo.CueId, 0);
    EXPECT_EQ(pc.ShootInfo.MaxForce, 60);
    EXPECT_EQ(pc.ShootInfo.MinForce, 40);
    EXPECT_EQ(pc.ShootInfo.ForceLevel, 0);
    // GetPoolClient is the inverse of the GameClient link: it turns a seat pointer back into its
    // index in PoolClientList.
    EXPECT_EQ(g.GetPoolClient(pc.GameClient), chair);
  }
  EXPECT_EQ(g.Turn, g.Me);  // first game: the own seat breaks

  // Play on: groups, balls and actions of the last game do not survive the next start.
  g.PoolClientList[1].SetTargetId(9);
  g.PoolClientList[1].BallList.emplace_back(12);
  g.ActionList.emplace_back();
  g.LastWinner = &g.GameClientList[1];
  // The turn is put on seat 0 on purpose, so that finding it on seat 1 after StartGame can only
  // come from LastWinner.
  g.SetTurn(g.Me);
  g.StartGame();
  EXPECT_EQ(g.Turn, &g.GameClientList[1]);
  EXPECT_EQ(g.PoolClientList[1].GetTargetId(), -1);
  EXPECT_TRUE(g.PoolClientList[1].BallList.empty());
  EXPECT_TRUE(g.ActionList.empty());
}

TEST_F(PoolGameTest, PoolClientLookup) {
  CPoolGame g;
  g.Create(9, 0, 0);
  g.AddGameClient(0);
  EXPECT_EQ(g.GetPoolClient(&g.GameClientList[0]), -1);  // before the first game
  EXPECT_EQ(g.FindPoolClient(&g.GameClientList[0]), nullptr);
  g.StartGame();
  EXPECT_EQ(g.Turn, nullptr);  // no own seat, no winner: nobody to move yet
  EXPECT_EQ(g.GetPoolClient(nullptr), -1);
  CGameClient outside;
  EXPECT_EQ(g.GetPoolClient(&outside), -1);
  // Only chair 0 was added, yet chair 1 has its entry too: StartGame builds one per seat, occupied
  // or not.
  EXPECT_EQ(g.FindPoolClient(&g.GameClientList[1]), &g.PoolClientList[1]);
}

// Create replaces the seats; the per-player state pointing at them must go with them.
TEST_F(PoolGameTest, CreateAfterAGameLeavesNoStaleSeatPointer) {
  CPoolGame g;
  g.Create(9, 0, 0);
  g.AddGameClient(0);
  g.Me = &g.GameClientList[0];
  g.StartGame();
  g.ActionList.emplace_back();
  g.Create(9, 0, 0);
  // Checked before the next StartGame, because Create itself has to drop the lists, not the
  // rebuild that follows.
  EXPECT_TRUE(g.PoolClientList.empty());
  EXPECT_TRUE(g.ActionList.empty());
  EXPECT_EQ(g.Me, nullptr);
  g.StartGame();
  // No client was added after the second Create, so each link must lead to an unoccupied seat.
  for (const CPoolClient& pc : g.PoolClientList) EXPECT_FALSE(pc.GameClient->InUse);
}

TEST(PoolClient, ResetData) {
  CPoolClient pc;
  EXPECT_EQ(pc.GetTargetId(), -1);
  pc.SetTargetId(8);
  pc.BallList.emplace_back(8);
  pc.CueInfo.Id = 5;
  pc.ResetData();
  EXPECT_EQ(pc.GetTargetId(), -1);
  EXPECT_TRUE(pc.BallList.empty());
  // The cue outlives a reset; only the target and the balls belong to a single game.
  EXPECT_EQ(pc.CueInfo.Id, 5);

  pool_records::CBallInfo b(12);
  EXPECT_EQ(b.Id, 12);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 0);
  EXPECT_TRUE(b.Alive);
  pool_records::CAction a;
  EXPECT_TRUE(a.BallList.empty());
  EXPECT_EQ(a.Type, pool_records::EActionType::Init);
}

struct CountingScreens : online::IPoolGameScreens {
  int shown = 0;
  void ShowResultButtons() override { ++shown; }
};

TEST_F(PoolGameTest, WaitingStageOffersRematchAfterFiveSeconds) {
  CPoolGame g;
  g.Create(9, 0, 0);
  {
    testsupport::LogCapture capture;
    g.SetGameStage(0, 6);  // no screen alive: nothing to call, no crash
    EXPECT_NE(capture.Text().find("Gamestage = 0"), std::string::npos);
  }
  EXPECT_EQ(g.GameStage, 0);
  EXPECT_EQ(g.TimeStage, 6);

  CountingScreens screens;
  // Declared after screens, so it is destroyed first and the link never outlives the object it
  // points to.
  core::Registration<online::IPoolGameScreens> link(&screens);
  struct Case {
    int stage, time, shown;
  };
  // The buttons need stage 0 and a time above 5: {0, 6} shows them, {0, 5} does not, and stage 4
  // with 30 does not either. The extreme integers check that the comparison does not overflow.
  const Case cases[] = {{0, 6, 1}, {0, 5, 0}, {0, 0, 0}, {0, -7, 0}, {4, 30, 0},
                        {5, 10, 0}, {0, INT_MAX, 1}, {INT_MIN, INT_MAX, 0}};
  for (const Case& c : cases) {
    // Restarted for each row, so that the expected number counts one call and not a running total.
    screens.shown = 0;
    g.SetGameStage(c.stage, c.time);
    EXPECT_EQ(screens.shown, c.shown) << c.stage << " " << c.time;
    EXPECT_EQ(g.GameStage, c.stage);
    EXPECT_EQ(g.TimeStage, c.time);
  }
}

}  // namespace
