// Seat, stage, chat and cue messages against the real 8-ball match logic.
#include <gtest/gtest.h>

#include "handler_fixture.h"
#include "online/net_link.h"
#include "online/pool_game.h"

namespace handlertest {
namespace {

// Feeds incoming messages to the packet handler and checks what they do to the match object behind
// CGlobal::GameLogic. Message 56 creates that object, 57 seats a client in it, 58 frees a seat or
// ends the match, and 2, 305, 307 and 65 carry chat, emotes, cues and the stage. A join result has
// to come first, because seat and chat messages are ignored without a match. The fakes write the
// calls they get to one shared list, so the order of calls can be checked too.
constexpr int kOwnId = 500;

// The kind decides the outcome: 9 creates a match, while 7 leaves none. The checked values differ,
// so a field read from the wrong place shows up: 1234 is GameId, 1000 GoldBet and 45 TimeMatching.
Msg JoinResult(int kind) { return Msg(56).I(kind).I(0).I(1234).I(2).I(0).D(1000).I(45); }

// The parameters take viewer before owner, but the message carries owner first. The account id is
// ten times the client id, so client 77 must come out with account 770, and the prefixes user_ and
// fb_ tell the texts made from one name apart.
Msg ClientJoin(int clientId, int chair, int viewer = 0, int owner = 0, const std::string& name = "P") {
  Msg m(57);
  m.I(clientId).I(clientId * 10).I(chair).I(owner).I(viewer).I(1).I(321).D(2500).S("user_" + name, 30).I(3);
  m.S(name, 30).S("http://a", 256).I(1).I(8).I(2).I(900).I(800).S("PL", 10).I(1).S("Pro", 30).I(1234).I(0).S("fb_" + name, 30);
  return m;
}

class MatchTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    online::InstallNetLink();
    // Set before any message arrives, since the seat with this id counts as the own one: its leave
    // ends the match, while another client's leave only frees a chair.
    CLobby::Instance().Me.ClientId = kOwnId;
  }
  void TearDown() override {
    online::RemoveNetLink();
    HandlerTest::TearDown();
  }
  // The pointer is borrowed from CGlobal::GameLogic and is null outside a match. Fetch it again
  // after a join result or an own leave, as both drop the old object.
  static CGameLogic* Logic() { return CGlobal::GameLogic.get(); }
};

TEST_F(MatchTest, JoinResultCreatesThePoolLogicAndLoadsTheGame) {
  FakeSceneLoader loader(C);
  Receive(JoinResult(9));
  ASSERT_NE(CPoolGame::Current(), nullptr);
  EXPECT_EQ(Logic()->GameId, 1234);
  EXPECT_EQ(Logic()->GameMode, 2);
  EXPECT_EQ(Logic()->GoldBet, 1000);
  EXPECT_EQ(Logic()->MaxClient, 2);
  EXPECT_EQ(CGlobal::PoolMode, EPoolMode::Online);
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_IN_GAME);
  EXPECT_EQ(CGlobal::TimeMatching, 45);
  EXPECT_EQ(C.List, (std::vector<std::string>{"scene.LoadScene(Game)"}));

  // A second join result replaces the logic; one for another game kind leaves none and no scene.
  CGameLogic* first = Logic();
  Receive(JoinResult(9));
  EXPECT_NE(Logic(), first);
  Receive(JoinResult(7));
  EXPECT_EQ(Logic(), nullptr);
  EXPECT_EQ(C.List.size(), 2u);
}

