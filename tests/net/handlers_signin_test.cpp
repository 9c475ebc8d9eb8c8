// Sign-in handlers: automatic registration, the login result with every failure text, the social
// account link, and where the account is stored (never the password in settings or the log).
#include <gtest/gtest.h>

#include "handler_fixture.h"
#include "net/socket.h"

namespace handlertest {
namespace {

// Feeds answers 38, 50 and 60 to the handler and checks where the account data ends up: the
// lobby's own client, the settings, the credential store, and what is sent or shown. An accepted
// registration stores the account and at once sends login request 100. An accepted login fills the
// client and loads home, while a refused one closes the connection and shows a popup. LoginResult
// builds the long answer 50, with the ratings as pairs of kind and value.
struct Rating {
  int Kind, Elo;
};

// A complete login result; only result 0 carries fields 30 to 39.
Msg LoginResult(int result, const std::vector<Rating>& ratings = {{9, 1234}}, const std::string& fbId = "fb77") {
  Msg m(50);
  m.I(result).I(4711).I(880).I(12).I(3456).I(77).D(12500.5).S("dev_1", 30).S("x", 10).D(3.5).S("R\xC3\xA9mi", 30);
  m.I(-1).D(-1).I(321).I(1).S("http://ignored", 256).I(5).D(8.25).D(0).S("a@b.c", 200).S("0123", 20);
  m.S("Street 1", 50).I(0).I(1).S("2000-01-02", 20).I(2).I(6).I(0).S("VN", 10);
  // A refused answer ends after 29 fields, at the country code, so the handler must look at the
  // result before it uses anything behind that.
  if (result == 0) {
    m.I(3).I(5000).S("Shark", 30).I(4000).I(static_cast<int>(ratings.size()));
    // The pairs follow their count directly. Two ratings give 2 and then four ints; a count that
    // did not match would shift the social id after them.
    for (const auto& r : ratings) m.I(r.Kind).I(r.Elo);
    m.I(1).S(fbId, 50).S("", 10).S("1.0", 10);
  }
  return m;
}

class SignInTest : public HandlerTest {};

TEST_F(SignInTest, RegistrationStoresTheAccountAndLogsInWithIt) {
  FakeSceneLoader loader(C);
  Receive(Msg(38).I(0).S("dev_9001", 30).S("Pw-9001!", 50));
  EXPECT_EQ(host::Settings().GetString("UserName"), "dev_9001");
  EXPECT_FALSE(host::Settings().HasKey("Password"));
  EXPECT_EQ(host::Credentials().Get("Password"), "Pw-9001!");
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Id, 100);
  Msg login(100);
  login.S("dev_9001", 30).S("Pw-9001!", 50).S("iOS", 10).I(1).S("1.0", 10).S("0", 50).S("iPhone", 50);
  EXPECT_EQ(Sent[0].Payload, login.Data());
  // 30 for the name, 50 for the password and 10 + 4 + 10 + 50 + 50 for the rest make 204 bytes.
  EXPECT_EQ(Sent[0].Payload.size(), 204u);
  EXPECT_TRUE(LogHas("UserName = dev_9001"));
  EXPECT_TRUE(LogHas("dang ky auto"));
  // Searched without the final character, so a password logged in part is found too.
  EXPECT_FALSE(LogHas("Pw-9001"));

  // The next automatic sign-in logs in with the stored account.
  Sent.clear();
  // The same call sends request 38 when no account is stored; the account kept above turns it into
  // login request 100.
  H().RequestAutoRegister();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Id, 100);
}

TEST_F(SignInTest, RefusedRegistrationClosesWithoutPopupOrStore) {
  CSocket::Instance().Close();
  // Lowered after the Close above, so that a raised flag at the end can only come from the
  // handler.
  CSocket::Instance().ForceDisconnect = false;
  Receive(Msg(38).I(3).S("dev_x", 30).S("pw", 50));
  EXPECT_TRUE(CSocket::Instance().ForceDisconnect.load());  // closed by the handler
  EXPECT_TRUE(LogHas("Lỗi đăng ký"));
  EXPECT_TRUE(Popups.Log.empty());
  EXPECT_TRUE(Sent.empty());
  EXPECT_FALSE(host::Settings().HasKey("UserName"));
  EXPECT_FALSE(host::Credentials().Get("Password"));
}

