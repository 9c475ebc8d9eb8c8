// The cluster as an operator runs it (scripts/cluster: the store, nats-server, three nodes), and a
// node killed without a word in the middle of a stream of purchases and two running frames: every
// answered purchase and every decided result is in the store, the ledgers balance, and the killed
// node's frames resume on another node once their players have reconnected there.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <fstream>
#include <future>
#include <thread>

#include <sys/wait.h>

#include "server/store.h"
#include "support/run_command.h"
#include "support/temp_env.h"
#include "wire/protocol.h"

#include "child_process.h"
#include "server_fixture.h"

namespace servertest {
namespace {

namespace srv = rackmoor::server;
using Ms = std::chrono::milliseconds;

const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";
const std::string kCluster = std::string(RACKMOOR_SOURCE_DIR) + "/scripts/cluster";
constexpr double kStartingGold = 5000;
constexpr int kCue = 2;  // a cue every new account can pay for once

std::string ReadText(const std::filesystem::path& P) {
  std::ifstream in(P);
  std::string s;
  std::getline(in, s);
  return s;
}

std::vector<int> Ports(const std::string& List) {
  std::vector<int> out;
  for (std::size_t at = 0; (at = List.find(':', at)) != std::string::npos; ++at) out.push_back(std::atoi(List.c_str() + at + 1));
  return out;
}

// A counter of a node's metrics endpoint; -1 when it cannot be read.
double Metric(int Port, const std::string& Name) {
  WireClient c(Port);
  const std::string req = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
  c.SendRaw(std::vector<std::uint8_t>(req.begin(), req.end()));
  std::string all;
  while (auto chunk = c.RawRead(Ms(500))) all += *chunk;
  const auto at = all.find("\n" + Name + " ");
  return at == std::string::npos ? -1 : std::strtod(all.c_str() + at + Name.size() + 2, nullptr);
}

int Count(const std::string& Text, const std::string& What) {
  int n = 0;
  for (auto at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
  return n;
}

class ClusterFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.Made());
    if (!std::filesystem::exists("/usr/sbin/nats-server")) GTEST_SKIP() << "nats-server is not installed (scripts/setup)";
    Dir = Tmp.Path() / "cluster";
    const bool postgres = std::filesystem::exists(std::string(RACKMOOR_SOURCE_DIR) + "/scripts/temp-postgres") &&
                          testsupport::RunCommand("ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1").status == 0;
    Env = "CLUSTER_DIR=" + testsupport::ShellQuote(Dir.string()) + " CLUSTER_BUILD=" +
          testsupport::ShellQuote(RACKMOOR_BINARY_DIR) + " CLUSTER_STORE=" + (postgres ? "postgres" : "sqlite") +
          " CLUSTER_SERVER_ARGS='--house-players off --fast-commit --log-level info' ";
    const auto r = Cluster("start");
    ASSERT_EQ(r.status, 0) << r.out;
    Started = true;
    Servers = ReadText(Dir / "servers");
    ASSERT_EQ(Ports(Servers).size(), 3u) << Servers;
  }
  void TearDown() override {
    if (Started) Cluster("stop");
  }
  testsupport::CommandResult Cluster(const std::string& Args) {
    return testsupport::RunCommand(Env + testsupport::ShellQuote(kCluster) + " " + Args + " 2>&1");
  }
  std::unique_ptr<ChildProcess> StartGame(int Player, const std::string& List) {
    const auto home = Tmp.Path() / ("home" + std::to_string(Player));
    std::filesystem::create_directories(home / "config/rackmoor");
    std::ofstream(home / "config/rackmoor/settings.json") << "{\"TutorialCompeleted\": 1}";
    testsupport::EnvVars vars = testsupport::XdgHome(home);
    vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{kGame, "--headless", "--autoplay", "--speed", "8", "--trace-ui", "--server", List}, vars,
        Tmp.Path(), "game" + std::to_string(Player));
  }

  testsupport::TempDir Tmp{"rackmoor-cluster-fault"};
  std::filesystem::path Dir;
  std::string Env, Servers;
  bool Started = false;
};

// A stream of new players, each registering, signing in and buying one cue on the nodes in turn;
// what was answered is remembered.
struct Purchases {
  struct Answered {
    std::string Name;
    double Gold = 0;
  };
  std::vector<Answered> Done;
  std::atomic<bool> Stop{false};
  int Tried = 0;

