// The rackmoor executable as a black box: `rackmoor --headless --server 127.0.0.1:PORT` signs in
// against the scripted server from a fresh settings directory (XDG directories in a temporary
// folder), then again with the stored account; the password reaches only the credential store.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_server.h"
#include "support/temp_env.h"
#include "support/wire_fields.h"

namespace {

using testsupport::Bytes;
using testsupport::Millis;
using testsupport::ReadFile;
using testsupport::ScriptedServer;

const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";
// The scripted server hands this out at registration, and the test then searches each file the
// game wrote for it.
constexpr const char* kPassword = "hb-Secret-7781";

// Short names keep the long record layouts below readable.
constexpr auto& S = testsupport::Fixed;
constexpr auto& I = testsupport::Int;
constexpr auto& D = testsupport::Double;
constexpr auto& Ident = testsupport::Identification;

// Payload of the reply that accepts a login (message 50). The fields carry no names, so their
// order and widths are the format: moving or dropping one shifts everything after it. The user
// name matches the one given out at registration.
Bytes LoginAccepted() {
  return ScriptedServer::Concat({I(0), I(42), I(9001), I(1), I(0), I(0), D(1000), S("dev_hb", 30), S("", 10), D(0),
                                 S("Headless", 30), I(0), D(0), I(1), I(0), S("", 256), I(1), D(0), D(0), S("", 200),
                                 S("", 20), S("", 50), I(0), I(0), S("", 20), I(0), I(1), I(0), S("NL", 10), I(1),
                                 I(100), S("Rookie", 30), I(0), I(1), I(9), I(1000), I(0), S("", 50), S("", 10),
                                 S("", 10)});
}

// One run of the game with its own environment; stopped with SIGTERM (as a load tool would).
class GameProcess {
 public:
  // Starts the game at once and does not wait for it. A failed spawn leaves spawned_ false, which
  // callers check through Spawned().
  GameProcess(const std::filesystem::path& home, int port) {
    testsupport::EnvVars vars = testsupport::XdgHome(home);
    vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");  // no Secret Service: the credential file is used
    std::vector<std::string> env = testsupport::EnvironmentWith(vars);
    std::vector<char*> envp;
    // envp holds pointers into the strings of env, so env must not change or go away before the
    // spawn. args and argv below depend on each other in the same way.
    for (auto& v : env) envp.push_back(v.data());
    // posix_spawn finds the end of both arrays by a null pointer.
    envp.push_back(nullptr);
    std::vector<std::string> args = {kGame, "--headless", "--trace-ui", "--server", "127.0.0.1:" + std::to_string(port)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    errFile_ = (home / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC gives a second run in the same home an empty file, so Stderr() holds the lines of
    // the latest run only.
    posix_spawn_file_actions_addopen(&fa, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns 0 on success and an error number otherwise.
    spawned_ = posix_spawn(&pid_, kGame.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  // A failed ASSERT leaves the test body early; stopping here still ends and reaps the child.
  ~GameProcess() { Stop(); }
  bool Spawned() const { return spawned_; }
  // SIGTERM, then a bounded wait; SIGKILL if it does not end. Returns the exit code (-1: killed).
  int Stop() {
    // Repeated calls return the first result, so a test can call Stop() and the destructor can
    // follow. The guard also matters when the spawn failed: pid_ may still be -1, and kill with -1
    // signals every process the user may signal.
    if (!spawned_ || done_) return code_;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, which lets the loop check the
    // deadline.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(Millis(10));
    }
    done_ = true;
    // A child ended by a signal has no exit code and gives -1. Expecting 0 from Stop() therefore
    // also proves that the game handles SIGTERM and leaves by itself.
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code_;
  }
  // Reads the file afresh on each call, so it can be polled while the game is still writing.
  std::string Stderr() const { return ReadFile(errFile_); }

 private:
  pid_t pid_ = -1;
  bool spawned_ = false;
  bool done_ = false;
  int code_ = -1;
  std::string errFile_;
};

class HeadlessSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(tmp.Made());
    // A fresh install whose tutorial is done: no stored account, the next start signs in.
    std::filesystem::create_directories(home / "config/rackmoor");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // game starts.
    std::ofstream(home / "config/rackmoor/settings.json") << "{\"TutorialCompeleted\": 1}";
  }
  // Must stay declared before home, which is initialised from it.
  testsupport::TempDir tmp{"rackmoor-headless"};
  const std::filesystem::path home = tmp.Path();
};

// Both runs share home, so what the first stores is the input of the second. Each run has its own
// server and port.
TEST_F(HeadlessSignInTest, RegistersOnTheFirstRunAndLogsInWithTheStoredAccountOnTheNext) {
  {
    ScriptedServer server(Millis(10000));
    // Declared after the server and so destroyed before it: the game is stopped while its server
    // still exists.
    GameProcess game(home, server.Port());
    ASSERT_TRUE(game.Spawned());
    ASSERT_TRUE(server.WaitForClient()) << game.Stderr();
    auto reg = server.NextFrame();
    ASSERT_TRUE(reg) << game.Stderr();
    EXPECT_EQ(reg->Id, 38);
    // The 8-byte frame header plus the 124 bytes of identification.
    EXPECT_EQ(reg->Length, 8 + 124);
    EXPECT_EQ(reg->Payload, Ident());
    // The server chooses the name and password, and the login that follows must repeat exactly
    // these.
    ASSERT_TRUE(server.SendFrame(38, ScriptedServer::Concat({I(0), S("dev_hb", 30), S(kPassword, 50)})));
    auto login = server.NextFrame();
    ASSERT_TRUE(login) << game.Stderr();
    EXPECT_EQ(login->Id, 100);
    EXPECT_EQ(login->Payload, ScriptedServer::Concat({S("dev_hb", 30), S(kPassword, 50), Ident()}));
    ASSERT_TRUE(server.SendFrame(50, LoginAccepted()));
    auto hot = server.NextFrame();  // sent once the home scene activates
    ASSERT_TRUE(hot) << game.Stderr();
    EXPECT_EQ(hot->Id, 63);
    // The payload is the game kind alone, 9 for pool (POOL_GAME_KIND).
    EXPECT_EQ(hot->Payload, I(9));
    // Stopping first means the process has exited before its output, settings and log are read.
    EXPECT_EQ(game.Stop(), 0);
    const std::string err = game.Stderr();
    EXPECT_NE(err.find("UI scene Home"), std::string::npos) << err;
    EXPECT_EQ(err.find(kPassword), std::string::npos);
  }
  const std::string settings = ReadFile(home / "config/rackmoor/settings.json");
  EXPECT_NE(settings.find("\"UserName\": \"dev_hb\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find(kPassword), std::string::npos);
  // Not even a key with this word may appear in the settings.
  EXPECT_EQ(settings.find("Password"), std::string::npos);
  // The password is expected in this file because the empty bus address rules out the Secret
  // Service.
  EXPECT_NE(ReadFile(home / "data/rackmoor/credentials.json").find(kPassword), std::string::npos);
  const std::string log = ReadFile(home / "state/rackmoor/rackmoor.log");
  EXPECT_NE(log.find("UI scene Home"), std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);

  // The second start logs in with the stored account at once.
  {
    ScriptedServer server(Millis(10000));
    GameProcess game(home, server.Port());
    ASSERT_TRUE(server.WaitForClient()) << game.Stderr();
    auto login = server.NextFrame();
    ASSERT_TRUE(login) << game.Stderr();
    // Login as the very first frame shows that the game did not register a second time.
    EXPECT_EQ(login->Id, 100);
    // 204 is 30 for the name, 50 for the password and 124 for the identification.
    EXPECT_EQ(login->Length, 8 + 204);
    EXPECT_EQ(login->Payload, ScriptedServer::Concat({S("dev_hb", 30), S(kPassword, 50), Ident()}));
    ASSERT_TRUE(server.SendFrame(50, LoginAccepted()));
    auto hot = server.NextFrame();
    ASSERT_TRUE(hot) << game.Stderr();
    EXPECT_EQ(hot->Id, 63);
    EXPECT_EQ(game.Stop(), 0);
  }
  // Checked again because the second run, which read the password back from storage, has logged
  // too.
  EXPECT_EQ(ReadFile(home / "state/rackmoor/rackmoor.log").find(kPassword), std::string::npos);
}

TEST_F(HeadlessSignInTest, NoServerShowsTheReconnectPopupText) {
  // Opening a listener and closing it again yields a port number on which this server no longer
  // accepts connections.
  ScriptedServer closed;
  const int port = closed.Port();
  closed.StopListening();
  GameProcess game(home, port);
  ASSERT_TRUE(game.Spawned());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls until the text shows up or ten seconds pass. Either can end the loop, so the text is
  // checked once more below.
  while (game.Stderr().find("UI popup PopupReconnect: Cannot connect to server") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Millis(20));
  // The failed connection must not end the game: it is still running with the popup up and exits
  // with 0 when asked.
  EXPECT_EQ(game.Stop(), 0);
  EXPECT_NE(game.Stderr().find("UI popup PopupReconnect: Cannot connect to server"), std::string::npos)
      << game.Stderr();
}

}  // namespace
