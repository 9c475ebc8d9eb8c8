// The game started the way a person starts it: app::RunGame (all of main's code) with a command
// line, a home directory of its own and a headless back end in place of the window, then played
// with pointer events: the first start's tutorial (OK, a drag on the cloth, a shot), a returning
// player signing in with the stored account, and each start path the README shows.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "controls/cue.h"
#include "controls/force_controller.h"
#include "controls/match_link.h"
#include "host/host.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/socket.h"
#include "physics/pool.h"
#include "popups/match_popups.h"
#include "support/scripted_server.h"
#include "support/temp_env.h"
#include "support/wire_fields.h"

namespace {

using testsupport::Millis;
using testsupport::ScriptedServer;

constexpr float kFrame = 1.0f / 60;

testsupport::Bytes LoginAccepted() {
  constexpr auto& S = testsupport::Fixed;
  constexpr auto& I = testsupport::Int;
  constexpr auto& D = testsupport::Double;
  return ScriptedServer::Concat({I(0), I(4711), I(880), I(3), I(10), I(0), D(5000), S("dev_77", 30), S("", 10), D(0),
                                 S("Player 77", 30), I(0), D(0), I(12), I(0), S("", 256), I(2), D(0), D(0), S("", 200),
                                 S("", 20), S("", 50), I(0), I(0), S("", 20), I(0), I(1), I(0), S("GB", 10), I(1),
                                 I(200), S("Rookie", 30), I(0), I(1), I(9), I(1180), I(0), S("", 50), S("", 10),
                                 S("", 10)});
}

// A player's session on a running engine: finds the parts of the screen and uses them.
struct Player {
  host::Engine& engine;