  void Run(const std::vector<int>& Ports) {
    for (int i = 0; !Stop; ++i) {
      ++Tried;
      WireClient c(Ports[static_cast<std::size_t>(i) % Ports.size()]);
      if (!c.Ok()) continue;  // the killed node
      if (!c.Send(Identified(MT_AUTO_REGISTER))) continue;
      auto reg = c.NextWithId(MT_AUTO_REGISTER, Ms(3000));
      if (!reg || reg->ReadInt() != 0) continue;
      const std::string name = reg->ReadString(MAX_USERNAME_LENGTH);
      const std::string password = reg->ReadString(MAX_PASSWORD_LENGTH);
      if (!c.Send(LoginRequest(name, password))) continue;
      auto in = c.NextWithId(MT_LOGIN_RESULT, Ms(3000));
      if (!in || in->ReadIntAt(0) != 0) continue;
      CPacket buy(MT_BIA_BUY_CUE);
      buy.WriteInt(kCue);
      if (!c.Send(buy)) continue;
      auto a = c.NextWithId(MT_BIA_BUY_CUE, Ms(3000));
      if (!a || a->ReadInt() != 0) continue;
      a->ReadString(MAX_MAIL_LENGTH);
      a->ReadInt();
      a->ReadDouble();
      Done.push_back({name, a->ReadDouble()});
    }
  }
};

