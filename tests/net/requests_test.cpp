// Every request builder, byte for byte, through the dispatcher's send sink.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/common_bytes.h"
#include "host/credentials.h"
#include "host/settings.h"
#include "model/lobby.h"
#include "net/account_store.h"
#include "support/fake_links.h"
#include "net/packet_handler.h"
#include "net/pool_requests.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compares what the request builders produce with expected bytes put together by the small helpers
// I, D, S and Cat. Builders on the dispatcher hand their packet to the send sink that SetUp
// installs, which copies id, length and payload into Out for the test to read. The pool match
// functions return their packet instead, so they are checked directly, without sink or fixture.
// The sink lives in a singleton, so each fixture test has to install it before the first request
// and take it out at the end.
struct Sent {
  int Id;
  int Length;
  Bytes Payload;
};

// Takes the byte order from CCommon::IntToBytes, so these tests pin the fields and their order,
// while the little-endian form is pinned by the tests of that function.
Bytes I(std::int32_t v) {
  const auto b = CCommon::IntToBytes(v);
  return Bytes(b.begin(), b.end());
}
Bytes D(double v) {
  const auto b = CCommon::DoubleToBytes(v);
  return Bytes(b.begin(), b.end());
}
// Models a fixed-width field: zero-filled when s is shorter, cut when it is longer, with no zero
// at the end once the width is full. S("u1", 30) is two characters and 28 zeros. The width counts
// bytes, so the four bytes of "Zo\xC3\xAB" leave 26 zeros.
Bytes S(const std::string& s, std::size_t width) {
  Bytes b(width, 0);
  std::copy_n(s.begin(), std::min(s.size(), width), b.begin());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fresh stores for each test, because a stored account makes RequestAutoRegister send 100
    // instead of 38.
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::InstallCredentials(host::MakeMemoryCredentialStore());
    H().SetSendSink([this](const CPacket& p) {
      // A failed ASSERT here leaves only the lambda, so the packet is then missing from Out and a
      // size check in the test fails as well.
      ASSERT_TRUE(p.IsSendable());
      Out.push_back({p.Id, p.Length, Bytes(p.PacketBuffer.begin(), p.PacketBuffer.begin() + p.BufferLength)});
    });
  }
  void TearDown() override {
    // The dispatcher outlives the fixture and the sink holds this fixture's address, so it must be
    // removed here.
    H().SetSendSink(nullptr);
    CLobby::Instance().Me = CLobbyClient();
  }
  static CPacketHandler& H() { return CPacketHandler::Instance(); }
  std::vector<Sent> Out;
};

