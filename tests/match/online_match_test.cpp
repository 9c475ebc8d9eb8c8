// The online match on the real "Game" scene: the messages of a running game applied to the table,
// panels and popups, and what the client sends (strike, aim, end-of-shot report).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game_rig.h"
#include "match/matching_controller.h"
#include "model/lobby.h"
#include "wire/match_codec.h"
#include "net/packet_handler.h"
#include "net/protocol.h"
#include "controls/cue_config.h"
#include "rules/shot_table.h"
#include "popups/coin_holder.h"
#include "popups/match_popups.h"

namespace {

using namespace CPoolGameIds;
using gamerig::GameTest;

constexpr int kMe = 5;
constexpr int kOpponent = 6;

class OnlineMatchTest : public GameTest {
 protected:
  void SetUp() override {
    CLobby::Instance() = CLobby();
    CLobby::Instance().Me.ClientId = kMe;
    CPacketHandler::Instance().SetSendSink([this](const CPacket& p) { sent.push_back(p); });
    StartIn(EPoolMode::Online);
    CPoolGame& g = *CPoolGame::Current();
    g.GameClientList[0].ClientId = kMe;
    g.GameClientList[1].ClientId = kOpponent;
    g.GameClientList[1].RealName = "Opponent";
  }
  void TearDown() override {
    CPacketHandler::Instance().SetSendSink(nullptr);
    CLobby::Instance() = CLobby();
    GameTest::TearDown();
  }
  // As the framer hands a packet over: payload copied into a fresh, zero-filled buffer.
  void Receive(const CPacket& out) {
    CPacket in;
    in.SetReceived(out.Length, out.Id,
                   std::span<const std::uint8_t>(out.PacketBuffer.data(), static_cast<std::size_t>(out.BufferLength)));
    CPoolGame::Current()->OnReceive(in);
  }
  // The referee's table racked by the given seed: the rack the server would send.
  static std::unique_ptr<rules::CShotTable> ServerTable(std::uint64_t seed) {
    auto t = std::make_unique<rules::CShotTable>(ShippedLayout());
    t->Rack(seed);
    t->BeginTurn(true, false, static_cast<int>(controls::kInitialSpinLevel));
    return t;
  }
  static std::vector<matchwire::CBallRecord> Records(const CPool& pool) {
    std::vector<matchwire::CBallRecord> out;
    for (const CBall& b : pool.BallList) out.push_back({b.Id, b.Position.x, b.Position.y, b.IsAlive() ? 1 : 0});
    return out;
  }
  // Game start, the rack and the first turn, as the server sends them.
  void StartOnlineGame(const CPool& rack, int mover) {
    Receive(matchwire::WriteGameStart({{kMe, 600}, {kOpponent, 600}}));
    Receive(matchwire::WriteInitBalls(Records(rack)));
    matchwire::CTurn t;
    t.ClientId = mover;
    t.TurnTime = 30;
    t.Break = 1;
    t.GameTime = 600;
    Receive(matchwire::WriteTurn(t));
  }
  std::vector<CPacket> SentWithId(int id) const {
    std::vector<CPacket> out;
    for (const CPacket& p : sent)
      if (p.Id == id) out.push_back(p);
    return out;
  }
  static const TableLayout& ShippedLayout() {
    static const TableLayout layout = [] {
      const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
      EXPECT_TRUE(r.Ok) << r.Error;
      return r.Layout;
    }();
    return layout;
  }
  // Runs frames until the table rests (the report goes out then).
  void RunShot() {
    for (int i = 0; i < 60 * 60 && Pool().GetPoolState() == EPoolState::Moving; ++i) Frame();
    ASSERT_NE(Pool().GetPoolState(), EPoolState::Moving);
  }

