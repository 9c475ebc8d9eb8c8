// Start-up against the scripted loopback server, in process on the headless host: the tutorial
// gate, the first sign-in with registration, the stored account, the failure popups, the restart,
// the waiting time-out, one packet per fixed step, the home load's single hot-game request, and
// where the password goes (credential store only; never the settings file or the log).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>

#include "app/args.h"
#include "app/bars.h"
#include "app/scene_loader.h"
#include "app/server_config.h"
#include "app/splash_controller.h"
#include "app/start_scene.h"
#include "host/host.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "online/net_link.h"
#include "popups/popup_manager.h"
#include "support/fake_links.h"
#include "support/scripted_server.h"
#include "support/temp_env.h"
#include "support/wire_fields.h"

namespace {

using testsupport::Bytes;
using testsupport::Millis;
using testsupport::PumpUntil;
using testsupport::ReadFile;
using testsupport::RecordedFrame;
using testsupport::ScriptedServer;

constexpr const char* kPassword = "Zq-81!secretPw";

// Short names keep the long record layouts below readable.
constexpr auto& S = testsupport::Fixed;
constexpr auto& I = testsupport::Int;
constexpr auto& D = testsupport::Double;
constexpr auto& Ident = testsupport::Identification;

Bytes LoginResult(int result) {
  Bytes b = ScriptedServer::Concat({I(result), I(4711), I(880), I(3), I(10), I(0), D(5000), S("dev_77", 30), S("", 10),
                                    D(0), S("Player 77", 30), I(0), D(0), I(12), I(0), S("", 256), I(2), D(0), D(0),
                                    S("", 200), S("", 20), S("", 50), I(0), I(0), S("", 20), I(0), I(1), I(0),
                                    S("GB", 10)});
  if (result == 0)
    b = ScriptedServer::Concat({b, I(1), I(200), S("Rookie", 30), I(0), I(1), I(9), I(1180), I(0), S("", 50),
                                S("", 10), S("", 10)});
  return b;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.Made());
    // The desktop services keep their analytics file in the state directory: keep it in here.
    if (const char* old = std::getenv("XDG_STATE_HOME")) oldState = old;
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    host::SetLogToStderr(false);
    host::SetTraceUi(true);
    ASSERT_TRUE(host::OpenLogFile(dir / "rackmoor.log"));
    host::InstallSettings(std::make_unique<host::SettingsStore>(dir / "settings.json"));
    host::InstallCredentials(host::MakeFileCredentialStore(dir / "credentials.json"));
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
    CSocket::Instance().Close();
    CSocket::Instance().SetConnectTimeoutMs(3000);
  }
  void TearDown() override {
    CSocket::Instance().Close();
    engine.reset();
    online::RemoveNetLink();
    CGlobal::ResetToDefaults();
    host::CloseLogFile();
    host::SetTraceUi(false);
    host::SetLogToStderr(true);
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::InstallCredentials(host::MakeMemoryCredentialStore());
    if (oldState)
      ::setenv("XDG_STATE_HOME", oldState->c_str(), 1);
    else
      ::unsetenv("XDG_STATE_HOME");
  }

  // The game's own scenes and start scene, pointed at the scripted server.
  // providers "": no platform facade (a test's stand-in platform takes its link).
  void StartGame(bool tutorialDone = true, const std::string& providers = "desktop") {
    if (tutorialDone) host::Settings().SetInt("TutorialCompeleted", 1);
    engine = std::make_unique<host::Engine>();
    app::Options options;
    options.Providers = providers;
    options.ServerHost = "127.0.0.1";
    options.ServerPort = server.Port();
    app::RegisterScenes(*engine, options);
    ASSERT_TRUE(engine->Start(app::kStartScene));
  }
  void Frame() { engine->Frame(1.0f / 60); }
  // Runs frames until the client's next frame reaches the server.
  std::optional<RecordedFrame> NextRequest() {
    std::optional<RecordedFrame> f;
    PumpUntil([&] { return (f = server.NextFrame(Millis(1))).has_value(); }, [&] { Frame(); });
    return f;
  }
  bool RunUntil(const std::function<bool()>& done, Millis timeout = Millis(5000)) {
    return PumpUntil(done, [&] { Frame(); }, timeout);
  }
  // Runs frames until the client connects (the first fixed step starts the connection).
  bool WaitClient() {
    return PumpUntil([&] { return server.WaitForClient(Millis(1)); }, [&] { Frame(); });
  }
  std::string SceneName() { return engine->ActiveScene() ? engine->ActiveScene()->Name() : ""; }
  static PopupManager& Popups() { return *PopupManager::Instance; }

  // From a fresh install to the home screen: registration, login, home, the featured tables.
  void SignInFresh() {
    ASSERT_TRUE(WaitClient());
    auto reg = NextRequest();
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Id, 38);
    EXPECT_EQ(reg->Length, 8 + 124);
    EXPECT_EQ(reg->Payload, Ident());
    ASSERT_TRUE(server.SendFrame(38, ScriptedServer::Concat({I(0), S("dev_77", 30), S(kPassword, 50)})));
    auto login = NextRequest();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Id, 100);
    EXPECT_EQ(login->Length, 8 + 204);
    EXPECT_EQ(login->Payload, ScriptedServer::Concat({S("dev_77", 30), S(kPassword, 50), Ident()}));
    ASSERT_TRUE(server.SendFrame(50, LoginResult(0)));
    ASSERT_TRUE(RunUntil([&] { return SceneName() == "Home"; }));
  }

  std::optional<std::string> oldState;
  testsupport::TempDir tmp{"rackmoor-startup"};
  const std::filesystem::path dir = tmp.Path();
  ScriptedServer server;
  std::unique_ptr<host::Engine> engine;
};

