// Profiles, following, search, ranking, lobby lists and invitations between two connected players.
#include <thread>

#include "server_fixture.h"

namespace servertest {
namespace {

class SocialTest : public ServerFixture {
  void Adjust(srv::ServerOptions& o) override { o.Config.MaxFriends = 2; }

 protected:
  static CPacket Ints(int Id, std::initializer_list<int> V) {
    CPacket p(Id);
    for (int v : V) p.WriteInt(v);
    return p;
  }
  std::vector<int> FriendIds(WireClient& C) {
    EXPECT_TRUE(C.Send(CPacket(MT_FRIEND_LIST)));
    auto l = C.NextWithId(MT_FRIEND_LIST);
    std::vector<int> ids;
    if (!l) return ids;
    const int n = l->ReadInt();
    for (int i = 0; i < n; ++i) {
      l->ReadInt();
      ids.push_back(l->ReadInt());
      l->Pos += 30 + 30 + 256 + 4 + 8 + 4 + 4 + 4 + 4 + 50 + 4;
    }
    return ids;
  }
};

TEST_F(SocialTest, FollowingIsCappedAndUnfollowRemoves) {
  std::vector<std::unique_ptr<WireClient>> others;
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) {
    auto c = std::make_unique<WireClient>(Port());
    const Credentials who = Register(*c);
    auto r = Login(*c, who);
    ASSERT_TRUE(r);
    ids.push_back(r->ReadIntAt(8));
    others.push_back(std::move(c));
  }
  auto me = SignedInClient();
  auto follow = [&](int id) {
    EXPECT_TRUE(me->Send(Ints(MT_ADD_FRIEND, {id, 1})));
    auto a = me->NextWithId(MT_ADD_FRIEND);
    return a ? a->ReadIntAt(4 + 30 + 256) : -1;
  };
  EXPECT_EQ(follow(ids[0]), 0);
  EXPECT_EQ(follow(ids[1]), 0);
  EXPECT_EQ(follow(ids[2]), 2);     // the list holds two
  EXPECT_EQ(follow(999999), 1);     // nobody
  EXPECT_EQ(FriendIds(*me), (std::vector<int>{ids[0], ids[1]}));
  ASSERT_TRUE(me->Send(Ints(MT_REMOVE_FRIEND, {ids[0]})));
  auto after = me->NextWithId(MT_FRIEND_LIST);  // the answer is the new list
  ASSERT_TRUE(after);
  EXPECT_EQ(after->ReadInt(), 1);
  // Presence: a followed player who is connected reads as online (1), others as -1.
  EXPECT_EQ(after->ReadInt(), 1);
  others[1].reset();
  std::this_thread::sleep_for(Millis(100));
  ASSERT_TRUE(me->Send(CPacket(MT_FRIEND_LIST)));
  auto offline = me->NextWithId(MT_FRIEND_LIST);
  ASSERT_TRUE(offline);
  offline->ReadInt();
  EXPECT_EQ(offline->ReadInt(), -1);
}

TEST_F(SocialTest, SearchTakesTheTextLiterally) {
  auto a = SignedInClient();
  CPacket rename(MT_RENAME);
  rename.WriteStringUTF("100% Shark", MAX_USERNAME_LENGTH);
  ASSERT_TRUE(a->Send(rename));
  ASSERT_TRUE(a->NextWithId(MT_RENAME));
  auto b = SignedInClient();
  auto find = [&](const std::string& text) {
    CPacket p(MT_FIND_USERS);
    p.WriteStringUTF(text, MAX_PASSWORD_LENGTH);
    EXPECT_TRUE(b->Send(p));
    auto r = b->NextWithId(MT_FIND_USERS);
    return r ? r->ReadInt() : -1;
  };
  EXPECT_EQ(find("0% sh"), 1);
  EXPECT_EQ(find("%"), 1);
  EXPECT_EQ(find("_"), 0);  // not a wildcard
  EXPECT_EQ(find("   "), 0);
}

TEST_F(SocialTest, ProfilesRankingAndInvitation) {
  Credentials whoA;
  auto a = SignedInClient(&whoA);
  auto b = std::make_unique<WireClient>(Port());
  const Credentials whoB = Register(*b);
  auto loginB = Login(*b, whoB);
  ASSERT_TRUE(loginB);
  const int idB = loginB->ReadIntAt(8);
  ASSERT_TRUE(b->NextWithId(MT_NOTIFY_QUEST));

  ASSERT_TRUE(a->Send(Ints(MT_USER_INFO, {idB})));
  auto info = a->NextWithId(MT_USER_INFO);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ReadInt(), idB);
  EXPECT_EQ(info->ReadString(MAX_USERNAME_LENGTH), whoB.Name);
  ASSERT_TRUE(a->Send(Ints(MT_USER_INFO, {424242})));
  EXPECT_FALSE(a->NextWithId(MT_USER_INFO, Millis(300)));

  ASSERT_TRUE(a->Send(Ints(MT_TOP_USERS, {POOL_GAME_KIND, 1, 0})));
  auto top = a->NextWithId(MT_TOP_USERS);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->ReadInt(), POOL_GAME_KIND);
  EXPECT_EQ(top->ReadInt(), 1);
  EXPECT_EQ(top->ReadInt(), 0);
  EXPECT_EQ(top->ReadInt(), 2);

  ASSERT_TRUE(a->Send(Ints(MT_INVITE2, {idB, POOL_GAME_KIND})));
  auto invite = b->NextWithId(MT_INVITE2);
  ASSERT_TRUE(invite);
  invite->Pos = 4 + 4 + 8;
  invite->ReadInt();
  EXPECT_EQ(invite->ReadString(MAX_USERNAME_LENGTH), whoA.Name);

  ASSERT_TRUE(a->Send(Ints(MT_LOBBY_INFO, {POOL_GAME_KIND, -1})));
  auto lobby = a->NextWithId(MT_LOBBY_INFO);
  ASSERT_TRUE(lobby);
  EXPECT_EQ(lobby->ReadIntAt(8), 0);  // no tables without the match code
  ASSERT_TRUE(a->Send(Ints(MT_SUB_CHANNEL_INFO, {POOL_GAME_KIND})));
  auto channels = a->NextWithId(MT_SUB_CHANNEL_INFO);
  ASSERT_TRUE(channels);
  EXPECT_EQ(channels->ReadIntAt(4), 4);

  ASSERT_TRUE(a->Send(Ints(MT_GAME_HISTORY_LIST, {POOL_GAME_KIND, idB})));
  auto history = a->NextWithId(MT_GAME_HISTORY_LIST);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->ReadInt(), 0);
}

}  // namespace
}  // namespace servertest