  std::vector<CPacket> sent;
};

// The bit-identity the referee relies on: a strike played through this client's controls, and the
// same strike replayed from its message on a bare table, end in exactly the same table.
TEST_F(OnlineMatchTest, OwnStrikeGoesOutAtOnceAndItsReportMatchesAReplayOfTheMessage) {
  const auto rack = ServerTable(21);
  StartOnlineGame(rack->Pool(), kMe);
  ASSERT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  ASSERT_EQ(CPoolGame::Current()->Turn, CPoolGame::Current()->Me);

  PullAndRelease(1.0);
  ASSERT_EQ(Pool().GetPoolState(), EPoolState::Moving);
  const auto strikes = SentWithId(MT_BIA_PUSH);
  ASSERT_EQ(strikes.size(), 1u) << "the strike leaves on the stroke, not at the end of the shot";
  CPacket strikePacket = strikes[0];
  strikePacket.Pos = 0;
  matchwire::CStrike s = matchwire::ReadStrikeRequest(strikePacket);
  EXPECT_TRUE(SentWithId(MT_BIA_PUSH_END).empty());

  // The server's echo names the shooter: the own table is not struck a second time.
  s.ClientId = kMe;
  const CVector3 before = Ball(0).Velocity;
  Receive(matchwire::WriteStrikeRelay(s));
  EXPECT_EQ(Ball(0).Velocity.x, before.x);
  RunShot();

  const auto reports = SentWithId(MT_BIA_PUSH_END);
  ASSERT_EQ(reports.size(), 1u);
  CPacket reportPacket = reports[0];
  const matchwire::CShotReport report = matchwire::ReadShotReport(reportPacket);

  rack->Strike(s.ForceX, s.ForceY, s.SpinX, s.SpinY);
  ASSERT_TRUE(rack->RunUntilRest());
  EXPECT_EQ(report, GameController::BuildShootEnd(rack->Pool()));
}

// The referee mirrors the cue's spin settings; a retuned cue must retune both.
TEST(RefereeCue, SpinAndForceMatchTheCuesSettings) {
  EXPECT_EQ(rules::CUE_MIN_SPIN, controls::kMinSpin);
  EXPECT_EQ(rules::CUE_MAX_SPIN, controls::kMaxSpin);
  EXPECT_EQ(rules::CUE_MIN_FORCE, controls::kMinForce);
  EXPECT_EQ(rules::CUE_MAX_FORCE, controls::kMaxForce);
}

TEST_F(OnlineMatchTest, TheOpponentsRelayedStrikePlaysTheSameShotHere) {
  const auto rack = ServerTable(5);
  StartOnlineGame(rack->Pool(), kOpponent);
  matchwire::CStrike s{kOpponent, 41.5, -3.25, 0.6, -0.9};
  Receive(matchwire::WriteStrikeRelay(s));
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::Moving);
  RunShot();
  const auto reports = SentWithId(MT_BIA_PUSH_END);
  ASSERT_EQ(reports.size(), 1u);
  CPacket reportPacket = reports[0];
  rack->Strike(s.ForceX, s.ForceY, s.SpinX, s.SpinY);
  ASSERT_TRUE(rack->RunUntilRest());
  EXPECT_EQ(matchwire::ReadShotReport(reportPacket), GameController::BuildShootEnd(rack->Pool()));
  // Only the player on turn streams its aim; the watcher sent nothing but the report.
  EXPECT_TRUE(SentWithId(MT_BIA_PUSH).empty());
}

TEST_F(OnlineMatchTest, TheServersTableIsAdoptedBallsComeBackAndLeave) {
  const auto rack = ServerTable(3);
  StartOnlineGame(rack->Pool(), kMe);
  Pool().KillBall(4);
  matchwire::CTableState t;
  t.Balls = {{4, 1.5, -2.0, 1}, {9, -100.0, -100.0, 0}, {3, 2.0, 1.0, 1}, {99, 0, 0, 1}};
  t.RestoreBall0 = 0;
  Receive(matchwire::WriteTableState(t));
  EXPECT_TRUE(Ball(4).IsAlive());
  EXPECT_EQ(Ball(4).Position.x, 1.5);
  EXPECT_FALSE(Ball(9).IsAlive());
  EXPECT_EQ(Ball(3).Position.y, 1.0);
}

