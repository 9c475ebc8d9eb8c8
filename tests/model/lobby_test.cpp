/*
 * Checks the process-wide lobby object, its list and record types, and the building of avatar
 * addresses. The tests work on shared state, CGlobal and the single CLobby, so the fixture resets
 * both before and after each test. Answers are simulated by calling the Clear and Add methods
 * directly, and the stored records are then read back from the public lists. The last two tests
 * cover how a social id is placed in the picture address.
 */
#include <gtest/gtest.h>

#include "model/global.h"
#include "model/lobby.h"

namespace {

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGlobal::ResetToDefaults();
    // Assigns a fresh value into the existing object, so its address stays the same and only its
    // contents are lost.
    CLobby::Instance() = CLobby();
  }
  // The second reset keeps gold, lists or a changed address base from leaking into other tests of
  // the same process.
  void TearDown() override {
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
  }
};

// Comparing addresses rules out a copy, and the gold written through one reference must be
// readable through a new call.
TEST_F(LobbyTest, InstanceIsOneObjectForTheProcess) {
  CLobby& a = CLobby::Instance();
  a.Me.Gold = 1234;
  EXPECT_EQ(&a, &CLobby::Instance());
  EXPECT_EQ(CLobby::Instance().Me.Gold, 1234);
}

// These are the values after the fixture's ResetToDefaults.
TEST_F(LobbyTest, GlobalStartValues) {
  EXPECT_EQ(CGlobal::DeviceId, "0");
  EXPECT_EQ(CGlobal::DeviceName, "iPhone");
  EXPECT_EQ(CGlobal::VersionServer, "1.0");
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_BEFORE_LOGIN);
  EXPECT_EQ(CGlobal::TimeMatching, 300);
  EXPECT_EQ(CGlobal::PoolMode, EPoolMode::Online);
  // Pins the number behind the enumerator, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(CGlobal::PoolMode), 3);
  EXPECT_EQ(CGlobal::GameLogic, nullptr);
  EXPECT_FALSE(CGlobal::IsFirstLogin);
  EXPECT_FALSE(CGlobal::IsPopupFB);
  EXPECT_FALSE(CGlobal::IsTournament);
  EXPECT_TRUE(CGlobal::Password.empty());
}

TEST_F(LobbyTest, AddHistoryKeepsEveryFieldButTheGold) {
  CLobby& lobby = CLobby::Instance();
  // The arguments are matched by position; 500.0 is the gold, and the -12 after it is the Elo
  // change.
  lobby.AddHistory(1, 42, "Ann", "G-7", 1210, 9, "2024-01-02", 500.0, -12, 1, "9876", "VN", 3);
  ASSERT_EQ(lobby.HistoryList.size(), 1u);
  const CHistory& h = lobby.HistoryList[0];
  EXPECT_EQ(h.WinType, 1);
  EXPECT_EQ(h.OpponentId, 42);
  EXPECT_EQ(h.OpponentName, "Ann");
  EXPECT_EQ(h.GameId, "G-7");
  EXPECT_EQ(h.Elo, 1210);
  EXPECT_EQ(h.AppId, 9);
  EXPECT_EQ(h.Time, "2024-01-02");
  EXPECT_EQ(h.EloAdd, -12);
  EXPECT_EQ(h.FbAccount, 1);
  EXPECT_EQ(h.FbId, "9876");
  EXPECT_EQ(h.CountryCode, "VN");
  EXPECT_EQ(h.AvatarId, 3);
  lobby.ClearHistoryList();
  EXPECT_TRUE(lobby.HistoryList.empty());
}

TEST_F(LobbyTest, AddQuestStoresDoneAsReceived) {
  CLobby& lobby = CLobby::Instance();
  // The total comes before the count: 5 is the goal and 3 the progress. The final 1 is the done
  // flag, stored as Received.
  lobby.AddQuest(2, "InviteFriend", "Invite", "Invite a friend", 250, 5, 3, 1);
  ASSERT_EQ(lobby.QuestList.size(), 1u);
  const CQuestInfo& q = lobby.QuestList[0];
  EXPECT_EQ(q.Type, 2);
  EXPECT_EQ(q.Id, "InviteFriend");
  EXPECT_EQ(q.Name, "Invite");
  EXPECT_EQ(q.Desc, "Invite a friend");
  EXPECT_EQ(q.Bonus, 250);
  EXPECT_EQ(q.Total, 5);
  EXPECT_EQ(q.Count, 3);
  EXPECT_EQ(q.Received, 1);
}