TEST_F(StartupTest, FirstRunPlaysTheTutorialWithoutConnecting) {
  StartGame(false);
  ASSERT_TRUE(RunUntil([&] { return SceneName() == "Game"; }));
  EXPECT_EQ(CGlobal::PoolMode, EPoolMode::Tutorial);
  EXPECT_FALSE(server.WaitForClient(Millis(100)));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(server.WaitForClient(Millis(20)));
  // The tutorial's last popup stores the flag and clears IsLogined: the first sign-in follows.
  host::Settings().SetInt("TutorialCompeleted", 1);
  popups::ISplashLink::Instance->SetIsLogined(false);
  Frame();
  ASSERT_TRUE(WaitClient());
  auto f = NextRequest();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 38);
}

TEST_F(StartupTest, FreshSignInRegistersStoresTheAccountAndLoadsHomeOnce) {
  StartGame();
  SignInFresh();
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_LOBBY);
  EXPECT_EQ(CLobby::Instance().Me.RealName, "Player 77");
  EXPECT_EQ(CLobby::Instance().Me.Elo, 1180);
  // The home load asks for the featured tables exactly once.
  auto hot = NextRequest();
  ASSERT_TRUE(hot);
  EXPECT_EQ(hot->Id, 63);
  EXPECT_EQ(hot->Payload, I(9));
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_TRUE(server.ExpectSilence(Millis(50)));
  EXPECT_TRUE(SceneLoader::Instance->IsLoadHomeDone);

  // The account: the name in the settings file, the password only in the credential store.
  EXPECT_EQ(host::Settings().GetString("UserName"), "dev_77");
  EXPECT_EQ(host::Settings().GetInt("FacebookAccount", -1), 0);
  EXPECT_EQ(host::Credentials().Get("Password"), kPassword);
  const std::string settingsFile = ReadFile(dir / "settings.json");
  EXPECT_NE(settingsFile.find("dev_77"), std::string::npos);
  EXPECT_EQ(settingsFile.find(kPassword), std::string::npos);
  EXPECT_EQ(settingsFile.find("Password"), std::string::npos);
  const std::string log = ReadFile(dir / "rackmoor.log");
  EXPECT_NE(log.find("UI scene Home"), std::string::npos);
  EXPECT_NE(log.find("Receive MT_LOGIN_RESULT"), std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(StartupTest, SecondStartLogsInWithTheStoredAccount) {
  host::Settings().SetString("UserName", "dev_77");
  host::Credentials().Set("Password", kPassword);
  StartGame();
  ASSERT_TRUE(WaitClient());
  auto login = NextRequest();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->Id, 100);
  EXPECT_EQ(login->Payload, ScriptedServer::Concat({S("dev_77", 30), S(kPassword, 50), Ident()}));
  ASSERT_TRUE(server.SendFrame(50, LoginResult(0)));
  ASSERT_TRUE(RunUntil([&] { return SceneName() == "Home"; }));
  EXPECT_EQ(ReadFile(dir / "rackmoor.log").find(kPassword), std::string::npos);
}

