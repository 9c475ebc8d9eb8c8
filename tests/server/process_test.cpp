// rackmoor-server as a program: the real game registers against it, restarts and logs in with the
// stored account, and its home data requests are answered; SIGTERM ends the server with 0.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <set>

#include "server/store.h"
#include "wire_client.h"
#include "wire/protocol.h"

#include "child_process.h"
#include "support/temp_env.h"
#include "support/temp_postgres.h"

namespace servertest {
namespace {

const std::string kServer = std::string(RACKMOOR_BINARY_DIR) + "/src/server/rackmoor-server";
const std::string kLoad = std::string(RACKMOOR_BINARY_DIR) + "/tools/rackmoor-load";
const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";

class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.Made());
    std::filesystem::create_directories(Home / "config/rackmoor");
    std::ofstream(Home / "config/rackmoor/settings.json") << "{\"TutorialCompeleted\": 1}";
  }
  std::unique_ptr<ChildProcess> StartServer(const std::string& Tag, std::vector<std::string> Extra = {},
                                           const std::string& Db = {}) {
    std::vector<std::string> args = {kServer, "--listen", "127.0.0.1:0", "--db",
                                     Db.empty() ? "sqlite:" + (Tmp.Path() / "s.db").string() : Db, "--log-level", "debug"};
    args.insert(args.end(), Extra.begin(), Extra.end());
    auto s = std::make_unique<ChildProcess>(args, testsupport::EnvVars{}, Tmp.Path(), Tag);
    EXPECT_TRUE(s->WaitFor("rackmoor-server listening on")) << s->Err();  // stdout, not the log line before it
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
  auto running = StartServer("running");
  const std::string taken = "127.0.0.1:" + std::to_string(ListeningPort(running->Out()));
  struct Case {
    std::vector<std::string> Args;
    const char* Expect;
  } cases[] = {
      {{"--listen", "nowhere"}, "--listen wants HOST:PORT"},
      {{"--log-level", "loud"}, "unknown log level"},
      {{"--config", (Tmp.Path() / "bad.json").string()}, "cost: must not be negative"},
      {{"--config", (Tmp.Path() / "missing.json").string()}, "not a readable file"},
      {{"--db", "postgresql://u:hidden@127.0.0.1:1/x"}, "cannot open the store postgresql://u:***@127.0.0.1:1/x"},
      {{"--db", "postgresql:x"}, "a PostgreSQL store is named postgresql://"},
      {{"--db-pool", "0"}, "--db-pool wants 1..256"},
      {{"--listen", taken}, "cannot listen"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kServer, "--listen", "127.0.0.1:0", "--db", "sqlite:" + (Tmp.Path() / "x.db").string()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ChildProcess p(args, {}, Tmp.Path(), "bad");
    EXPECT_TRUE(p.WaitFor(c.Expect)) << c.Expect << ": " << p.Err();
    EXPECT_NE(p.Stop(), 0) << c.Expect;
  }
}

// scripts/play with nothing configured: a local server starts, the game signs in against it, and
// the server is gone when the game ends.
TEST_F(ServerProcessTest, PlayScriptStartsALocalServerAndStopsItWithTheGame) {
  testsupport::EnvVars vars = testsupport::XdgHome(Home);
  vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
  vars.emplace_back("RACKMOOR_PLAY_SKIP_BUILD", "1");
  vars.emplace_back("RACKMOOR_BUILD_DIR", RACKMOOR_BINARY_DIR);
  vars.emplace_back("RACKMOOR_SERVER", "");
  ChildProcess play({std::string(RACKMOOR_SOURCE_DIR) + "/scripts/play", "--headless", "--trace-ui", "--quit-after", "3"},
                    vars, Tmp.Path(), "play");
  ASSERT_TRUE(play.Ok());
  EXPECT_TRUE(play.WaitFor("UI scene Home", std::chrono::milliseconds(30000))) << play.Err();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!play.Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(play.Stop(), 0) << play.Err();
  const std::string out = testsupport::ReadFile(Home / "state/rackmoor-server/play-server.out");
  const int port = ListeningPort(out);
  ASSERT_GT(port, 0) << out;
  WireClient probe(port);
  EXPECT_FALSE(probe.Ok()) << "the local server outlived the game";
  EXPECT_TRUE(std::filesystem::exists(Home / "data/rackmoor-server/rackmoor.db"));
}

TEST_F(ServerProcessTest, LoadToolJourneyPassesItsCheck) {
  auto server = StartServer("server", {"--config", std::string(RACKMOOR_DATA_DIR) + "/server.json"});
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0);
  ChildProcess load({kLoad, "--server", "127.0.0.1:" + std::to_string(port), "--clients", "12", "--concurrency", "4",
                     "--check"},
                    {}, Tmp.Path(), "load");
  ASSERT_TRUE(load.Ok());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!load.Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(load.Stop(), 0) << load.Out() << load.Err();
  EXPECT_NE(load.Out().find("\"unexpected_answers\": 0"), std::string::npos) << load.Out();
  EXPECT_NE(load.Out().find("\"buy_cue\""), std::string::npos);
  EXPECT_EQ(server->Stop(SIGTERM), 0);
}