TEST_F(MatchTest, SeatsFollowJoinAndLeave) {
  FakeSceneLoader loader(C);
  FakePlatform platform(C);
  Receive(ClientJoin(77, 0, 0, 0, "Opp"));  // no match yet: ignored
  Receive(JoinResult(9));
  Receive(ClientJoin(77, 0, 0, 1, "Opp"));
  Receive(ClientJoin(kOwnId, 1, 0, 0, "Me"));
  CGameLogic* g = Logic();
  ASSERT_NE(g->Me, nullptr);
  EXPECT_EQ(g->Me->Chair, 1);
  EXPECT_EQ(g->GetNumPlayer(), 2);
  EXPECT_EQ(g->GameClientCount, 2);
  const CGameClient* opp = g->GetGameClientById(77);
  ASSERT_NE(opp, nullptr);
  EXPECT_EQ(g->Owner, opp);
  EXPECT_EQ(opp->AccountId, 770);
  EXPECT_TRUE(opp->IsBanker);
  EXPECT_EQ(opp->Gold, 2500);
  EXPECT_EQ(opp->UserName, "user_Opp");
  EXPECT_EQ(opp->RealName, "Opp");
  EXPECT_EQ(opp->Avatar, "http://a");
  EXPECT_EQ(opp->Level, 8);
  EXPECT_EQ(opp->ExpPrev, 800);
  EXPECT_EQ(opp->CountryCode, "PL");
  EXPECT_EQ(opp->Title, "Pro");
  EXPECT_EQ(opp->Elo, 1234);
  EXPECT_EQ(opp->FbId, "fb_Opp");
  // Own panel is position 0, the opponent's 1, whatever the chairs.
  EXPECT_EQ(g->GetSeatByChair(g->Me->Chair), 0);
  // The own chair is 1 and the opponent's is 0, so the panel positions here are the reverse of the
  // chairs.
  EXPECT_EQ(g->GetSeatByChair(opp->Chair), 1);

  // The same join twice refreshes the seat; a chair outside the table takes none.
  Receive(ClientJoin(77, 0, 0, 1, "Opp2"));
  EXPECT_EQ(g->GameClientCount, 2);
  EXPECT_EQ(g->GetGameClientById(77)->RealName, "Opp2");
  Receive(ClientJoin(88, 5));
  EXPECT_EQ(g->GetGameClientById(88), nullptr);

  // Leaving: an unknown id is ignored, the opponent's seat is freed, the own seat ends the match.
  Receive(Msg(58).I(999));
  EXPECT_EQ(g->GameClientCount, 2);
  Receive(Msg(58).I(77));
  EXPECT_EQ(g->GetGameClientById(77), nullptr);
  // Owner pointed at the opponent's seat, so it has to be cleared together with that seat.
  EXPECT_EQ(g->Owner, nullptr);
  EXPECT_EQ(Logic(), g);
  Receive(Msg(58).I(kOwnId));
  EXPECT_EQ(Logic(), nullptr);
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_LOBBY);
  EXPECT_EQ(host::Settings().GetInt("IsShowRating"), 1);
  Receive(Msg(58).I(kOwnId));  // stale: no match any more

  // The next match's end asks for an interstitial instead of a rating.
  Receive(JoinResult(9));
  Receive(ClientJoin(kOwnId, 0));
  Receive(Msg(58).I(kOwnId));
  // The stale leave added nothing: each of the two matches gives one Game load, one Home load and
  // one prompt, in that order.
  EXPECT_EQ(C.List, (std::vector<std::string>{"scene.LoadScene(Game)", "scene.LoadScene(Home)", "platform.ShowRate",
                                               "scene.LoadScene(Game)", "scene.LoadScene(Home)", "platform.ShowInterAds(0)"}));
}

TEST_F(MatchTest, ASeatedPlayerJoiningAnotherChairMoves) {
  Receive(JoinResult(9));
  Receive(ClientJoin(kOwnId, 0));
  Receive(ClientJoin(kOwnId, 1));
  CGameLogic* g = Logic();
  EXPECT_EQ(g->GameClientCount, 1);
  ASSERT_NE(g->Me, nullptr);
  EXPECT_EQ(g->Me->Chair, 1);
  // The old chair must be released with the move; otherwise one client would hold two seats and
  // GameClientCount would be 2.
  EXPECT_FALSE(g->GameClientList[0].InUse);
}

