// Online matches as a person starts them: rackmoor-server and two unattended games
// (rackmoor --headless --autoplay) on loopback. They are matched, play a frame to its result, and
// the store shows what the result moved; one game drops out mid-frame and comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "server/store.h"
#include "wire/protocol.h"

#include "child_process.h"
#include "support/temp_env.h"

namespace servertest {
namespace {

namespace srv = rackmoor::server;
using Ms = std::chrono::milliseconds;

const std::string kServer = std::string(RACKMOOR_BINARY_DIR) + "/src/server/rackmoor-server";
const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";
const std::string kLoad = std::string(RACKMOOR_BINARY_DIR) + "/tools/rackmoor-load";
constexpr double kStartingGold = 5000;

class OnlineMatchProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Tmp.Made()); }
  std::filesystem::path Home(int i) {
    const auto h = Tmp.Path() / ("home" + std::to_string(i));
    std::filesystem::create_directories(h / "config/rackmoor");
    if (!std::filesystem::exists(h / "config/rackmoor/settings.json"))
      std::ofstream(h / "config/rackmoor/settings.json") << "{\"TutorialCompeleted\": 1}";
    return h;
  }
  std::unique_ptr<ChildProcess> StartServer(std::vector<std::string> Extra = {}, const std::string& Tag = "server") {
    std::vector<std::string> args = {kServer, "--listen", "127.0.0.1:0", "--db", "sqlite:" + Db().string(), "--log-level", "info",
                                     "--fast-commit", "--house-players", "off"};
    args.insert(args.end(), Extra.begin(), Extra.end());
    auto s = std::make_unique<ChildProcess>(args, testsupport::EnvVars{}, Tmp.Path(), Tag);
    EXPECT_TRUE(s->WaitFor("rackmoor-server listening on")) << s->Err();  // stdout, not the log line before it
    return s;
  }
  std::unique_ptr<ChildProcess> StartGame(int Port, int Player, const std::string& Tag, const std::string& Role = "--autoplay") {
    return StartGame("127.0.0.1:" + std::to_string(Port), Player, Tag, Role);
  }
  std::unique_ptr<ChildProcess> StartGame(const std::string& Servers, int Player, const std::string& Tag,
                                          const std::string& Role = "--autoplay") {
    testsupport::EnvVars vars = testsupport::XdgHome(Home(Player));
    vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
    // Game time at eight times the clock: a frame of real-time shots would take minutes.
    return std::make_unique<ChildProcess>(std::vector<std::string>{kGame, "--headless", Role, "--speed", "8", "--trace-ui",
                                                                   "--server", Servers},
                                          vars, Tmp.Path(), Tag);
  }
  std::filesystem::path Db() { return Tmp.Path() / "s.db"; }

  struct Stored {
    double Gold = 0;
    double House = 0;
    int Games = 0;
    int EloSum = 0;
    bool EloMoved = false;
    int History = 0;
  };
  // The store after the server stopped.
  Stored ReadStore() {
    srv::StoreOptions o;
    o.Url = "sqlite:" + Db().string();
    auto store = srv::OpenStore(o);
    std::promise<Stored> done;
    store->Submit(
        [&done](srv::StoreTx& tx) {
          Stored s;
          for (const auto& a : tx.TopUsers(srv::TopOrder::Gold, 10)) {
            s.Gold += a.Gold;
            s.Games += a.Total;
            s.EloSum += a.Elo;
            s.EloMoved = s.EloMoved || a.Elo != 1000;
            s.History += static_cast<int>(tx.History(a.Id, 50).size());
          }
          s.House = tx.HouseGold();
          done.set_value(s);
        },
        [](bool) {});
    Stored s = done.get_future().get();
    store->Close();
    return s;
  }

  testsupport::TempDir Tmp{"rackmoor-match-proc"};
};