  std::string Scene() const { return engine.ActiveScene() ? engine.ActiveScene()->Name() : ""; }
  template <class T>
  T* Part(const char* path) const {
    host::Object* o = engine.FindObject(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  GameController* Game() const { return Part<GameController>(match::paths::kGameController); }
  CPool* Pool() const {
    auto* t = Part<match::PoolTable>(match::paths::kTable);
    return t ? &t->Pool() : nullptr;
  }
  void Frame() { engine.Advance(kFrame, kFrame); }
  // Runs frames (at most `seconds` of game time) until done.
  bool RunUntil(const std::function<bool()>& done, float seconds = 20) {
    for (float t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // Runs frames until done or `timeout` of real time passed: for waits on the network.
  bool RunUntilReal(const std::function<bool()>& done, Millis timeout = Millis(10000)) {
    return testsupport::PumpUntil(done, [&] { Frame(); }, timeout);
  }
  bool InGame() {
    return RunUntil([&] { return Scene() == "Game" && Game() && Pool() && Pool()->GetPoolState() == EPoolState::CueRotate; });
  }
  void Click(const char* path) {
    host::Object* o = engine.FindObject(path);
    ASSERT_TRUE(o && o->ActiveInHierarchy()) << path;
    engine.InputClick(engine.ScreenPositionOf(*o));
    Frame();
  }
  host::Vec2 Screen(double x, double y) {
    return engine.ActiveScene()->Camera().WorldToScreen({static_cast<float>(x), static_cast<float>(y)});
  }
  // A drag on the open cloth above the cue ball: the cue turns (a popup closing first, as a
  // person waits for it to go).
  void DragOnCloth() {
    RunUntil([] { return false; }, 1);
    auto* cue = Part<CCue>(match::paths::kCue);
    ASSERT_TRUE(cue);
    const double before = cue->Angle;
    const CVector3 q = Pool()->BallList[0].Position;
    const double y = q.y + 3 < 4 ? q.y + 3 : q.y - 3;
    engine.InputPress(Screen(q.x - 1, y));
    Frame();
    engine.InputDrag(Screen(q.x + 1, y));
    Frame();
    engine.InputRelease(Screen(q.x + 1, y));
    Frame();
    EXPECT_NE(cue->Angle, before) << "the drag did not reach the cue";
  }
  // Pulls the power bar down most of the way and lets go.
  void Shoot() {
    auto* force = Part<ForceController>(match::paths::kForceBar);
    ASSERT_TRUE(force);
    host::Vec2 at = engine.ScreenPositionOf(force->GetObject());
    at.y -= 30;
    const float d = static_cast<float>(0.8 * force->MaxDistance);
    engine.InputPress(at);
    Frame();
    engine.InputDrag({at.x, at.y - d / 2});
    Frame();
    engine.InputDrag({at.x, at.y - d});
    Frame();
    engine.InputRelease({at.x, at.y - d});
    Frame();
  }
  // The balls moved after the stroke and came to rest again.
  bool ShotPlayed(long long stepsBefore) {
    return RunUntil([&] { return Pool() && Pool()->StepCount > stepsBefore; }, 2) &&
           RunUntil([&] { return Pool()->GetPoolState() != EPoolState::Moving; }, 40);
  }
};

class StartPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.Made());
    vars = testsupport::XdgHome(tmp.Path());
    vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");  // no Secret Service: the credential file
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    host::SetLogToStderr(false);
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
    CSocket::Instance().Close();
  }
  void TearDown() override {
    CSocket::Instance().Close();
    CGlobal::ResetToDefaults();
    host::CloseLogFile();
    host::SetTraceUi(false);
    host::SetLogToStderr(true);
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::InstallCredentials(host::MakeMemoryCredentialStore());
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);  // the run made this test process non-dumpable
    for (const auto& [name, value] : saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

  // The game's run with this command line; `play` is the person at the headless screen.
  int Run(std::vector<std::string> args, const std::function<void(Player&)>& play) {
    args.insert(args.begin(), "rackmoor");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    app::RunHooks hooks;
    hooks.MakeBackend = [this](const app::Options&, bool screenshot) -> std::unique_ptr<host::Backend> {
      ++windows;
      if (screenshot) return nullptr;
      return std::make_unique<host::HeadlessBackend>();
    };
    if (play)
      hooks.Drive = [&play](host::Engine& engine) {
        Player p{engine};
        play(p);
        return 0;
      };
    return app::RunGame(static_cast<int>(args.size()), argv.data(), hooks);
  }

  testsupport::TempDir tmp{"rackmoor-start"};
  testsupport::EnvVars vars;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  int windows = 0;  // back ends asked for (a window, or the screenshot's renderer)
};

// The first start of a new player: no settings, no --mode. The tutorial opens; its OK, a drag on
// the cloth and a shot are played through the real controls (the cue asks the match controller
// whose turn it is; a link to the wrong object once crashed exactly here).
TEST_F(StartPathTest, FirstStartPlaysTheTutorialThroughADragAndAShot) {
  bool played = false;
  const int rc = Run({}, [&](Player& p) {
    ASSERT_TRUE(p.InGame());
    EXPECT_EQ(CGlobal::PoolMode, EPoolMode::Tutorial);
    ASSERT_TRUE(p.RunUntil([&] { return p.Game()->PopupTutorial && p.Game()->PopupTutorial->IsShown(); }));
    // The controls reach the match controller, not another object that merely shares a name.
    EXPECT_EQ(controls::IMatchLink::Instance.Get(), static_cast<controls::IMatchLink*>(p.Game()));
    p.Click(match::paths::kButtonTutorialOk);
    EXPECT_EQ(p.Game()->TutorialStep, 1);
    p.DragOnCloth();
    const auto steps = p.Pool()->StepCount;
    p.Shoot();
    EXPECT_TRUE(p.ShotPlayed(steps)) << "state " << static_cast<int>(p.Pool()->GetPoolState());
    played = true;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(played);
  EXPECT_EQ(windows, 1);  // a windowed start: the window was asked for
}

// A player who knows the game leaves the tutorial: Escape at the welcome popup, Escape while the
// cue instruction shows, or the popup's close button. Each counts as finished (the key is
// stored, sign-in begins) and the next start goes straight to sign-in.
class TutorialSkipTest : public StartPathTest, public ::testing::WithParamInterface<int> {};

TEST_P(TutorialSkipTest, SkippingCountsAsFinished) {
  const int way = GetParam();
  bool skipped = false;
  const int rc = Run({}, [&](Player& p) {
    ASSERT_TRUE(p.InGame());
    ASSERT_EQ(CGlobal::PoolMode, EPoolMode::Tutorial);
    ASSERT_TRUE(p.RunUntil([&] { return p.Game()->PopupTutorial->IsShown(); }));
    EXPECT_TRUE(p.engine.FindObject("Canvas/TutorialSkip")->ActiveSelf());  // the player is told how
    if (way == 0) {
      p.engine.InputKey(host::Key::Back, false);
    } else if (way == 1) {
      p.Click(match::paths::kButtonTutorialOk);
      ASSERT_EQ(p.Game()->TutorialStep, 1);
      p.engine.InputKey(host::Key::Back, false);
    } else {
      p.RunUntil([] { return false; }, 1);  // the popup has opened: its corner stands still
      p.Click("Canvas/Popups/PopupTutorial/ButtonClose");
    }
    p.Frame();
    EXPECT_EQ(host::Settings().GetInt("TutorialCompeleted", 0), 1);
    EXPECT_FALSE(p.Game()->PopupTutorial->IsOpen());
    EXPECT_FALSE(p.engine.FindObject(match::paths::kPanelTutorial)->ActiveSelf());
    EXPECT_FALSE(p.engine.FindObject("Canvas/TutorialSkip")->ActiveSelf());
    EXPECT_EQ(p.Game()->TutorialStep, 3);
    // A second Escape starts nothing twice.
    p.engine.InputKey(host::Key::Back, false);
    p.Frame();
    skipped = true;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(skipped);
  EXPECT_EQ(host::SettingsStore(host::DefaultSettingsFile()).GetInt("TutorialCompeleted", 0), 1);
}

std::string SkipWayName(const ::testing::TestParamInfo<int>& way) {
  const char* names[] = {"EscapeAtWelcome", "EscapeWhileAiming", "CloseButton"};
  return names[way.param];
}
INSTANTIATE_TEST_SUITE_P(Ways, TutorialSkipTest, ::testing::Values(0, 1, 2), SkipWayName);

// A returning player: the tutorial is done and the account is stored. --server points the run at
// the scripted server; it logs in with the stored account and reaches Home.
TEST_F(StartPathTest, ReturningPlayerLogsInWithTheStoredAccount) {
  {
    host::SettingsStore settings(host::DefaultSettingsFile());
    settings.SetInt("TutorialCompeleted", 1);
    settings.SetString("UserName", "dev_77");
    ASSERT_TRUE(host::EnsureDir(host::DefaultCredentialFile().parent_path()));
    host::MakeFileCredentialStore(host::DefaultCredentialFile())->Set("Password", "Zq-81!secretPw");
  }
  ScriptedServer server;
  bool home = false;
  const int rc = Run({"--server", "127.0.0.1:" + std::to_string(server.Port())}, [&](Player& p) {
    ASSERT_TRUE(p.RunUntilReal([&] { return server.WaitForClient(Millis(1)); }));
    std::optional<testsupport::RecordedFrame> login;
    ASSERT_TRUE(p.RunUntilReal([&] { return (login = server.NextFrame(Millis(1))).has_value(); }));
    EXPECT_EQ(login->Id, 100);
    // Holding the password: the process cannot be dumped or attached to.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    ASSERT_TRUE(server.SendFrame(50, LoginAccepted()));
    home = p.RunUntilReal([&] { return p.Scene() == "Home"; });
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(home);
}

// Each --mode of the README, on the headless back end: the table opens in that mode and takes a
// drag and a shot.
struct ModeCase {
  const char* Mode;
  EPoolMode Expected;
};

class StartModeTest : public StartPathTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StartModeTest, OpensTheTableAndTakesADragAndAShot) {
  const ModeCase c = GetParam();
  bool played = false;
  const int rc = Run({"--headless", "--mode", c.Mode}, [&](Player& p) {
    ASSERT_TRUE(p.InGame());
    EXPECT_EQ(p.Pool()->PoolMode, c.Expected);
    if (c.Expected == EPoolMode::Tutorial) {
      ASSERT_TRUE(p.RunUntil([&] { return p.Game()->PopupTutorial->IsShown(); }));
      p.Click(match::paths::kButtonTutorialOk);
    }
    p.DragOnCloth();
    const auto steps = p.Pool()->StepCount;
    p.Shoot();
    EXPECT_TRUE(p.ShotPlayed(steps)) << "state " << static_cast<int>(p.Pool()->GetPoolState());
    played = true;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(played);
  EXPECT_EQ(windows, 0);  // --headless never asks for a window
}

INSTANTIATE_TEST_SUITE_P(Modes, StartModeTest,
                         ::testing::Values(ModeCase{"single1", EPoolMode::Single1}, ModeCase{"single2", EPoolMode::Single2},
                                           ModeCase{"training", EPoolMode::Training},
                                           ModeCase{"tutorial", EPoolMode::Tutorial}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.Mode); });

// The README's other start options, each through the same run: the table opens, and what the
// option promises is there.
struct OptionCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* LogLine;  // a line the log file must hold afterwards ("" for none)
};

class StartOptionTest : public StartPathTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(StartOptionTest, OpensTheTable) {
  const OptionCase& c = GetParam();
  std::vector<std::string> args = {"--headless", "--mode", "training"};
  args.insert(args.end(), c.Args.begin(), c.Args.end());
  bool opened = false;
  EXPECT_EQ(Run(args, [&](Player& p) { opened = p.InGame(); }), 0);
  EXPECT_TRUE(opened);
  host::CloseLogFile();
  if (*c.LogLine) {
    EXPECT_NE(testsupport::ReadFile(tmp.Path() / "state" / "rackmoor" / "rackmoor.log").find(c.LogLine), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, StartOptionTest,
                         ::testing::Values(OptionCase{"TraceUi", {"--trace-ui"}, "UI scene Game"},
                                           OptionCase{"Verbose", {"--verbose"}, ""},
                                           OptionCase{"SimulatedProviders", {"--providers", "simulated"}, ""}),
                         [](const ::testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.Name); });

// --headless with --quit-after runs the real main loop (real time) and ends by itself.
TEST_F(StartPathTest, HeadlessRunEndsAfterQuitAfter) {
  EXPECT_EQ(Run({"--headless", "--mode", "training", "--quit-after", "0.3"}, nullptr), 0);
}

// Usage errors end the run before anything starts.
TEST_F(StartPathTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Run({"--mode", "nosuchmode"}, nullptr), 2);
  EXPECT_EQ(Run({"--server"}, nullptr), 2);
  EXPECT_EQ(windows, 0);
}

}  // namespace
