// Registration, sign-in, rename and avatar against the in-process server, through real sockets.
#include <fstream>
#include <sstream>
#include <thread>

#include <set>

#include "server/passwords.h"
#include "server_fixture.h"

namespace servertest {
namespace {

// Adds nothing to ServerFixture; the separate type names the suite and keeps the default options,
// unlike FailedLoginTest below.
class AccountTest : public ServerFixture {};

// Reads the login reply front to back. Each read moves Pos on, so a value that isn't checked must
// still be read, or everything after it would come from the wrong offset.
TEST_F(AccountTest, RegisteredAccountLogsInWithItsRecordAndBadges) {
  WireClient c(Port());
  ASSERT_TRUE(c.Ok());
  const Credentials who = Register(c);
  EXPECT_FALSE(who.Name.empty());
  EXPECT_LE(who.Name.size(), 30u);
  ASSERT_EQ(who.Password.size(), 24u);  // 24 of 62 symbols: 142 bits
  // The cast matters because std::isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char ch : who.Password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << who.Password;

  auto r = Login(c, who);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ReadInt(), 0);
  EXPECT_GT(r->ReadInt(), 0);  // client id
  EXPECT_GT(r->ReadInt(), 0);  // account id
  EXPECT_EQ(r->ReadInt(), 1);  // level
  r->ReadInt();
  r->ReadInt();
  EXPECT_EQ(r->ReadDouble(), 5000);  // starting gold
  EXPECT_EQ(r->ReadString(MAX_USERNAME_LENGTH), who.Name);
  // Past the fixed record: title, experience bounds and the pool rating.
  r->Pos = 4 + 4 * 5 + 8 + 30 + 10 + 8 + 30 + 4 + 8 + 4 + 4 + 256 + 4 + 8 + 8 + 200 + 20 + 50 + 4 + 4 + 20 + 4 + 4 + 4 + 10;
  // The offsets above add up to 726, so reading resumes at that byte whatever was read before.
  EXPECT_EQ(r->ReadInt(), 1);                              // title id
  EXPECT_EQ(r->ReadInt(), 100);                            // experience of the next level
  EXPECT_EQ(r->ReadString(MAX_USERNAME_LENGTH), "Rookie");
  r->ReadInt();
  ASSERT_EQ(r->ReadInt(), 1);
  EXPECT_EQ(r->ReadInt(), POOL_GAME_KIND);
  EXPECT_EQ(r->ReadInt(), 1000);
  // Exactly 74 bytes must remain, so a field added to or dropped from the record's tail fails here
  // even if the values above still match.
  EXPECT_EQ(r->BufferLength, r->Pos + 4 + 50 + 10 + 10);

  auto mail = c.NextWithId(MT_NOTIFY_MESSAGE);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->ReadInt(), 1);  // the welcome mail
}

// Whole frames are compared, not just result code 2, so no byte of the reply may tell an existing
// name from an unknown one. Each attempt has its own connection, making both a first failure.
TEST_F(AccountTest, WrongPasswordAndUnknownUserGetTheSameAnswer) {
  WireClient setup(Port());
  const Credentials who = Register(setup);
  WireClient a(Port()), b(Port());
  auto wrong = Login(a, {who.Name, who.Password + "x"});
  auto unknown = Login(b, {"nobody_here", who.Password});
  ASSERT_TRUE(wrong && unknown);
  EXPECT_EQ(wrong->ReadIntAt(0), 2);
  EXPECT_EQ(wrong->ToFrame(), unknown->ToFrame());
}

TEST_F(AccountTest, AccountSurvivesARestartAndOnlyItsHashIsStored) {
  Credentials who;
  {
    // The inner scope ends this connection before the server is stopped; only the credentials
    // outlive it.
    WireClient c(Port());
    who = Register(c);
  }
  StopServer();
  if (!UsePostgres()) {  // the embedded store's bytes are one file to look through
    std::ifstream db(Tmp.Path() / "store.db", std::ios::binary);
    std::stringstream ss;
    ss << db.rdbuf();
    // Recent writes may still be in the write-ahead log rather than the main file. If the log is
    // absent, nothing is appended and str() still returns what was read from the store.
    std::ifstream wal(Tmp.Path() / "store.db-wal", std::ios::binary);
    ss << wal.rdbuf();
    // Finding the name shows that the search covers the account's data; without that, the
    // password's absence would prove nothing.
    EXPECT_NE(ss.str().find(who.Name), std::string::npos);
    EXPECT_EQ(ss.str().find(who.Password), std::string::npos);
  }

  StartServer();
  WireClient c(Port());
  auto r = Login(c, who);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ReadIntAt(0), 0);
}