// The server on a PostgreSQL store, as the README starts it: the load tool's journey passes its check,
// and the database's password appears in nothing the server prints.
TEST_F(ServerProcessTest, PostgresStoreServesTheLoadJourney) {
  auto& pg = testsupport::SharedPostgres();
  if (pg.Missing()) GTEST_SKIP() << pg.Why();
  ASSERT_TRUE(pg.Ok()) << pg.Why();
  const std::string url = pg.FreshDatabase();
  ASSERT_FALSE(url.empty()) << pg.Why();
  const std::string password = url.substr(url.find(':', 14) + 1, url.find('@') - url.find(':', 14) - 1);
  auto server = StartServer("server", {"--db-pool", "4"}, url);
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0) << server->Err();
  ChildProcess load({kLoad, "--server", "127.0.0.1:" + std::to_string(port), "--clients", "12", "--concurrency", "4",
                     "--check"},
                    {}, Tmp.Path(), "load");
  ASSERT_TRUE(load.Ok());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!load.Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(load.Stop(), 0) << load.Out() << load.Err();
  EXPECT_NE(load.Out().find("\"unexpected_answers\": 0"), std::string::npos) << load.Out();
  EXPECT_EQ(server->Stop(SIGTERM), 0);
  EXPECT_NE(server->Err().find("store: postgresql://rackmoor:***@"), std::string::npos) << server->Err();
  EXPECT_EQ((server->Out() + server->Err()).find(password), std::string::npos);
}

