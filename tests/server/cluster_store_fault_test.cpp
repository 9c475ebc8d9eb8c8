// The cluster as an operator runs it (scripts/cluster: PostgreSQL, nats-server, three nodes) while
// PostgreSQL stops and starts again: requests on every node get the protocol's error answer while it
// is down, the nodes and their players' connections stay, the same requests succeed once it is back,
// and nothing of the refused attempts was applied.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "server/store.h"
#include "server_fixture.h"
#include "support/run_command.h"
#include "support/temp_env.h"
#include "wire/protocol.h"

namespace servertest {
namespace {

using Ms = std::chrono::milliseconds;
const std::string kCluster = std::string(RACKMOOR_SOURCE_DIR) + "/scripts/cluster";

std::string FirstLine(const std::filesystem::path& P) {
  std::string s = testsupport::ReadFile(P);
  return s.substr(0, s.find('\n'));
}

struct Answer {
  int Result = -1;
  std::string Text;
  double Gold = -1;
};

Answer BuyOak(WireClient& C) {
  CPacket p(MT_BIA_BUY_CUE);
  p.WriteInt(2);  // the oak cue, 2000 of a new account's 5000
  EXPECT_TRUE(C.Send(p));
  auto a = C.NextWithId(MT_BIA_BUY_CUE, Ms(8000));
  Answer r;
  if (!a) return r;
  r.Result = a->ReadInt();
  r.Text = a->ReadString(MAX_MAIL_LENGTH);
  a->ReadInt();
  a->ReadDouble();
  r.Gold = a->ReadDouble();
  return r;
}

class ClusterStoreFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srv::SetLogLevel(srv::LogLevel::Warn);
    ASSERT_TRUE(Tmp.Made());
    if (!std::filesystem::exists("/usr/sbin/nats-server")) GTEST_SKIP() << "nats-server is not installed (scripts/setup)";
    if (testsupport::RunCommand("ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1").status != 0)
      GTEST_SKIP() << "PostgreSQL is not installed (scripts/setup)";
    Dir = Tmp.Path() / "cluster";
    Env = "CLUSTER_DIR=" + testsupport::ShellQuote(Dir.string()) + " CLUSTER_BUILD=" +
          testsupport::ShellQuote(RACKMOOR_BINARY_DIR) + " CLUSTER_SERVER_ARGS='--fast-commit --log-level warn' ";
    const auto r = Cluster("start");
    ASSERT_EQ(r.status, 0) << r.out;
    Started = true;
  }
  void TearDown() override {
    if (Started) Cluster("stop");
  }
  testsupport::CommandResult Cluster(const std::string& Args) {
    return testsupport::RunCommand(Env + testsupport::ShellQuote(kCluster) + " " + Args + " 2>&1");
  }
  // A new player signed in on the node at Port.
  std::unique_ptr<WireClient> Player(int Port) {
    auto c = std::make_unique<WireClient>(Port);
    EXPECT_TRUE(c->Send(Identified(MT_AUTO_REGISTER)));
    auto reg = c->NextWithId(MT_AUTO_REGISTER, Ms(5000));
    if (!reg) {
      ADD_FAILURE() << "no registration on port " << Port;
      return c;
    }
    reg->ReadInt();
    const std::string name = reg->ReadString(MAX_USERNAME_LENGTH);
    const std::string password = reg->ReadString(MAX_PASSWORD_LENGTH);
    EXPECT_TRUE(c->Send(LoginRequest(name, password)));
    auto in = c->NextWithId(MT_LOGIN_RESULT, Ms(5000));
    EXPECT_TRUE(in && in->ReadIntAt(0) == 0) << "sign-in on port " << Port;
    return c;
  }

  testsupport::TempDir Tmp{"rackmoor-cluster-store"};
  std::filesystem::path Dir;
  std::string Env;
  bool Started = false;
};

TEST_F(ClusterStoreFaultTest, RequestsFailWhileThePostgresStoreIsDownAndSucceedAfterNothingHalfApplied) {
  std::vector<int> ports;
  const std::string servers = FirstLine(Dir / "servers");
  for (std::size_t at = 0; (at = servers.find(':', at)) != std::string::npos; ++at)
    ports.push_back(std::atoi(servers.c_str() + at + 1));
  ASSERT_EQ(ports.size(), 3u) << servers;
  std::vector<std::unique_ptr<WireClient>> players;
  for (int port : ports) players.push_back(Player(port));

  const auto down = Cluster("store-down");
  ASSERT_EQ(down.status, 0) << down.out;
  for (auto& p : players) {
    const Answer a = BuyOak(*p);
    EXPECT_EQ(a.Result, 1);
    EXPECT_EQ(a.Text, "The purchase could not be completed. Please try again");
  }
  const auto status = Cluster("status");
  EXPECT_NE(status.out.find("store  PostgreSQL down"), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("node   n1 down"), std::string::npos) << status.out;  // no node fell over
  EXPECT_EQ(status.out.find("node   n2 down"), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("node   n3 down"), std::string::npos) << status.out;

  const auto up = Cluster("store-up");
  ASSERT_EQ(up.status, 0) << up.out;
  for (auto& p : players) {
    Answer a;
    for (int i = 0; i < 50 && a.Result != 0; ++i) {
      a = BuyOak(*p);
      if (a.Result != 0) std::this_thread::sleep_for(Ms(100));
    }
    EXPECT_EQ(a.Result, 0) << a.Text;
    EXPECT_EQ(a.Gold, 3000);  // charged once, on the connection that was kept through the outage
  }

  srv::StoreOptions o;
  o.Url = FirstLine(Dir / "store.url");
  o.PoolSize = 1;
  auto store = srv::OpenStore(o);
  std::promise<std::pair<int, int>> checked;
  store->Submit(
      [&checked](srv::StoreTx& tx) {
        int accounts = 0, unbalanced = 0;
        for (const auto& a : tx.TopUsers(srv::TopOrder::Gold, 100)) {
          ++accounts;
          if (a.Gold != tx.LedgerSum(a.Id) || a.Gold != 3000) ++unbalanced;
        }
        checked.set_value({accounts, unbalanced});
      },
      nullptr);
  const auto [accounts, unbalanced] = checked.get_future().get();
  store->Close();
  EXPECT_EQ(accounts, 3);
  EXPECT_EQ(unbalanced, 0);

  // Every node logged the outage, none the database's password.
  const std::string password = FirstLine(Dir / "pg/password");
  ASSERT_FALSE(password.empty());
  for (const char* node : {"n1", "n2", "n3"}) {
    const std::string log = testsupport::ReadFile(Dir / (std::string(node) + ".err"));
    EXPECT_NE(log.find("store: "), std::string::npos) << node;
    EXPECT_EQ(log.find(password), std::string::npos) << node;
  }
}

}  // namespace
}  // namespace servertest