TEST_F(OnlineMatchProcessTest, TwoUnattendedGamesPlayAFrameThroughTheServer) {
  auto server = StartServer();
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0);
  auto a = StartGame(port, 1, "gameA");
  auto b = StartGame(port, 2, "gameB");
  ASSERT_TRUE(a->WaitFor("Autoplay: asking for an online match", Ms(30000))) << a->Err();
  EXPECT_TRUE(a->WaitFor("UI scene Game", Ms(30000))) << a->Err();
  // The frame: every strike relayed, re-played by the server and reported by both clients.
  ASSERT_TRUE(a->WaitFor("Autoplay: result", Ms(300000))) << a->Err() << server->Err();
  ASSERT_TRUE(b->WaitFor("Autoplay: result", Ms(30000))) << b->Err();
  // After the result each asks for the next match.
  EXPECT_TRUE(a->WaitFor("Autoplay: asking for an online match\n", Ms(60000)));
  a->Stop();
  b->Stop();
  EXPECT_EQ(server->Stop(SIGTERM), 0);
  const std::string log = server->Err();
  // Both clients' tables ended every shot on the server's table.
  EXPECT_EQ(log.find("desync"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  const Stored s = ReadStore();
  EXPECT_GE(s.Games, 2);
  EXPECT_DOUBLE_EQ(s.Gold + s.House, 2 * kStartingGold) << "gold over both players and the house is conserved";
  EXPECT_GT(s.House, 0);
  EXPECT_TRUE(s.EloMoved);
  EXPECT_EQ(s.EloSum, 2000);
  EXPECT_GE(s.History, 2);
}

TEST_F(OnlineMatchProcessTest, AGameThatDropsOutMidFrameComesBackAndTheFrameIsFinished) {
  auto server = StartServer();
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0);
  auto a = StartGame(port, 1, "gameA");
  auto b = StartGame(port, 2, "gameB");
  ASSERT_TRUE(a->WaitFor("Autoplay: shot 1", Ms(120000)) || b->WaitFor("Autoplay: shot 1", Ms(1000))) << a->Err();
  ASSERT_TRUE(b->WaitFor("UI scene Game", Ms(1000)));
  b->Stop(SIGKILL);  // gone without a word
  ASSERT_TRUE(server->WaitFor("seat kept", Ms(10000))) << server->Err();
  auto back = StartGame(port, 2, "gameB2");
  ASSERT_TRUE(back->WaitFor("UI scene Game", Ms(60000))) << back->Err() << server->Err();
  ASSERT_TRUE(a->WaitFor("Autoplay: result", Ms(300000))) << a->Err() << server->Err();
  ASSERT_TRUE(back->WaitFor("Autoplay: result", Ms(30000))) << back->Err();
  EXPECT_EQ(a->Err().find("(exit)"), std::string::npos) << "the frame was finished, not forfeited";
  a->Stop();
  back->Stop();
  EXPECT_EQ(server->Stop(SIGTERM), 0);
  const Stored s = ReadStore();
  EXPECT_DOUBLE_EQ(s.Gold + s.House, 2 * kStartingGold);
  EXPECT_GE(s.History, 2);
}

