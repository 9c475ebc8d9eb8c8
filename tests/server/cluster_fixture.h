// Two (or more) in-process server nodes on one throw-away NATS server and one shared store, and the
// sign-in steps of a player on a chosen node.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "support/nats_server.h"

namespace servertest {

struct Player {
  std::unique_ptr<WireClient> Conn;
  Credentials Who;
  int Account = 0;
  int ClientId = 0;
};

// Polls Cond every 10 ms for up to Timeout.
inline bool WaitUntil(const std::function<bool()>& Cond, Millis Timeout = Millis(10000)) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Cond()) return true;
    std::this_thread::sleep_for(Millis(10));
  }
  return Cond();
}

class ClusterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    srv::SetLogLevel(srv::LogLevel::Error);
    if (!testsupport::NatsServer::Installed()) GTEST_SKIP() << "nats-server is not installed (scripts/setup)";
    ASSERT_TRUE(Tmp.Made());
    Nats = std::make_unique<testsupport::NatsServer>();
    ASSERT_TRUE(Nats->Ok()) << "nats-server did not start";
    for (int i = 0; i < NodeCount(); ++i) Nodes.push_back(StartNode("n" + std::to_string(i + 1)));
    // Every node hears every other before a test begins.
    ASSERT_TRUE(WaitUntil([&] {
      for (auto& n : Nodes)
        if (static_cast<int>(n->Nodes()->Peers().size()) != NodeCount() - 1) return false;
      return true;
    }));
  }
  void TearDown() override {
    for (auto& n : Nodes) {
      n->Stop();
      n->Wait();
    }
    Nodes.clear();
  }

  virtual int NodeCount() const { return 2; }
  virtual void Adjust(srv::ServerOptions&) {}

  std::unique_ptr<srv::Server> StartNode(const std::string& Name) {
    srv::ServerOptions o;
    o.ListenPort = 0;
    o.Store.Url = "sqlite:" + (Tmp.Path() / "store.db").string();
    o.Store.FullSync = false;
    o.BusUrl = Nats->Url();
    o.Cluster.Node = Name;
    // Quick beats so a lost node or a restarted bus is noticed within a test's patience.
    o.Cluster.BeatSeconds = 0.1;
    o.Cluster.ExpireSeconds = 0.8;
    o.Match.HousePlayers = false;
    Adjust(o);
    auto s = std::make_unique<srv::Server>(o);
    s->Start();
    return s;
  }

  srv::Server& Node(int I) { return *Nodes[static_cast<std::size_t>(I)]; }

  Credentials Register(int NodeIndex) {
    WireClient c(Node(NodeIndex).Port());
    EXPECT_TRUE(c.Send(Identified(MT_AUTO_REGISTER)));
    auto a = c.NextWithId(MT_AUTO_REGISTER);
    if (!a) {
      ADD_FAILURE() << "no registration answer";
      return {};
    }
    EXPECT_EQ(a->ReadInt(), 0);
    Credentials who;
    who.Name = a->ReadString(MAX_USERNAME_LENGTH);
    who.Password = a->ReadString(MAX_PASSWORD_LENGTH);
    return who;
  }

  // Signs Who in on the node; Account and ClientId from the login result.
  Player SignIn(int NodeIndex, const Credentials& Who) {
    Player p;
    p.Who = Who;
    p.Conn = std::make_unique<WireClient>(Node(NodeIndex).Port());
    EXPECT_TRUE(p.Conn->Send(LoginRequest(Who.Name, Who.Password)));
    auto r = p.Conn->NextWithId(MT_LOGIN_RESULT);
    EXPECT_TRUE(r.has_value());
    if (!r) return p;
    EXPECT_EQ(r->ReadIntAt(0), 0);
    p.ClientId = r->ReadIntAt(4);
    p.Account = r->ReadIntAt(8);
    EXPECT_TRUE(p.Conn->NextWithId(MT_NOTIFY_QUEST));
    return p;
  }
  Player NewPlayer(int NodeIndex) { return SignIn(NodeIndex, Register(NodeIndex)); }

  // True once node Viewer knows the account is signed in on node Holder.
  bool SeesOn(int Viewer, int Account, int Holder) {
    return WaitUntil([&] {
      const auto n = Node(Viewer).Nodes()->NodeOf(Account);
      return n && *n == Node(Holder).Nodes()->Node();
    });
  }

  testsupport::TempDir Tmp{"rackmoor-cluster"};
  std::unique_ptr<testsupport::NatsServer> Nats;
  std::vector<std::unique_ptr<srv::Server>> Nodes;
};

}  // namespace servertest
