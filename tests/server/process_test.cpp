// rackmoor-server as a program: the real game registers against it, restarts and logs in with the
// stored account, and its home data requests are answered; SIGTERM ends the server with 0.
#include <gtest/gtest.h>

#include <fstream>

#include "child_process.h"
#include "support/temp_env.h"

namespace servertest {
namespace {

const std::string kServer = std::string(RACKMOOR_BINARY_DIR) + "/src/server/rackmoor-server";
const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";

class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.Made());
    std::filesystem::create_directories(Home / "config/rackmoor");
    std::ofstream(Home / "config/rackmoor/settings.json") << "{\"TutorialCompeleted\": 1}";
  }
  std::unique_ptr<ChildProcess> StartServer(const std::string& Tag) {
    auto s = std::make_unique<ChildProcess>(
        std::vector<std::string>{kServer, "--listen", "127.0.0.1:0", "--db", "sqlite:" + (Tmp.Path() / "s.db").string(),
                                 "--log-level", "debug"},
        testsupport::EnvVars{}, Tmp.Path(), Tag);
    EXPECT_TRUE(s->WaitFor("listening on")) << s->Err();
    return s;
  }
  std::unique_ptr<ChildProcess> StartGame(int Port, const std::string& Tag) {
    testsupport::EnvVars vars = testsupport::XdgHome(Home);
    vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{kGame, "--headless", "--trace-ui", "--server", "127.0.0.1:" + std::to_string(Port)}, vars,
        Tmp.Path(), Tag);
  }
  testsupport::TempDir Tmp{"rackmoor-server-proc"};
  const std::filesystem::path Home = Tmp.Path() / "home";
};

TEST_F(ServerProcessTest, GameRegistersRestartsAndLogsInWithTheStoredAccount) {
  std::string userName;
  for (int run = 0; run < 2; ++run) {
    auto server = StartServer("server" + std::to_string(run));
    const int port = ListeningPort(server->Out());
    ASSERT_GT(port, 0) << server->Out();
    auto game = StartGame(port, "game" + std::to_string(run));
    ASSERT_TRUE(game->Ok());
    EXPECT_TRUE(game->WaitFor("UI scene Home")) << game->Err() << server->Err();
    // The home scene asks for the featured tables; the server must have answered, not skipped it.
    EXPECT_TRUE(server->WaitFor("featured tables")) << server->Err();
    EXPECT_EQ(game->Stop(), 0);
    const std::string settings = testsupport::ReadFile(Home / "config/rackmoor/settings.json");
    const auto at = settings.find("\"UserName\": \"");
    ASSERT_NE(at, std::string::npos) << settings;
    const std::string name = settings.substr(at + 13, settings.find('"', at + 13) - at - 13);
    if (run == 0) userName = name;
    EXPECT_EQ(name, userName) << "the second run must reuse the stored account";
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
    EXPECT_NE(server->Err().find("stopped"), std::string::npos);
  }
}

TEST_F(ServerProcessTest, BadOptionsAndConfigFailWithAReason) {
  std::ofstream(Tmp.Path() / "bad.json") << "{\"cues\": [{\"id\": 1, \"cost\": -5}]}";
  struct Case {
    std::vector<std::string> Args;
    const char* Expect;
  } cases[] = {
      {{"--listen", "nowhere"}, "--listen wants HOST:PORT"},
      {{"--log-level", "loud"}, "unknown log level"},
      {{"--config", (Tmp.Path() / "bad.json").string()}, "cost: must not be negative"},
      {{"--config", (Tmp.Path() / "missing.json").string()}, "not a readable file"},
      {{"--db", "postgresql://x"}, "no PostgreSQL store"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kServer, "--listen", "127.0.0.1:0", "--db", "sqlite:" + (Tmp.Path() / "x.db").string()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ChildProcess p(args, {}, Tmp.Path(), "bad");
    EXPECT_TRUE(p.WaitFor(c.Expect)) << c.Expect << ": " << p.Err();
    EXPECT_NE(p.Stop(), 0) << c.Expect;
  }
}

}  // namespace
}  // namespace servertest