TEST_F(StartupTest, OnePacketPerFixedStep) {
  StartGame();
  SignInFresh();
  ASSERT_TRUE(NextRequest());  // the featured-tables request
  // Three messages in one write; the client dispatches them on three consecutive fixed steps.
  ASSERT_TRUE(server.Send(ScriptedServer::Concat({ScriptedServer::MakeFrame(290, I(1)), ScriptedServer::MakeFrame(290, I(2)),
                                                  ScriptedServer::MakeFrame(290, I(3))})));
  ASSERT_TRUE(PumpUntil([] { return CSocket::Instance().QueueSize() == 3; }, [] {}));
  const float step = engine->Config().FixedStep;
  engine->Frame(step);
  EXPECT_EQ(CSocket::Instance().QueueSize(), 2u);
  EXPECT_EQ(CLobby::Instance().NumNewMail, 1);
  engine->Frame(step);
  EXPECT_EQ(CSocket::Instance().QueueSize(), 1u);
  EXPECT_EQ(CLobby::Instance().NumNewMail, 2);
  engine->Frame(step);
  EXPECT_EQ(CLobby::Instance().NumNewMail, 3);
}

TEST_F(StartupTest, RefusedLoginShowsTheReconnectPopupAndItsButtonRestarts) {
  host::Settings().SetString("UserName", "dev_77");
  host::Credentials().Set("Password", kPassword);
  StartGame();
  ASSERT_TRUE(WaitClient());
  ASSERT_TRUE(NextRequest());
  ASSERT_TRUE(server.SendFrame(50, LoginResult(4)));
  ASSERT_TRUE(RunUntil([&] { return Popups().PopupReconnect->IsShown(); }));
  EXPECT_EQ(Popups().PopupReconnect->ContentText(), "Account is locked");
  EXPECT_TRUE(server.WaitForClientClose());
  EXPECT_NE(ReadFile(dir / "rackmoor.log").find("UI popup PopupReconnect: Account is locked"), std::string::npos);

  // The button: waiting indicator, then the same connect type again: the stored account logs in.
  engine->Advance(0.5f);
  host::Object* button = engine->FindObject("Canvas/PopupManager/PopupReconnect/ButtonReconnect");
  ASSERT_NE(button, nullptr);
  engine->InputClick(engine->ScreenPositionOf(*button));
  Frame();
  EXPECT_TRUE(Popups().PopupWaiting->Active);
  ASSERT_TRUE(WaitClient());
  auto again = NextRequest();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Id, 100);
  ASSERT_TRUE(server.SendFrame(50, LoginResult(0)));
  ASSERT_TRUE(RunUntil([&] { return SceneName() == "Home"; }));
  EXPECT_FALSE(Popups().PopupWaiting->Active);  // the home load hid it
}

TEST_F(StartupTest, WrongCredentialsForgetTheAccount) {
  host::Settings().SetString("UserName", "dev_77");
  host::Credentials().Set("Password", kPassword);
  StartGame();
  ASSERT_TRUE(WaitClient());
  ASSERT_TRUE(NextRequest());
  ASSERT_TRUE(server.SendFrame(50, LoginResult(2)));
  ASSERT_TRUE(RunUntil([&] { return Popups().PopupReconnect->IsShown(); }));
  EXPECT_EQ(Popups().PopupReconnect->ContentText(), "Wrong username or password. Login failed");
  EXPECT_EQ(host::Settings().GetString("UserName", "x"), "");
  EXPECT_FALSE(host::Credentials().Get("Password"));
}

TEST_F(StartupTest, LostAndRefusedConnectionsShowTheirTexts) {
  StartGame();
  ASSERT_TRUE(WaitClient());
  ASSERT_TRUE(NextRequest());
  server.CloseClient();
  ASSERT_TRUE(RunUntil([&] { return Popups().PopupReconnect->IsShown(); }));
  EXPECT_EQ(Popups().PopupReconnect->ContentText(), "Connection was interrupted. Please try again");

  // Nobody listening any more: the restart cannot connect.
  server.StopListening();
  Popups().PopupReconnect->OnButtonReconnect();
  ASSERT_TRUE(RunUntil([&] { return Popups().PopupReconnect->ContentText() == "Cannot connect to server"; }));
  EXPECT_TRUE(Popups().PopupReconnect->IsShown());
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_BEFORE_LOGIN);
}