TEST_F(ClusterFaultTest, ANodeKilledDuringPurchasesAndMatchesLosesNothingAndItsFramesResumeElsewhere) {
  const std::vector<int> ports = Ports(Servers);
  // Both frames start on n1 (first in the games' list); the purchases go to every node.
  auto a = StartGame(1, Servers), b = StartGame(2, Servers), c = StartGame(3, Servers), d = StartGame(4, Servers);
  Purchases stream;
  std::thread buyer([&] { stream.Run(ports); });
  ASSERT_TRUE(a->WaitFor("Autoplay: shot 2", Ms(120000)) || b->WaitFor("Autoplay: shot 2", Ms(1000))) << a->Err();
  ASSERT_TRUE(c->WaitFor("Autoplay: shot 2", Ms(120000)) || d->WaitFor("Autoplay: shot 2", Ms(1000))) << c->Err();
  // A frame may have ended early (an 8-ball on the break): what n1 plays when it dies is what must
  // resume; the others play on from the lobby.
  const double playing = Metric(std::atoi(ReadText(Dir / "n1.mport").c_str()), "rackmoor_match_playing");
  std::vector<int> resultsBefore;
  for (auto* g : {a.get(), b.get(), c.get(), d.get()}) resultsBefore.push_back(Count(g->Err(), "Autoplay: result"));
  const auto killed = Cluster("kill n1");
  ASSERT_EQ(killed.status, 0) << killed.out;
  ASSERT_GE(playing, 1) << "a frame was running on n1";
  {
    int i = 0;
    for (auto* g : {a.get(), b.get(), c.get(), d.get()}) {
      const int before = resultsBefore[static_cast<std::size_t>(i++)];
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
      while (Count(g->Err(), "Autoplay: result") <= before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(Ms(100));
      ASSERT_GT(Count(g->Err(), "Autoplay: result"), before) << g->Err() << testsupport::ReadFile(Dir / "n2.err");
    }
  }
  stream.Stop = true;
  buyer.join();
  for (auto* g : {a.get(), b.get(), c.get(), d.get()}) {
    EXPECT_EQ(g->Err().find("(exit)"), std::string::npos) << "resumed and finished, not forfeited";
    g->Stop();
  }
  const std::string n2 = testsupport::ReadFile(Dir / "n2.err");
  // Each game is adopted once. Usually the log names n1; when the claiming connection closed before
  // its answer came back, the next connection finds the game already this node's ("this node").
  EXPECT_EQ(Count(n2, " taken over from "), static_cast<int>(playing)) << "every frame of n1 resumed on n2\n" << n2;
  EXPECT_EQ(n2.find("desync"), std::string::npos) << n2;
  ASSERT_GT(stream.Done.size(), 3u) << "purchases answered before and after the kill";
  ASSERT_EQ(WEXITSTATUS(Cluster("status").status), 1) << "n1 stays down";

  // The store as the surviving nodes keep it.
  srv::StoreOptions o;
  o.Url = ReadText(Dir / "store.url");
  auto store = srv::OpenStore(o);
  struct Seen {
    int Accounts = 0, Unbalanced = 0, Players = 0, Results = 0, Twice = 0, Missing = 0;
    double PlayerGold = 0, House = 0;
  };
  std::promise<Seen> seen;
  store->Submit(
      [&](srv::StoreTx& tx) {
        Seen s;
        for (const auto& p : stream.Done) {
          const auto secret = tx.SecretByName(p.Name);
          const auto acc = secret ? tx.AccountById(secret->Id) : std::nullopt;
          const auto cues = acc ? tx.OwnedItems(acc->Id, srv::ItemKind::Cue) : std::vector<int>{};
          if (!acc || acc->Gold != p.Gold || std::find(cues.begin(), cues.end(), kCue) == cues.end()) ++s.Missing;
        }
        for (const auto& acc : tx.TopUsers(srv::TopOrder::Gold, 100000)) {
          ++s.Accounts;
          if (std::abs(tx.LedgerSum(acc.Id) - acc.Gold) > 1e-6) ++s.Unbalanced;
          if (acc.Total == 0) continue;
          ++s.Players;
          s.PlayerGold += acc.Gold;
          std::set<std::string> games;
          for (const auto& h : tx.History(acc.Id, 100)) {
            ++s.Results;
            if (!games.insert(h.GameId).second) ++s.Twice;
          }
        }
        s.House = tx.HouseGold();
        seen.set_value(s);
      },
      [](bool) {});
  const Seen s = seen.get_future().get();
  store->Close();
  EXPECT_EQ(s.Missing, 0) << "an answered purchase is not in the store (of " << stream.Done.size() << ")";
  EXPECT_EQ(s.Unbalanced, 0) << "ledger and gold disagree";
  EXPECT_EQ(s.Players, 4);
  EXPECT_GE(s.Results, 4) << "both frames decided, each player's result stored";
  EXPECT_EQ(s.Twice, 0) << "a frame decided twice";
  EXPECT_DOUBLE_EQ(s.PlayerGold + s.House, 4 * kStartingGold) << "gold over the players and the house is conserved";
}

// Two unattended games, each on its own node of the cluster: matched across the nodes, they play a
// frame to its result, and the store shows it once with gold conserved.
TEST_F(ClusterFaultTest, TwoGamesOnDifferentNodesPlayAFrameToItsResult) {
  const std::vector<int> ports = Ports(Servers);
  auto a = StartGame(1, "127.0.0.1:" + std::to_string(ports[0]));
  ASSERT_TRUE(a->WaitFor("Autoplay: asking for an online match", Ms(60000))) << a->Err();
  auto b = StartGame(2, "127.0.0.1:" + std::to_string(ports[1]));
  ASSERT_TRUE(a->WaitFor("Autoplay: result", Ms(300000))) << a->Err() << testsupport::ReadFile(Dir / "n1.err");
  ASSERT_TRUE(b->WaitFor("Autoplay: result", Ms(30000))) << b->Err() << testsupport::ReadFile(Dir / "n2.err");
  a->Stop();
  b->Stop();
  const std::string n1 = testsupport::ReadFile(Dir / "n1.err"), n2 = testsupport::ReadFile(Dir / "n2.err");
  EXPECT_EQ(n1.find("desync"), std::string::npos) << n1;
  EXPECT_EQ(n2.find("desync"), std::string::npos) << n2;
  srv::StoreOptions o;
  o.Url = ReadText(Dir / "store.url");
  auto store = srv::OpenStore(o);
  std::promise<std::pair<double, int>> seen;
  store->Submit(
      [&](srv::StoreTx& tx) {
        double gold = tx.HouseGold();
        int results = 0;
        for (const auto& acc : tx.TopUsers(srv::TopOrder::Gold, 100)) {
          gold += acc.Gold;
          results += static_cast<int>(tx.History(acc.Id, 10).size());
        }
        seen.set_value({gold, results});
      },
      [](bool) {});
  const auto [gold, results] = seen.get_future().get();
  store->Close();
  EXPECT_DOUBLE_EQ(gold, 2 * kStartingGold);
  EXPECT_GE(results, 2);
}

}  // namespace
}  // namespace servertest