TEST_F(AccountTest, RequestsBeforeSignInAreIgnoredAndTheConnectionStays) {
  WireClient c(Port());
  CPacket rename(MT_RENAME);
  rename.WriteStringUTF("Sneaky", MAX_USERNAME_LENGTH);
  ASSERT_TRUE(c.Send(rename));
  EXPECT_FALSE(c.Next(Millis(300)));
  const Credentials who = Register(c);  // still served
  EXPECT_FALSE(who.Name.empty());
}

// The length goes out in little-endian order: 8193 is 0x2001, sent as 01 20 00 00, and -1 becomes
// four FF bytes. A length counts the 8 header bytes too, so 4 is too short for even an empty
// packet.
TEST_F(AccountTest, BadFrameLengthClosesOnlyThatConnection) {
  auto other = SignedInClient();
  for (std::int32_t len : {4, 8193, -1}) {
    WireClient bad(Port());
    std::vector<std::uint8_t> frame(8, 0);
    frame[0] = static_cast<std::uint8_t>(len);
    frame[1] = static_cast<std::uint8_t>(len >> 8);
    frame[2] = static_cast<std::uint8_t>(len >> 16);
    frame[3] = static_cast<std::uint8_t>(len >> 24);
    ASSERT_TRUE(bad.SendRaw(frame));
    EXPECT_TRUE(bad.WaitClosed()) << len;
  }
  CPacket avatar(MT_REPLACE_AVATAR);
  avatar.WriteInt(3);
  ASSERT_TRUE(other->Send(avatar));
  auto a = other->NextWithId(MT_REPLACE_AVATAR);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ReadInt(), 3);
}

class FailedLoginTest : public ServerFixture {
  void Adjust(srv::ServerOptions& o) override { o.Config.Net.FailedLoginsBeforeClose = 3; }
};

TEST_F(FailedLoginTest, RepeatedFailuresAreSlowedThenClosed) {
  WireClient c(Port());
  // Started after the connection is made, so only the three logins are timed. The waits total 750
  // ms; the check for 700 leaves a little slack.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    auto r = Login(c, {"nobody", "guess" + std::to_string(i)});
    // The third failure reaches the limit, yet it must still be answered before the connection
    // closes.
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->ReadIntAt(0), 2);
  }
  // Second and third failure wait 250 and 500 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, Millis(700));
  EXPECT_TRUE(c.WaitClosed());
}

// The newer sign-in wins: it succeeds and the older connection is dropped, rather than the
// newcomer being refused.
TEST_F(AccountTest, SecondSignInOfAnAccountClosesTheFirst) {
  Credentials who;
  auto first = SignedInClient(&who);
  WireClient second(Port());
  auto r = Login(second, who);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ReadIntAt(0), 0);
  EXPECT_TRUE(first->WaitClosed());
}