TEST_F(StartupTest, UnansweredSignInTimesOutAndStartsAfresh) {
  StartGame();
  ASSERT_TRUE(WaitClient());
  ASSERT_TRUE(NextRequest());  // the server never answers the registration
  Popups().ShowPopupWaiting();
  engine->Advance(10.5f);
  EXPECT_TRUE(Popups().PopupReconnect->IsShown());
  EXPECT_EQ(Popups().PopupReconnect->ContentText(), "Connection interrupted, please try again");
  // IsLogined was cleared: the next fixed step starts a fresh sign-in.
  ASSERT_TRUE(WaitClient());
  auto f = NextRequest();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 38);
}

// A server that accepts and never answers: the start-up shows no waiting popup, yet after the
// same 10 s it ends in the reconnect popup, and a fresh sign-in follows.
TEST_F(StartupTest, SilentServerEndsInTheReconnectPopupAfterTenSeconds) {
  StartGame();
  ASSERT_TRUE(WaitClient());
  ASSERT_TRUE(NextRequest());
  engine->Advance(9.0f);
  EXPECT_FALSE(Popups().PopupReconnect->IsShown());
  engine->Advance(1.5f);
  ASSERT_TRUE(Popups().PopupReconnect->IsShown());
  EXPECT_EQ(Popups().PopupReconnect->ContentText(), "Connection interrupted, please try again");
  ASSERT_TRUE(WaitClient());
  auto f = NextRequest();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 38);
}

// The time-out ends with the sign-in: an answered one is never interrupted later.
TEST_F(StartupTest, AnsweredSignInIsNotTimedOut) {
  host::Settings().SetString("UserName", "dev_77");
  host::Credentials().Set("Password", kPassword);
  StartGame();
  ASSERT_TRUE(WaitClient());
  ASSERT_TRUE(NextRequest());
  ASSERT_TRUE(server.SendFrame(50, LoginResult(0)));
  ASSERT_TRUE(RunUntil([&] { return SceneName() == "Home"; }));
  engine->Advance(12.0f);
  EXPECT_FALSE(Popups().PopupReconnect->IsShown());
  EXPECT_TRUE(server.HasClient());
}

TEST_F(StartupTest, SocialAccountWaitsForTheSdkThenConnectsOnce) {
  host::Settings().SetInt("FacebookAccount", 1);
  testsupport::FakePlatform platform;
  StartGame(true, "");
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(platform.Calls.empty());
  EXPECT_FALSE(server.WaitForClient(Millis(20)));
  platform.FbInitialized = true;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(platform.Calls, (std::vector<std::string>{"connectfb"}));
}

// Mended: a stored social account on a device without a social network used to wait for ever.
TEST_F(StartupTest, SocialAccountWithoutASocialNetworkSignsInWithTheDeviceAccount) {
  host::Settings().SetInt("FacebookAccount", 1);
  StartGame();  // the desktop services: no social network
  ASSERT_TRUE(WaitClient());
  auto f = NextRequest();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 38);
  EXPECT_EQ(Popups().PopupOk->ContentText(), SplashController::kSocialFallbackNotice);
  EXPECT_NE(ReadFile(dir / "rackmoor.log").find(SplashController::kSocialFallbackNotice), std::string::npos);
  EXPECT_EQ(host::Settings().GetInt("FacebookAccount", 0), 1);  // kept for a start that has one
  // The desktop analytics file heard the registration connect.
  EXPECT_NE(ReadFile(dir / "state" / "rackmoor" / "analytics.log").find(" PoolRegister 1"), std::string::npos);
}