TEST_F(OnlineMatchTest, GroupsFoulsAndTheEightBallFromTheServer) {
  const auto rack = ServerTable(3);
  StartOnlineGame(rack->Pool(), kMe);
  CPoolGame& g = *CPoolGame::Current();
  Receive(matchwire::WriteInitPlayerBalls({kMe, 9, {9, 10, 11, 12, 13, 14, 15}}));
  Receive(matchwire::WriteInitPlayerBalls({kOpponent, 1, {1, 2, 3, 4, 5, 6, 7}}));
  Receive(matchwire::WriteInitPlayerBalls({77, 1, {1}}));  // not seated: skipped
  ASSERT_EQ(g.FindPoolClient(g.Me)->TargetId, 9);
  Receive(matchwire::WriteRemovePlayerBalls({kOpponent, 1, {3, 5}}));
  const CPoolClient& other = *g.FindPoolClient(&g.GameClientList[1]);
  EXPECT_EQ(other.TargetId, 8);
  std::vector<int> ids;
  for (const auto& b : other.BallList) ids.push_back(b.Id);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 4, 6, 7, 8}));

  Pool().IsShootFoul = false;
  Receive(matchwire::WriteShootFoul({1, "The cue ball falls down"}));
  EXPECT_TRUE(Pool().IsShootFoul);
  // The 8-ball dropped on the break: the server puts it back.
  Pool().BallsFall.push_back(8);
  Pool().KillBall(8);
  Receive(CPacket(MT_BIA_SET_BALL_8));
  EXPECT_TRUE(Ball(8).IsAlive());
}

TEST_F(OnlineMatchTest, ATurnForAnUnseatedIdChangesNothingAndTheResultSettlesGoldAndElo) {
  const auto rack = ServerTable(3);
  StartOnlineGame(rack->Pool(), kMe);
  CPoolGame& g = *CPoolGame::Current();
  matchwire::CTurn t;
  t.ClientId = 42;
  Receive(matchwire::WriteTurn(t));
  EXPECT_EQ(g.Turn, g.Me);

  matchwire::CGameResult r;
  r.Players = {{kMe, 1, 1190.0, 190.0, 1016, 16, 1}, {kOpponent, 2, 900.0, -100.0, 984, -16, 0}};
  r.Exit = 1;
  Receive(matchwire::WriteGameResult(r));
  EXPECT_EQ(CLobby::Instance().Me.Gold, 1190.0);
  EXPECT_EQ(CLobby::Instance().Me.Elo, 1016);
  EXPECT_EQ(g.GameClientList[1].EloAdd, -16);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::None);
  ASSERT_NE(game->PopupResult, nullptr);
  EXPECT_TRUE(game->PopupResult->GetObject().ActiveSelf());
  EXPECT_TRUE(game->PopupResult->IsWin);
}

// A player coming back into a running game gets the whole state in one message.
TEST_F(OnlineMatchTest, GameDataRestoresTableGroupsClocksAndTurn) {
  matchwire::CGameData d;
  const auto rack = ServerTable(8);
  d.Balls = Records(rack->Pool());
  d.Balls[2].Alive = 0;
  d.Killed = {2, 12};
  d.Players = {{kMe, 1, 420, {1, 3, 4, 5, 6, 7}}, {kOpponent, 9, 380, {9, 10, 11, 13, 14, 15}}};
  d.TurnClientId = kOpponent;
  d.TurnTime = 25;
  Receive(matchwire::WriteGameData(d));
  CPoolGame& g = *CPoolGame::Current();
  EXPECT_EQ(g.Turn, &g.GameClientList[1]);
  EXPECT_EQ(g.GameClientList[1].GameTime, 380);
  EXPECT_FALSE(Ball(2).IsAlive());
  EXPECT_FALSE(Ball(12).IsAlive());
  EXPECT_EQ(Ball(5).Position.x, rack->Pool().BallList[5].Position.x);
  EXPECT_EQ(g.FindPoolClient(g.Me)->BallList.size(), 6u);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  EXPECT_FALSE(Pool().IsFirstShoot);
}