TEST_F(SignInTest, AcceptedLoginFillsMeAndLoadsHome) {
  FakeSceneLoader loader(C);
  CLobby::Instance().Me.Avatar = "old";
  // Kind 9 stands in the middle, so a handler that took the first or the last rating would give
  // 1100 or 1900 instead of 1555.
  Receive(LoginResult(0, {{7, 1100}, {9, 1555}, {25, 1900}}));
  const CLobbyClient& me = CLobby::Instance().Me;
  EXPECT_EQ(me.ClientId, 4711);
  EXPECT_EQ(me.AccountId, 880);
  EXPECT_EQ(me.Level, 12);
  EXPECT_EQ(me.Exp, 3456);
  EXPECT_EQ(me.Ranking, 77);
  EXPECT_EQ(me.Gold, 12500.5);
  EXPECT_EQ(me.UserName, "dev_1");
  EXPECT_EQ(me.Xu, 3.5);
  EXPECT_EQ(me.RealName, "R\xC3\xA9mi");
  EXPECT_EQ(CLobby::Instance().CCU, 321);
  EXPECT_EQ(me.ReceiveGift, 1);
  EXPECT_EQ(me.AvatarId, 5);
  EXPECT_EQ(me.Coin, 8.25);
  EXPECT_EQ(me.Email, "a@b.c");
  EXPECT_EQ(me.MobileNumber, "0123");
  EXPECT_EQ(me.Address, "Street 1");
  EXPECT_EQ(me.Sex, 1);
  EXPECT_EQ(me.Birthday, "2000-01-02");
  EXPECT_EQ(me.RenameCount, 2);
  EXPECT_EQ(me.TableId, 6);
  EXPECT_EQ(me.CountryCode, "VN");
  EXPECT_EQ(me.TitleId, 3);
  EXPECT_EQ(me.ExpNext, 5000);
  EXPECT_EQ(me.TitleName, "Shark");
  EXPECT_EQ(me.ExpPre, 4000);
  EXPECT_EQ(me.Elo, 1555);  // the rating of game kind 9
  EXPECT_EQ(me.FbAccount, 1);
  EXPECT_EQ(me.FbId, "fb77");
  EXPECT_EQ(me.Avatar, "https://graph.facebook.com/fb77/picture?type=large");
  EXPECT_EQ(host::Settings().GetInt("FacebookAccount"), 1);
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_LOBBY);
  EXPECT_EQ(C.List, (std::vector<std::string>{"scene.LoadSceneHome"}));
  EXPECT_TRUE(LogHas("avatarid = 5"));
  EXPECT_TRUE(LogHas("Receive MT_LOGIN_RESULT - Length = "));

  // Without a rating of kind 9 the Elo stays; an empty social id leaves the picture address.
  Receive(LoginResult(0, {{7, 1}, {25, 2}}, ""));
  EXPECT_EQ(CLobby::Instance().Me.Elo, 1555);
  EXPECT_EQ(CLobby::Instance().Me.Avatar, "https://graph.facebook.com/fb77/picture?type=large");
}