TEST_F(AccountTest, RenameAcceptsValidFreeNamesOnly) {
  auto a = SignedInClient();
  auto b = SignedInClient();
  auto rename = [](WireClient& c, const std::string& raw) {
    CPacket p(MT_RENAME);
    // Fills the field byte by byte, zero-padded to 30, so malformed names such as "ab\xC3" reach
    // the server unchanged. Length is 38: the 30 bytes plus the 8-byte header.
    for (std::size_t i = 0; i < 30; ++i) p.PacketBuffer[i] = i < raw.size() ? static_cast<std::uint8_t>(raw[i]) : 0;
    p.BufferLength = 30;
    p.Length = 38;
    EXPECT_TRUE(c.Send(p));
    auto r = c.NextWithId(MT_RENAME);
    // No reply gives -1, which matches none of the expected results.
    return r ? r->ReadIntAt(0) : -1;
  };
  // Must come first: the two "taken" cases below rely on this name belonging to the other player.
  EXPECT_EQ(rename(*a, "Zoë Ångström"), 0);
  struct Case {
    const char* What;
    std::string Name;
    int Result;
  } cases[] = {
      {"taken by another player", "Zoë Ångström", 2},
      {"taken, other ASCII case", "zoë Ångström", 2},
      {"empty", "", 3},
      {"only spaces", "   ", 3},
      {"malformed UTF-8", "ab\xC3", 3},
      {"control character", "a\tb", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(rename(*b, c.Name), c.Result) << c.What;
}

// The refusal is silent, so the test waits 300 ms for a reply that must not come.
TEST_F(AccountTest, AvatarOutOfRangeIsIgnored) {
  auto c = SignedInClient();
  CPacket p(MT_REPLACE_AVATAR);
  p.WriteInt(1000);
  ASSERT_TRUE(c->Send(p));
  EXPECT_FALSE(c->NextWithId(MT_REPLACE_AVATAR, Millis(300)));
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// The same packet serves two purposes: on a fresh connection it signs in, on a signed-in one it
// links the social account.
CPacket SocialLogin(const std::string& Token) {
  CPacket p(MT_LOGIN_FB2);
  p.WriteString(Token, MAX_TOKEN_LENGTH);
  p.WriteString("iOS", MAX_VERSION_LENGTH);
  p.WriteInt(1);
  p.WriteString("1.0", MAX_VERSION_LENGTH);
  p.WriteString("0", MAX_SESSION_LENGTH);
  p.WriteString("iPhone", MAX_SESSION_LENGTH);
  p.WriteInt(POOL_GAME_KIND);
  return p;
}

TEST_F(AccountTest, SocialSignInAcceptsOnlyTheProvidersTokens) {
  // The reference cast throws std::bad_cast if the server runs with another provider, failing the
  // test at once.
  auto& provider = dynamic_cast<srv::SimulatedSocialProvider&>(Srv->Core().Social);
  const std::string token = provider.Issue("fb1001", "Ada Lovelace");
  int account = 0;
  for (int run = 0; run < 2; ++run) {
    WireClient c(Port());
    ASSERT_TRUE(c.Send(SocialLogin(token)));
    auto r = c.NextWithId(MT_LOGIN_RESULT);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadInt(), 0);
    r->ReadInt();
    const int id = r->ReadInt();
    if (run == 0) account = id;
    EXPECT_EQ(id, account) << "the same social account signs in to the same account";
    // Byte 80 holds a second name field, separate from the one at byte 32 that the registration
    // test compares with the account name.
    r->Pos = 4 + 4 * 5 + 8 + 30 + 10 + 8;
    EXPECT_EQ(r->ReadString(MAX_USERNAME_LENGTH), "Ada Lovelace");
  }
  // A made-up ending, an extra character, an empty token and a missing first character must all
  // give 3, not the 2 of a wrong password.
  for (const std::string& bad : {std::string("sim.fb1001.Ada Lovelace.00"), token + "x", std::string(""),
                                 provider.Issue("fb1001", "Ada Lovelace").substr(1)}) {
    WireClient c(Port());
    ASSERT_TRUE(c.Send(SocialLogin(bad)));
    auto r = c.NextWithId(MT_LOGIN_RESULT);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadInt(), 3) << bad;
  }
}

// On a signed-in connection the answer is MT_LINK_TO_FB instead of a login result, and the account
// keeps its own name rather than taking "Linked".
TEST_F(AccountTest, SignedInAccountLinksASocialAccountOnce) {
  auto& provider = dynamic_cast<srv::SimulatedSocialProvider&>(Srv->Core().Social);
  Credentials who;
  auto c = SignedInClient(&who);
  ASSERT_TRUE(c->Send(SocialLogin(provider.Issue("fb77", "Linked"))));
  auto link = c->NextWithId(MT_LINK_TO_FB);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->ReadInt(), 1);
  EXPECT_EQ(link->ReadString(MAX_PASSWORD_LENGTH), "fb77");
  link->Pos = 4 + 50 + 4 + 256 + 4 + 8;
  EXPECT_EQ(link->ReadString(MAX_USERNAME_LENGTH), who.Name);
  // Another account cannot take the same social id.
  auto other = SignedInClient();
  ASSERT_TRUE(other->Send(SocialLogin(provider.Issue("fb77", "Linked"))));
  EXPECT_FALSE(other->NextWithId(MT_LINK_TO_FB, Millis(300)));
}

// Generated names fit the field, practically never repeat (a taken name is retried), and sort in
// the order they were made (so the name indexes grow at their end).
TEST(GeneratedNames, AreUniqueFitTheFieldAndSortByCreation) {
  ASSERT_TRUE(srv::InitCrypto());
  std::set<std::string> seen;
  std::string previous;
  int repeats = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = srv::GenerateUserName();
    ASSERT_LT(name.size(), static_cast<std::size_t>(MAX_USERNAME_LENGTH));
    ASSERT_EQ(name[0], 'p');
    for (char c : name) ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << name;
    // insert() reports false for a name already in the set, so repeats are counted rather than
    // failing at once.
    repeats += seen.insert(name).second ? 0 : 1;
    // The time part (all but the last six characters) never goes backwards.
    ASSERT_GE(name.substr(0, 9), previous.substr(0, 9)) << name;
    // On the first pass previous is empty, and any name compares greater than an empty string.
    previous = name;
  }
  // Thousands of names per millisecond here: a clash or two is possible, more means too little randomness.
  EXPECT_LE(repeats, 2);
}

}  // namespace
}  // namespace servertest