TEST_F(OnlineMatchTest, TheOverlayFindsTheSeatedOpponentAndSaysReadyOnceAfterThreeSeconds) {
  host::Object* overlay = Find("Canvas/Popups/PopupMatching");
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->ActiveSelf());
  ASSERT_NE(game->Matching, nullptr);
  EXPECT_EQ(game->Matching->State, 2) << "both chairs were taken when the screen opened";
  EXPECT_EQ(game->Matching->CurrentTime, 0.0);
  engine.Advance(2.5f, gamerig::kFrame);
  EXPECT_TRUE(SentWithId(CCommon::MT_READY).empty());
  host::Object* bottom = Find("Canvas/Popups/PopupMatching/PanelBottom");
  ASSERT_NE(bottom, nullptr);
  EXPECT_FALSE(bottom->ActiveSelf()) << "the back button's panel closed when the opponent was found";
  EXPECT_EQ(Find("Canvas/Popups/PopupMatching/OpponentInfo")->Scale.x, 1.0f) << "the cards' panels opened fully";
  engine.Advance(0.6f, gamerig::kFrame);
  EXPECT_EQ(SentWithId(CCommon::MT_READY).size(), 1u);
  engine.Advance(5.0f, gamerig::kFrame);
  EXPECT_EQ(SentWithId(CCommon::MT_READY).size(), 1u);
  // The game start hides it.
  const auto rack = ServerTable(1);
  StartOnlineGame(rack->Pool(), kMe);
  EXPECT_FALSE(overlay->ActiveSelf());
}

TEST_F(OnlineMatchTest, BackWhileSearchingLeavesTheQueue) {
  CPoolGame::Current()->RemoveGameClient(kOpponent);
  game->Matching->Show();
  Frame();
  EXPECT_EQ(game->Matching->State, 0);
  host::Object* bottom = Find("Canvas/Popups/PopupMatching/PanelBottom");
  ASSERT_NE(bottom, nullptr);
  EXPECT_TRUE(bottom->ActiveSelf()) << "a second showing opens the back button's panel again";
  engine.Advance(2.0f, gamerig::kFrame);
  EXPECT_GT(game->Matching->CurrentTime, 1.5);
  game->Matching->OnButtonBack();
  EXPECT_EQ(SentWithId(CCommon::MT_QUIT_GAME).size(), 1u);
  engine.Advance(0.5f, gamerig::kFrame);
  EXPECT_FALSE(bottom->ActiveSelf());
}

// The result popup marks rank-tier changes on each side, and the board's coins fly to the winner
// and leave exactly the gold won on the winner's stack.
TEST_F(OnlineMatchTest, TheResultMarksTierChangesAndPaysTheWinnerInCoins) {
  const auto rack = ServerTable(3);
  StartOnlineGame(rack->Pool(), kMe);
  matchwire::CGameResult r;
  // 995 + 10 crosses the tier at 1000 upwards; 1005 - 10 crosses it downwards.
  r.Players = {{kMe, 1, 1190.0, 190.0, 1005, 10, 1}, {kOpponent, 2, 900.0, -100.0, 995, -10, 0}};
  Receive(matchwire::WriteGameResult(r));
  auto active = [this](const char* path) {
    host::Object* o = Find((std::string("Canvas/Popups/PopupResult/") + path).c_str());
    return o && o->ActiveSelf();
  };
  EXPECT_TRUE(active("LevelUp1"));
  EXPECT_FALSE(active("LevelDown1"));
  EXPECT_FALSE(active("LevelUp2"));
  EXPECT_TRUE(active("LevelDown2"));
  EXPECT_TRUE(active("AnimPlayer1"));
  EXPECT_FALSE(active("AnimPlayer2"));
  engine.Advance(3.0f, gamerig::kFrame);
  host::Object* own = Find("Canvas/Popups/PopupResult/AnimPlayer1");
  ASSERT_NE(own, nullptr);
  auto* stack = own->GetComponent<popups::CoinHolder>();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->GoldBet, 190) << "exactly the gold won, not twelve rounded coins";
  EXPECT_EQ(own->Find("CoinValue")->GetLabel()->Text, "190");
  EXPECT_EQ(Find("Canvas/Popups/PopupResult/BoardPlaceBet/CoinsBoard/EffectCoin"), nullptr);
}

}  // namespace