// A list answer empties its list and refills it: the list holds exactly the last answer.
TEST_F(LobbyTest, ListsHoldTheLastAnswerOnly) {
  CLobby& lobby = CLobby::Instance();
  // The second round is shorter and uses other ids: round 0 adds 0, 1, 2 and round 1 adds 100,
  // 101. An entry left from round 0 would show as a wrong size or a first id of 0.
  for (int round = 0; round < 2; ++round) {
    lobby.ClearChannelList();
    lobby.ClearGameList();
    lobby.ClearQuestList();
    for (int i = 0; i < 3 - round; ++i) {
      CChannel ch;
      ch.Id = 100 * round + i;
      ch.Index = i;
      lobby.AddChannel(ch);
      CLobbyGame g;
      g.TableId = 100 * round + i;
      g.ClientList.resize(2);
      lobby.AddLobbyGame(g);
      lobby.AddQuest(0, "q", "", "", 0, 1, 0, 0);
    }
  }
  ASSERT_EQ(lobby.ChannelList.size(), 2u);
  EXPECT_EQ(lobby.ChannelList[0].Id, 100);
  EXPECT_EQ(lobby.ChannelList[1].Index, 1);
  ASSERT_EQ(lobby.LobbyGameList.size(), 2u);
  EXPECT_EQ(lobby.LobbyGameList[1].TableId, 101);
  EXPECT_EQ(lobby.QuestList.size(), 2u);
  // Clearing one game's clients must leave the other game's two in place.
  lobby.LobbyGameList[0].ClearClientList();
  EXPECT_TRUE(lobby.LobbyGameList[0].ClientList.empty());
  EXPECT_EQ(lobby.LobbyGameList[1].ClientList.size(), 2u);
}

TEST_F(LobbyTest, RecordDefaults) {
  CLobbyClient c;
  EXPECT_EQ(c.FbId, "");
  EXPECT_EQ(c.Avatar, "");
  EXPECT_EQ(c.Elo, 0);
  EXPECT_EQ(c.CueInfo.Id, 0);
  EXPECT_EQ(c.AvatarSprite, nullptr);
  CChannel ch;
  EXPECT_FALSE(ch.IsTitle);
  CMailInfo m;
  EXPECT_FALSE(m.IsRead);
}

// An empty id leaves the present avatar alone; any other id tried here replaces it. The address
// base is read from CGlobal at the time of the call, so changing it affects the next call.
TEST_F(LobbyTest, AvatarFromSocialId) {
  CLobbyClient c;
  c.Avatar = "kept";
  c.SetAvatarByFbId("");
  EXPECT_EQ(c.Avatar, "kept");

  c.SetAvatarByFbId("100004567");
  EXPECT_EQ(c.Avatar, "https://graph.facebook.com/100004567/picture?type=large");

  CGlobal::FbGraphUrl = "https://graph.example.test";
  c.SetAvatarByFbId("42");
  EXPECT_EQ(c.Avatar, "https://graph.example.test/42/picture?type=large");
}

// The id comes from the server: it must not be able to change the address's path or query.
TEST_F(LobbyTest, AvatarIdCannotEscapeItsPathSegment) {
  CLobbyClient c;
  struct Case {
    const char* id;
    const char* segment;
  };
  // Escaping works byte by byte, so a two-byte UTF-8 letter becomes two escapes, and a space
  // becomes %20 rather than a plus sign. The dot is escaped as well, while hyphen, underscore and
  // tilde pass unchanged.
  const Case cases[] = {
      {"..", "%2E%2E"},
      {"../../evil", "%2E%2E%2F%2E%2E%2Fevil"},
      {"1?type=small#x", "1%3Ftype%3Dsmall%23x"},
      {"a b", "a%20b"},
      {"\xC3\xA9", "%C3%A9"},
      {"user_1-x~", "user_1-x~"},
  };
  for (const Case& k : cases) {
    c.SetAvatarByFbId(k.id);
    EXPECT_EQ(c.Avatar, std::string("https://graph.facebook.com/") + k.segment + "/picture?type=large");
  }
  // The explicit length is needed because a plain C string would end at the zero byte, which is
  // also why this case is not in the table.
  c.SetAvatarByFbId(std::string("a\0b", 3));
  EXPECT_EQ(c.Avatar, "https://graph.facebook.com/a%00b/picture?type=large");
}

}  // namespace