// Purchases stream in on many connections; the server dies by SIGKILL in the middle. After a
// restart every purchase that was answered is owned, and every balance is its ledger's sum.
TEST_F(ServerProcessTest, EveryAnsweredPurchaseSurvivesSigkill) {
  using namespace rackmoor::wire;
  auto server = StartServer("server", {"--log-level", "warn"});
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0);
  constexpr int kPlayers = 24;
  const std::vector<std::pair<int, int>> items = {{MT_BIA_BUY_CUE, 2}, {MT_BIA_BUY_TABLE, 1}, {MT_BIA_BUY_CUE, 8},
                                                  {MT_BIA_BUY_CUE, 2}};
  struct Player {
    std::unique_ptr<WireClient> C;
    std::string Name, Password;
    std::set<std::pair<int, int>> Answered;  // purchases answered with success
  };
  std::vector<Player> players(kPlayers);
  for (Player& p : players) {
    p.C = std::make_unique<WireClient>(port);
    CPacket reg(MT_AUTO_REGISTER);
    ASSERT_TRUE(p.C->Send(reg));
    auto a = p.C->NextWithId(MT_AUTO_REGISTER);
    ASSERT_TRUE(a);
    a->ReadInt();
    p.Name = a->ReadString(MAX_USERNAME_LENGTH);
    p.Password = a->ReadString(MAX_PASSWORD_LENGTH);
    CPacket login(MT_LOGIN);
    login.WriteString(p.Name, MAX_USERNAME_LENGTH);
    login.WriteString(p.Password, MAX_PASSWORD_LENGTH);
    ASSERT_TRUE(p.C->Send(login));
    ASSERT_TRUE(p.C->NextWithId(MT_LOGIN_RESULT));
  }
  // Every player pipelines its purchases; answers are read until half have come, then the kill.
  for (Player& p : players)
    for (const auto& [id, item] : items) {
      CPacket b(id);
      b.WriteInt(item);
      ASSERT_TRUE(p.C->Send(b));
    }
  int answered = 0;
  const int total = kPlayers * static_cast<int>(items.size());
  for (int round = 0; answered < total / 2 && round < 4; ++round)
    for (Player& p : players) {
      auto a = p.C->Next(Millis(50));
      if (!a || (a->Id != MT_BIA_BUY_CUE && a->Id != MT_BIA_BUY_TABLE)) continue;
      ++answered;
      const int result = a->ReadInt();
      a->ReadString(MAX_MAIL_LENGTH);
      const int item = a->ReadInt();
      if (result == 0) p.Answered.insert({a->Id, item});
    }
  ASSERT_GT(answered, 0);
  EXPECT_EQ(server->Stop(SIGKILL), -1);
  for (Player& p : players) p.C.reset();

  auto restarted = StartServer("restarted", {"--log-level", "warn"});
  const int port2 = ListeningPort(restarted->Out());
  ASSERT_GT(port2, 0);
  int checked = 0;
  for (Player& p : players) {
    WireClient c(port2);
    CPacket login(MT_LOGIN);
    login.WriteString(p.Name, MAX_USERNAME_LENGTH);
    login.WriteString(p.Password, MAX_PASSWORD_LENGTH);
    ASSERT_TRUE(c.Send(login));
    ASSERT_TRUE(c.NextWithId(MT_LOGIN_RESULT));
    std::set<std::pair<int, int>> owned;
    for (const auto& [shopId, buyId] : {std::pair{MT_BIA_SHOP, MT_BIA_BUY_CUE}, std::pair{MT_BIA_TABLES, MT_BIA_BUY_TABLE}}) {
      ASSERT_TRUE(c.Send(CPacket(shopId)));
      auto list = c.NextWithId(shopId);
      ASSERT_TRUE(list);
      const int n = list->ReadInt();
      for (int i = 0; i < n; ++i) {
        const int id = list->ReadInt();
        list->ReadString(MAX_USERNAME_LENGTH);
        if (shopId == MT_BIA_SHOP)
          for (int k = 0; k < 4; ++k) list->ReadInt();
        list->ReadDouble();
        if (list->ReadInt() == 1) owned.insert({buyId, id});
        list->ReadInt();
      }
    }
    for (const auto& bought : p.Answered) {
      EXPECT_TRUE(owned.count(bought)) << p.Name << " lost purchase " << bought.second;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ(restarted->Stop(SIGTERM), 0);

  auto store = rackmoor::server::OpenStore({"sqlite:" + (Tmp.Path() / "s.db").string(), false, 8});
  std::promise<int> mismatches;
  store->Submit(
      [&](rackmoor::server::StoreTx& tx) {
        int bad = 0;
        for (const auto& a : tx.TopUsers(rackmoor::server::TopOrder::Gold, 1000))
          if (a.Gold != tx.LedgerSum(a.Id) || a.Gold < 0) ++bad;
        mismatches.set_value(bad);
      },
      nullptr);
  EXPECT_EQ(mismatches.get_future().get(), 0);
  store->Close();
}

}  // namespace
}  // namespace servertest