TEST_F(SignInTest, RefusedLoginsShowTheirTextsAndLeaveMe) {
  struct Case {
    int Result;
    const char* Text;
  };
  const std::vector<Case> cases = {{1, "Connection failed. Please try again"},
                                   {2, "Wrong username or password. Login failed"},
                                   {3, "Login failed"},
                                   {4, "Account is locked"},
                                   {-7, "Login failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Result);
    FakeSceneLoader loader(C);
    C.List.clear();
    Popups.Reconnects.clear();
    CLobby::Instance().Me = CLobbyClient();
    CLobby::Instance().Me.RealName = "before";
    // State is set again for each case, because a refusal can change the stage, the first-login
    // flag and the stored account. Stage and flag start at values other than those result 1
    // leaves, so its change is visible.
    CGlobal::ClientStage = CCommon::CS_LOBBY;
    CGlobal::IsFirstLogin = false;
    host::Settings().SetString("UserName", "dev_1");
    host::Settings().SetInt("FacebookAccount", 1);
    host::Credentials().Set("Password", "pw");
    CSocket::Instance().ForceDisconnect = false;
    std::string storedAtPopup = "?";
    // Reads the setting at the moment the popup opens, which shows the order of the two steps; the
    // question mark stays if no popup came.
    Popups.OnReconnect = [&] { storedAtPopup = host::Settings().GetString("UserName"); };

    Receive(LoginResult(c.Result));
    EXPECT_EQ(Popups.Reconnects, (std::vector<std::string>{c.Text}));
    EXPECT_TRUE(CSocket::Instance().ForceDisconnect.load());  // the connection is closed
    EXPECT_TRUE(C.List.empty());                              // no home
    EXPECT_EQ(CLobby::Instance().Me.RealName, "before");
    EXPECT_EQ(CGlobal::IsFirstLogin, c.Result == 1);
    EXPECT_EQ(CGlobal::ClientStage, c.Result == 1 ? CCommon::CS_BEFORE_LOGIN : CCommon::CS_LOBBY);
    if (c.Result == 2) {
      // The stored account is forgotten before the popup shows.
      EXPECT_EQ(storedAtPopup, "");
      // The default -1 differs from the expected 0, so a missing key fails the check.
      EXPECT_EQ(host::Settings().GetInt("FacebookAccount", -1), 0);
      EXPECT_FALSE(host::Credentials().Get("Password"));
    } else {
      EXPECT_EQ(storedAtPopup, "dev_1");
      EXPECT_EQ(host::Credentials().Get("Password"), "pw");
    }
    // The callback holds a reference to storedAtPopup, which dies at the end of this round, so it
    // must be dropped first.
    Popups.OnReconnect = nullptr;
  }
}

TEST_F(SignInTest, SocialLinkStoresTheAccountAndRefreshesHome) {
  host::Settings().SetString("UserName", "dev_1");
  CLobby::Instance().Me.AvatarId = 4;
  Receive(Msg(60).I(1).S("10203", 50).I(0).S("", 256).I(0).D(0).S("fb_user", 30).S("Anna", 30));
  const CLobbyClient& me = CLobby::Instance().Me;
  EXPECT_EQ(host::Settings().GetInt("FacebookAccount"), 1);
  EXPECT_EQ(host::Settings().GetString("UserName"), "fb_user");
  EXPECT_EQ(me.FbId, "10203");
  EXPECT_EQ(me.Avatar, "https://graph.facebook.com/10203/picture?type=large");
  EXPECT_EQ(me.RealName, "Anna");
  EXPECT_EQ(me.AvatarId, -1);
  EXPECT_EQ(me.FbAccount, 1);
  EXPECT_TRUE(C.List.empty());  // no home screen: nothing to refresh
  FakeHome home(C);
  // This message stops after the social id. Reads past the payload give zeros, so the handler
  // still gets through, and with a home screen present it asks for the refresh.
  Receive(Msg(60).I(1).S("10203", 50));
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.UpdateProfileInfo"}));
}

TEST_F(SignInTest, RemoveAccountCacheForgetsEverything) {
  host::Settings().SetString("UserName", "u");
  host::Settings().SetInt("FacebookAccount", 1);
  host::Credentials().Set("Password", "p");
  H().RemoveAccountCache();
  // The defaults x and 5 would come back for missing keys, so the settings are overwritten and not
  // removed, while the password entry itself is gone.
  EXPECT_EQ(host::Settings().GetString("UserName", "x"), "");
  EXPECT_EQ(host::Settings().GetInt("FacebookAccount", 5), 0);
  EXPECT_FALSE(host::Credentials().Get("Password"));
}

}  // namespace
}  // namespace handlertest