TEST_F(RequestsTest, EveryBuilderWritesItsFieldsInOrder) {
  struct Case {
    const char* Name;
    std::function<void()> Call;
    int Id;
    Bytes Payload;
  };
  auto& h = H();
  // 10 + 4 + 10 + 50 + 50 = 124 bytes, shared by both login requests and the automatic
  // registration.
  const Bytes ident = Cat({S("iOS", 10), I(1), S("1.0", 10), S("0", 50), S("iPhone", 50)});
  // Argument order and field order can differ: RequestLobbyInfo(-1, 9) writes 9 and then -1. Some
  // arguments leave no trace, such as the first two of RequestLoginFB, and a call without
  // arguments can still write a value, as RequestGameHistory() does with 25.
  const std::vector<Case> cases = {
      {"Login", [&] { h.RequestLogin("bob", "pw"); }, 100, Cat({S("bob", 30), S("pw", 50), ident})},
      {"AutoRegister", [&] { h.RequestAutoRegister(); }, 38, ident},
      {"LoginFB", [&] { h.RequestLoginFB("uid", "mail", "tok"); }, 35, Cat({S("tok", 512), ident, I(9)})},
      {"MessageChat", [&] { h.RequestMessageChat(5, "Ann", "hi"); }, 1, Cat({I(5), S("Ann", 30), Bytes{'h', 'i', 0}})},
      {"GameChat", [&] { h.RequestGameChat(6, "gg \xC3\xA9"); }, 2, Cat({I(6), Bytes{'g', 'g', ' ', 0xC3, 0xA9, 0}})},
      {"LobbyInfo", [&] { h.RequestLobbyInfo(-1, 9); }, 10, Cat({I(9), I(-1)})},
      {"AddFriend", [&] { h.RequestAddFriend(77, 1); }, 11, Cat({I(77), I(1)})},
      {"AcceptFriend", [&] { h.RequestAcceptFriend(78, 0); }, 12, Cat({I(78), I(0)})},
      {"FriendList", [&] { h.RequestFriendList(); }, 13, {}},
      {"RemoveFriend", [&] { h.RequestRemoveFriend(79); }, 22, I(79)},
      {"TopUsers", [&] { h.RequestTopUsers(9, 1, 0); }, 31, Cat({I(9), I(1), I(0)})},
      {"UpdateGold", [&] { h.RequestUpdateGold(250.0); }, 32, D(250.0)},
      {"RenameInfo", [&] { h.RequestRenameInfo(); }, 36, {}},
      {"Ready", [&] { h.RequestReady(); }, 39, {}},
      {"GameHistory", [&] { h.RequestGameHistory(9, 1234); }, 44, Cat({I(9), I(1234)})},
      {"GameHistory()", [&] { h.RequestGameHistory(); }, 44, I(25)},
      {"HistoryDetail", [&] { h.RequestHistoryDetail("G-1"); }, 45, S("G-1", 30)},
      {"RecentGames", [&] { h.RequestRecentGames(); }, 47, I(7)},
      {"FindUser", [&] { h.RequestFindUser("zed"); }, 48, S("zed", 50)},
      {"ChannelInfo", [&] { h.RequestChannelInfo(9); }, 62, I(9)},
      {"HotGame", [&] { h.RequestHotGame(9); }, 63, I(9)},
      {"UserDetailInfo", [&] { h.RequestUserDetailInfo(); }, 77, I(9)},
      {"ContinueGame", [&] { h.RequestContinueGame(); }, 79, {}},
      {"CancelPlay", [&] { h.RequestCancelPlay(); }, 80, {}},
      {"QuestList", [&] { h.RequestQuestList(); }, 82, {}},
      {"QuitGame", [&] { h.RequestQuitGame(); }, 103, {}},
      {"JoinGame", [&] { h.RequestJoinGame(42); }, 104, I(42)},
      {"ReplaceAvatar", [&] { h.RequestReplaceAvatar(3); }, 111, I(3)},
      {"DoQuest", [&] { h.RequestDoQuest("InviteFriend"); }, 159, S("InviteFriend", 30)},
      {"Invite2", [&] { h.RequestInvite2(55, 9); }, 161, Cat({I(55), I(9)})},
      {"Invite", [&] { h.RequestInvite(56, 9); }, 161, Cat({I(56), I(9)})},
      {"AutoJoinGame", [&] { h.RequestAutoJoinGame(9); }, 241, I(9)},
      {"UserInfo", [&] { h.RequestUserInfo(900); }, 245, I(900)},
      {"ClaimQuest", [&] { h.RequestClaimQuest("Win3"); }, 256, S("Win3", 50)},
      {"BiaTables", [&] { h.RequestBiaTables(); }, 257, {}},
      {"BiaBuyTable", [&] { h.RequestBiaBuyTable(2); }, 258, I(2)},
      {"BiaSelectTable", [&] { h.RequestBiaSelectTable(3); }, 259, I(3)},
      {"FreeXu", [&] { h.RequestFreeXu(); }, 283, {}},
      {"Rename", [&] { h.RequestRename("Zo\xC3\xAB"); }, 287, S("Zo\xC3\xAB", 30)},
      {"Message", [&] { h.RequestMessage(); }, 289, {}},
      {"GetMessage", [&] { h.RequestGetMessage(12); }, 292, I(12)},
      {"BiaShop", [&] { h.RequestBiaShop(); }, 302, {}},
      {"BiaBuyCue", [&] { h.RequestBiaBuyCue(4); }, 303, I(4)},
      {"BiaSelectCue", [&] { h.RequestBiaSelectCue(5); }, 304, I(5)},
      {"GameEmotion", [&] { h.RequestGameEmotion(8); }, 305, I(8)},
      {"GetFriendsByFbId", [&] { h.RequestGetFriendsByFbId({{"1001", "A"}, {"1002", "B"}}); }, 306,
       Cat({I(2), S("1001", 20), S("1002", 20)})},
      {"JoinGame2", [&] { h.RequestJoinGame2(17, 18); }, 1040, Cat({I(17), I(18)})},
  };
  for (const auto& c : cases) {
    Out.clear();
    c.Call();
    ASSERT_EQ(Out.size(), 1u) << c.Name;
    EXPECT_EQ(Out[0].Id, c.Id) << c.Name;
    EXPECT_EQ(Out[0].Payload, c.Payload) << c.Name;
    // The length counts the 8-byte header too: Login has 204 payload bytes and a length of 212.
    EXPECT_EQ(Out[0].Length, static_cast<int>(c.Payload.size()) + 8) << c.Name;
  }
}