// Two servers on one store. The one holding a running frame is killed without a word: both games
// move to the other server, which takes the frame over from its last checkpoint; the frame is
// played to its result there, decided once, and gold is conserved.
TEST_F(OnlineMatchProcessTest, AFrameSurvivesItsServerBeingKilled) {
  auto first = StartServer({}, "serverA");
  auto second = StartServer({}, "serverB");
  const int pa = ListeningPort(first->Out()), pb = ListeningPort(second->Out());
  ASSERT_GT(pa, 0);
  ASSERT_GT(pb, 0);
  const std::string servers = "127.0.0.1:" + std::to_string(pa) + ",127.0.0.1:" + std::to_string(pb);
  auto a = StartGame(servers, 1, "gameA");
  auto b = StartGame(servers, 2, "gameB");
  ASSERT_TRUE(a->WaitFor("Autoplay: shot 2", Ms(120000)) || b->WaitFor("Autoplay: shot 2", Ms(1000))) << a->Err();
  first->Stop(SIGKILL);
  ASSERT_TRUE(second->WaitFor("taken over from node/", Ms(60000))) << second->Err() << a->Err();
  ASSERT_TRUE(a->WaitFor("Autoplay: result", Ms(300000))) << a->Err() << second->Err();
  ASSERT_TRUE(b->WaitFor("Autoplay: result", Ms(30000))) << b->Err();
  EXPECT_NE(a->Err().find("Connection: trying server 127.0.0.1:" + std::to_string(pb)), std::string::npos);
  EXPECT_EQ(a->Err().find("(exit)"), std::string::npos) << "the frame was finished, not forfeited";
  a->Stop();
  b->Stop();
  EXPECT_EQ(second->Stop(SIGTERM), 0);
  const std::string log = second->Err();
  EXPECT_EQ(log.find("desync"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  const Stored s = ReadStore();
  EXPECT_DOUBLE_EQ(s.Gold + s.House, 2 * kStartingGold);
  EXPECT_GE(s.History, 2);
  EXPECT_EQ(s.EloSum, 2000);
}

// A server that was only stopped (SIGSTOP) while its frame was taken over by another comes back
// late: the frame was finished on the other server, and the late one, whose players are gone,
// forfeits its copy after the grace but cannot decide it: the result counts once.
TEST_F(OnlineMatchProcessTest, AServerThatComesBackLateCannotDecideATakenOverFrame) {
  auto first = StartServer({"--reconnect-grace", "3"}, "serverA");
  auto second = StartServer({"--reconnect-grace", "30"}, "serverB");
  const int pa = ListeningPort(first->Out()), pb = ListeningPort(second->Out());
  ASSERT_GT(pa, 0);
  ASSERT_GT(pb, 0);
  auto a = StartGame(pa, 1, "gameA");
  auto b = StartGame(pa, 2, "gameB");
  ASSERT_TRUE(a->WaitFor("Autoplay: shot 2", Ms(120000)) || b->WaitFor("Autoplay: shot 2", Ms(1000))) << a->Err();
  ::kill(first->Id(), SIGSTOP);
  a->Stop(SIGKILL);
  b->Stop(SIGKILL);
  // The same players start again on the other server, which takes the frame over once the first
  // one's heartbeat is old.
  auto a2 = StartGame(pb, 1, "gameA2");
  auto b2 = StartGame(pb, 2, "gameB2");
  ASSERT_TRUE(second->WaitFor("taken over from node/", Ms(60000))) << second->Err();
  ASSERT_TRUE(a2->WaitFor("Autoplay: result", Ms(300000))) << a2->Err() << second->Err();
  ASSERT_TRUE(b2->WaitFor("Autoplay: result", Ms(30000))) << b2->Err();
  a2->Stop();
  b2->Stop();
  ::kill(first->Id(), SIGCONT);
  // Its players' connections are gone: past its grace it forfeits the frame, and is refused.
  ASSERT_TRUE(first->WaitFor("was taken over by another server", Ms(60000))) << first->Err();
  EXPECT_EQ(first->Stop(SIGTERM), 0);
  EXPECT_EQ(second->Stop(SIGTERM), 0);
  const Stored s = ReadStore();
  EXPECT_DOUBLE_EQ(s.Gold + s.House, 2 * kStartingGold);
  EXPECT_EQ(s.History, 2) << "one result for each player, from the second server";
  EXPECT_EQ(s.Games, 2);
}

// The "UI shot end" digests a game traced up to the first line holding Until.
std::vector<std::string> ShotDigests(const std::string& Log, const std::string& Until) {
  std::vector<std::string> out;
  const std::string mark = "UI shot end ";
  const auto end = Log.find(Until);
  for (auto at = Log.find(mark); at != std::string::npos && at < end; at = Log.find(mark, at + 1))
    out.push_back(Log.substr(at + mark.size(), 16));
  return out;
}

// A third game started with --watch finds the running table on its home screen, watches it to the
// result, and its table comes to rest where the players' tables do after every shot it saw.
TEST_F(OnlineMatchProcessTest, AWatchingGameSeesEveryShotEndAsThePlayersDo) {
  auto server = StartServer();
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0);
  auto watcher = StartGame(port, 3, "watcher", "--watch");
  auto a = StartGame(port, 1, "gameA");
  auto b = StartGame(port, 2, "gameB");
  ASSERT_TRUE(watcher->WaitFor("Watch: at the table as a spectator", Ms(60000))) << watcher->Err() << server->Err();
  ASSERT_TRUE(watcher->WaitFor("Watch: result", Ms(300000))) << watcher->Err() << server->Err();
  ASSERT_TRUE(a->WaitFor("Autoplay: result", Ms(30000))) << a->Err();
  ASSERT_TRUE(b->WaitFor("Autoplay: result", Ms(30000))) << b->Err();
  const auto seen = ShotDigests(watcher->Err(), "Watch: result");
  const auto shotsA = ShotDigests(a->Err(), "Autoplay: result");
  const auto shotsB = ShotDigests(b->Err(), "Autoplay: result");
  EXPECT_EQ(shotsA, shotsB);
  // The watcher may have come in after the first shots: what it saw is the end of the frame.
  ASSERT_FALSE(seen.empty()) << watcher->Err();
  ASSERT_LE(seen.size(), shotsA.size());
  EXPECT_EQ(seen, std::vector<std::string>(shotsA.end() - static_cast<std::ptrdiff_t>(seen.size()), shotsA.end()));
  EXPECT_EQ(watcher->Err().find("(exit)"), std::string::npos);
  watcher->Stop();
  a->Stop();
  b->Stop();
  EXPECT_EQ(server->Stop(SIGTERM), 0);
}

// The load tool's match scenario, small: simulated players pair up, play two frames each through
// the real messages, and the server's counters show no desync.
// With several loop threads, so that tables re-play their strikes at the same time.
TEST_F(OnlineMatchProcessTest, LoadToolMatchScenarioPassesItsCheck) {
  auto server = StartServer({"--metrics", "127.0.0.1:0", "--log-level", "warn", "--threads", "3"});
  const int port = ListeningPort(server->Out());
  ASSERT_GT(port, 0);
  const std::string out = server->Out();
  const auto at = out.find("metrics on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << out;
  const int metrics = std::stoi(out.substr(at + 21));
  // Bounded in time: now and then two plain bots meet a rack where neither can reach a ball and
  // foul for minutes on end (they strike at once, so their match clocks hardly run); the check
  // then judges what was played up to the bound.
  ChildProcess load({kLoad, "--server", "127.0.0.1:" + std::to_string(port), "--metrics", "127.0.0.1:" + std::to_string(metrics),
                     "--scenario", "match", "--clients", "8", "--rounds", "2", "--duration", "60", "--check"},
                    {}, Tmp.Path(), "load");
  ASSERT_TRUE(load.Ok());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!load.Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(load.Stop(), 0) << load.Out() << load.Err();
  EXPECT_NE(load.Out().find("\"desyncs\": 0"), std::string::npos) << load.Out();
  EXPECT_NE(load.Out().find("\"strike_relay\""), std::string::npos) << load.Out();
  EXPECT_EQ(server->Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace servertest