TEST_F(MatchTest, SpectatorTakesNoChairAndLeavesQuietly) {
  FakeSceneLoader loader(C);
  Receive(JoinResult(9));
  C.List.clear();
  Receive(ClientJoin(1, 0));
  Receive(ClientJoin(2, 1));
  // Chair 0 is already taken by client 1. With the viewer flag set the chair is ignored, so that
  // player keeps the seat and the count stays at 2.
  Receive(ClientJoin(kOwnId, 0, 1));
  CGameLogic* g = Logic();
  EXPECT_TRUE(g->IsViewer);
  EXPECT_EQ(g->GetNumPlayer(), 2);
  EXPECT_EQ(g->GetGameClientById(kOwnId), nullptr);
  Receive(Msg(58).I(kOwnId));
  EXPECT_EQ(Logic(), nullptr);
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_LOBBY);
  EXPECT_TRUE(C.List.empty());  // no scene change, no rating
}

TEST_F(MatchTest, ChatEmotesStageAndCues) {
  FakePanels panels(C);
  FakeResult result(C);
  FakeCueControl cue(C);
  Receive(Msg(2).I(77).Raw({'h', 'i', 0}));  // outside a match
  Receive(Msg(307).I(kOwnId).I(4).S("Oak", 50).I(1).I(2).I(3).I(4));
  EXPECT_TRUE(C.List.empty());

  Receive(JoinResult(9));
  Receive(ClientJoin(kOwnId, 1));
  Receive(ClientJoin(77, 0));
  Receive(Msg(2).I(77).Raw({'h', 'i', 0, 'x'}));
  Receive(Msg(2).I(kOwnId).Raw({0xC3, 0xA9}));  // the text fills the payload, no terminator
  Receive(Msg(2).I(12345).Raw({'?', 0}));        // not seated: nothing
  Receive(Msg(305).I(77).I(6));
  Receive(Msg(305).I(3).I(6));

  auto* game = CPoolGame::Current();
  ASSERT_NE(game, nullptr);
  Receive(Msg(307).I(kOwnId).I(4).S("Oak", 50).I(1).I(2).I(3).I(4));  // before the game starts: no player state
  // StartGame creates the per-player state that FindPoolClient looks up, so a cue message can be
  // stored only from here on.
  game->StartGame();
  Receive(Msg(307).I(kOwnId).I(4).S("Oak", 50).I(1).I(2).I(3).I(4));
  Receive(Msg(307).I(77).I(8).S("Ash", 50).I(5).I(6).I(7).I(8));
  EXPECT_EQ(game->FindPoolClient(game->Me)->CueInfo.Name, "Oak");
  EXPECT_EQ(game->FindPoolClient(game->Me)->CueInfo.LevelTime, 4);
  EXPECT_EQ(game->FindPoolClient(game->GetGameClientById(77))->CueInfo.LevelForce, 5);
  // The Oak cue arrived three times but is listed once, for the message after StartGame. Chat uses
  // panel positions, 1 for client 77 and 0 for the own client.
  EXPECT_EQ(C.List, (std::vector<std::string>{"panels.ShowChat(1,hi)", "result.ShowChat(1,hi)",
                                               "panels.ShowChat(0,\xC3\xA9)", "result.ShowChat(0,\xC3\xA9)",
                                               "panels.ShowEmo(1,6)", "cue.UpdateCue(500,Oak)",
                                               "cue.UpdateCue(77,Ash)"}));
  EXPECT_TRUE(LogHas("select cue"));

  Receive(Msg(65).I(0).I(9));
  EXPECT_EQ(game->GameStage, 0);
  EXPECT_EQ(game->TimeStage, 9);
  EXPECT_EQ(Popups.HideAlls, 1);
}

TEST_F(MatchTest, UnhandledIdsReachTheMatchLogicOnlyInAMatch) {
  CPacket p = Msg(700).I(1).Packet();
  EXPECT_EQ(H().Dispatch(p), CPacketHandler::EDispatch::Dropped);
  Receive(JoinResult(9));
  CPacket q = Msg(700).I(1).Packet();
  EXPECT_EQ(H().Dispatch(q), CPacketHandler::EDispatch::ToMatchLogic);
  // Id 55 is ignored even while a match runs, so unlike 700 it is not passed on to the logic.
  CPacket r = Msg(55).Packet();
  EXPECT_EQ(H().Dispatch(r), CPacketHandler::EDispatch::Ignored);
}

}  // namespace
}  // namespace handlertest