TEST_F(RequestsTest, SignInPayloadSizes) {
  H().RequestAutoRegister();
  H().RequestLogin("a-very-long-user-name-that-is-cut-at-thirty", std::string(80, 'p'));
  H().RequestLoginFB("", "", std::string(700, 'x'));
  ASSERT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out[0].Payload.size(), 124u);
  EXPECT_EQ(Out[1].Payload.size(), 204u);
  EXPECT_EQ(Out[1].Payload[29], '-');  // cut to its first 30 bytes, no terminating zero
  EXPECT_EQ(Out[1].Payload[30], 'p');
  // 512 for the token, 124 for the shared fields and 4 for the closing int. The 700 characters are
  // cut to the token's width.
  EXPECT_EQ(Out[2].Payload.size(), 640u);
  EXPECT_EQ(Out[2].Payload[511], 'x');
  EXPECT_EQ(Out[2].Payload[512], 'i');  // "iOS" follows right after the 512-byte token
}

TEST_F(RequestsTest, AutoRegisterUsesTheStoredAccount) {
  host::Settings().SetString("UserName", "");
  host::Credentials().Set("Password", "ignored");
  H().RequestAutoRegister();  // an empty user name counts as none
  AccountStore::Store("u1", "p1");
  H().RequestAutoRegister();
  ASSERT_EQ(Out.size(), 2u);
  EXPECT_EQ(Out[0].Id, 38);
  EXPECT_EQ(Out[1].Id, 100);
  // Bytes 0 to 29 are the name and 30 to 79 the password; the fields after them are covered by the
  // table test above.
  EXPECT_EQ(Bytes(Out[1].Payload.begin(), Out[1].Payload.begin() + 80), Cat({S("u1", 30), S("p1", 50)}));
}

TEST_F(RequestsTest, ChatBuildersTakeTheirIdentityFromTheModelLinks) {
  H().RequestGameChat("outside");  // no match: nothing goes out
  EXPECT_TRUE(Out.empty());
  // While it lives, this fake plays the running match. Its id 31 differs from the lobby's 30, so
  // the expected bytes show which chat takes its id from which source.
  testsupport::FakeMatch match;
  match.OwnId = 31;
  CLobby::Instance().Me.ClientId = 30;
  CLobby::Instance().Me.RealName = "Me";
  H().RequestGameChat("x");
  H().RequestMessageChat("\xC3\xA9!");  // lobby chat is ASCII: width = characters + 1
  ASSERT_EQ(Out.size(), 2u);
  EXPECT_EQ(Out[0].Payload, Cat({I(31), Bytes{'x', 0}}));
  EXPECT_EQ(Out[1].Payload, Cat({I(30), S("Me", 30), Bytes{'?', '!', 0}}));
}