TEST(BarsTest, LoadingBarTruncatesAndMovesAtItsVelocity) {
  host::Engine engine;
  engine.RegisterScene("S", {{}, [](host::Scene& s) { BarLoadingController::Create(s.Canvas()); }});
  ASSERT_TRUE(engine.Start("S"));
  auto* bar = engine.FindObject("Canvas/BarLoading")->GetComponent<BarLoadingController>();
  ASSERT_NE(bar, nullptr);
  bar->SetPercent(99.9f);
  EXPECT_EQ(bar->TextPercent->GetLabel()->Text, "99%");
  EXPECT_FLOAT_EQ(bar->Icon8->GetPicture()->Size.x, 99.9f * 526 / 100);
  EXPECT_FLOAT_EQ(bar->Icon8->GetPicture()->Size.y, 59);
  bar->MovePercent(50);  // below the current value: unchanged
  engine.Advance(0.5f);
  EXPECT_FLOAT_EQ(bar->Percent, 99.9f);
  bar->SetPercent(0);
  bar->MovePercent(100);
  engine.Advance(0.5f);
  EXPECT_NEAR(bar->Percent, 50, 2);
  engine.Advance(0.6f);
  EXPECT_FLOAT_EQ(bar->Percent, 100);
  EXPECT_EQ(bar->TextPercent->GetLabel()->Text, "100%");
}

TEST(BarsTest, LevelBarWidthsAndLabel) {
  host::Engine engine;
  engine.RegisterScene("S", {{}, [](host::Scene& s) { BarLevelController::Create(s.Canvas()); }});
  ASSERT_TRUE(engine.Start("S"));
  auto* bar = engine.FindObject("Canvas/BarLevel")->GetComponent<BarLevelController>();
  bar->ShowLevel(0, 10, false);
  EXPECT_FLOAT_EQ(bar->ImageLevel->GetPicture()->Size.x, 20);
  EXPECT_FLOAT_EQ(bar->ImageLevel->GetPicture()->Size.y, 26);
  EXPECT_FALSE(bar->TextLevel->GetLabel()->Visible);
  bar->ShowLevel(10, 10, true);
  EXPECT_FLOAT_EQ(bar->ImageLevel->GetPicture()->Size.x, 138);
  EXPECT_TRUE(bar->TextLevel->GetLabel()->Visible);
  EXPECT_EQ(bar->TextLevel->GetLabel()->Text, "10/10");
  bar->ShowLevel(3, 7.9f, true);
  EXPECT_EQ(bar->TextLevel->GetLabel()->Text, "3/7");
  bar->ShowLevel(5, 0, true);  // no total: an empty bar, not an infinite one
  EXPECT_FLOAT_EQ(bar->ImageLevel->GetPicture()->Size.x, 20);
}

// Who decides TLS and the pin: the command line's address when there is one, else the settings.
TEST(ServerConfigTest, TlsAndThePinComeFromTheCommandLineOrElseTheSettings) {
  host::InstallSettings(std::make_unique<host::SettingsStore>());
  struct Case {
    const char* Name;
    bool CliAddress, CliTls;
    const char* CliCert;
    int SettingTls;
    const char* SettingCert;
    bool Tls;
    const char* Pin;
  } cases[] = {
      {"plain default", false, false, "", 0, "", false, ""},
      {"settings ask for TLS", false, false, "", 1, "", true, ""},
      {"a stored pin implies TLS", false, false, "", 0, "s.pem", true, "s.pem"},
      {"a plain address on the command line wins", true, false, "", 1, "s.pem", false, ""},
      {"tls:// takes the stored pin", true, true, "", 0, "s.pem", true, "s.pem"},
      {"--server-cert implies TLS and wins", true, false, "c.pem", 0, "s.pem", true, "c.pem"},
  };
  for (const Case& c : cases) {
    host::Settings().SetInt(app::KEY_SERVER_TLS, c.SettingTls);
    host::Settings().SetString(app::KEY_SERVER_CERT, c.SettingCert);
    app::Options o;
    if (c.CliAddress) {
      o.ServerHost = "127.0.0.1";
      o.ServerPort = 2443;
    }
    o.ServerTls = c.CliTls;
    o.ServerCert = c.CliCert;
    app::ConfigureServer(o);
    EXPECT_EQ(CSocket::Instance().UsesTls(), c.Tls) << c.Name;
    EXPECT_EQ(CSocket::Instance().PinnedCertFile(), c.Pin) << c.Name;
  }
  CSocket::Instance().SetTls(false);
}

}  // namespace