TEST_F(RequestsTest, BuildersThatSendNothing) {
  auto& h = H();
  h.RequestRegister("u", "p");
  h.RequestCheckUserName();
  h.RequestBuy();
  h.RequestUserBuyLog();
  h.RequestAllUserBuyLog();
  h.RequestUserLobby();
  h.RequestArchiementInfo();
  h.RequestSexEdit();
  h.RequestLockTable();
  h.RequestKick();
  h.RequestUserList();
  h.RequestCardCharging();
  h.RequestExchange();
  h.RequestCreateGame();
  h.RequestChargingInfo();
  h.RequestSign();
  h.RequestOnlineList();
  h.RequestEventList();
  h.RequestEventContent();
  h.RequestRankingList();
  h.RequestSendXu();
  h.RequestReBirthday();
  h.RequestReEmail();
  h.RequestRePhone();
  h.RequestChangePassword();
  h.RequestUpdateUserInfo();
  // One check covers all the calls above, so a failure does not name the builder; the id in Out
  // does.
  EXPECT_TRUE(Out.empty());
}

TEST_F(RequestsTest, TooManySocialFriendsIsRefusedNotTruncated) {
  // Each friend takes 20 bytes after a 4-byte count, so 500 need 10004, while a payload holds
  // 8184. 409 friends fill that exactly, and one more overflows.
  std::vector<CSocialFriend> friends(500, CSocialFriend{"123", "n"});
  std::vector<CPacket> seen;
  // Replaces the fixture's sink, which fails on a packet that cannot be sent. The broken packet
  // does reach the sink, so a sender has to check IsSendable itself.
  H().SetSendSink([&](const CPacket& p) { seen.push_back(p); });
  H().RequestGetFriendsByFbId(friends);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].Overflow);
  EXPECT_FALSE(seen[0].IsSendable());
}

TEST(PoolRequestsTest, MatchRequestsAreByteExact) {
  using namespace CPoolGameRequests;
  auto payload = [](const CPacket& p) { return Bytes(p.PacketBuffer.begin(), p.PacketBuffer.begin() + p.BufferLength); };
  EXPECT_EQ(Shoot(1.5, -2.0, 0.25, 0.0).Id, 702);
  EXPECT_EQ(payload(Shoot(1.5, -2.0, 0.25, 0.0)), Cat({D(1.5), D(-2.0), D(0.25), D(0.0)}));
  EXPECT_EQ(payload(UpdateCue(3.0)), D(3.0));
  EXPECT_EQ(UpdateCue(3.0).Id, 712);
  EXPECT_EQ(payload(UpdateSpin(0.1, 0.2)), Cat({D(0.1), D(0.2)}));
  EXPECT_EQ(UpdateSpin(0, 0).Id, 713);
  EXPECT_EQ(payload(UpdateForce(0.5)), D(0.5));
  EXPECT_EQ(UpdateForce(0).Id, 714);
  EXPECT_EQ(payload(UpdateBall0(-7.45, -1.47, 1)), Cat({D(-7.45), D(-1.47), I(1)}));
  EXPECT_EQ(UpdateBall0(0, 0, 0).Id, 715);

  CShootEndReport r;
  r.Balls = {{0, 1.0, 2.0, 1}, {3, -100.0, -100.0, 0}, {11, -100.0, -100.0, 0}};
  r.Fallen = {3, 11};
  r.Pocketed = {3, 11};
  r.FirstFall = 1;
  r.FirstTouchedBall = 1;
  r.TouchedBall = 1;
  r.TouchedCushion = 1;
  r.BallsAtCushions = 2;
  const CPacket p = ShootEnd(r);
  EXPECT_EQ(p.Id, 703);
  // A ball count and 24 bytes per ball come first, then each list with its own count, then five
  // ints with BallsAtCushions last. Here that is 4 + 72 + 12 + 12 + 20 = 120 bytes.
  EXPECT_EQ(payload(p), Cat({I(3), I(0), D(1.0), D(2.0), I(1), I(3), D(-100.0), D(-100.0), I(0), I(11), D(-100.0), D(-100.0),
                             I(0), I(2), I(3), I(11), I(2), I(3), I(11), I(1), I(1), I(1), I(1), I(2)}));
}

}  // namespace
