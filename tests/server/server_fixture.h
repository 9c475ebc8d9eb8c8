// An in-process game server on an ephemeral port with its own store, and the sign-in steps every
// server test starts with. The store is a SQLite file of the test's own, or, when CTest runs the suite
// a second time with RACKMOOR_TEST_STORE=postgresql, a fresh database on the run's shared PostgreSQL.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/server.h"
#include "server/log.h"
#include "server/wire_util.h"
#include "wire_client.h"
#include "support/temp_env.h"
#include "support/temp_postgres.h"
#include "wire/protocol.h"

namespace servertest {

using namespace rackmoor::wire;
namespace srv = rackmoor::server;

inline CPacket Identified(int Id) {
  CPacket p(Id);
  p.WriteString("iOS", MAX_VERSION_LENGTH);
  p.WriteInt(1);
  p.WriteString("1.0", MAX_VERSION_LENGTH);
  p.WriteString("0", MAX_SESSION_LENGTH);
  p.WriteString("iPhone", MAX_SESSION_LENGTH);
  return p;
}

inline CPacket LoginRequest(const std::string& Name, const std::string& Password) {
  CPacket p(MT_LOGIN);
  p.WriteString(Name, MAX_USERNAME_LENGTH);
  p.WriteString(Password, MAX_PASSWORD_LENGTH);
  p.WriteString("iOS", MAX_VERSION_LENGTH);
  p.WriteInt(1);
  p.WriteString("1.0", MAX_VERSION_LENGTH);
  p.WriteString("0", MAX_SESSION_LENGTH);
  p.WriteString("iPhone", MAX_SESSION_LENGTH);
  return p;
}

struct Credentials {
  std::string Name, Password;
};

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    srv::SetLogLevel(srv::LogLevel::Error);
    ASSERT_TRUE(Tmp.Made());
    const testsupport::TestStore store = testsupport::TestStoreIn(Tmp.Path());
    if (store.Skip) GTEST_SKIP() << store.Why;
    ASSERT_FALSE(store.Url.empty()) << store.Why;
    StoreUrl = store.Url;
    StartServer();
  }
  bool UsePostgres() const { return StoreUrl.rfind("postgresql:", 0) == 0; }
  void TearDown() override { StopServer(); }

  // Hook for tests that change the data or limits before the start.
  virtual void Adjust(srv::ServerOptions&) {}

  void StartServer() {
    srv::ServerOptions o;
    o.ListenPort = 0;
    o.Store.Url = StoreUrl;
    o.Store.FullSync = false;  // the tests need no power-loss durability
    Adjust(o);
    Srv = std::make_unique<srv::Server>(o);
    Srv->Start();
  }
  void StopServer() {
    if (!Srv) return;
    Srv->Stop();
    Srv->Wait();
    Srv.reset();
  }
  int Port() const { return Srv->Port(); }

  Credentials Register(WireClient& C) {
    EXPECT_TRUE(C.Send(Identified(MT_AUTO_REGISTER)));
    auto a = C.NextWithId(MT_AUTO_REGISTER);
    if (!a) {
      ADD_FAILURE() << "no registration answer";
      return {};
    }
    EXPECT_EQ(a->ReadInt(), 0);
    Credentials c;
    c.Name = a->ReadString(MAX_USERNAME_LENGTH);
    c.Password = a->ReadString(MAX_PASSWORD_LENGTH);
    return c;
  }

  // The login result, read from position 0 by the caller.
  std::optional<CPacket> Login(WireClient& C, const Credentials& Who) {
    EXPECT_TRUE(C.Send(LoginRequest(Who.Name, Who.Password)));
    return C.NextWithId(MT_LOGIN_RESULT);
  }

  // A fresh account, signed in on a new connection.
  std::unique_ptr<WireClient> SignedInClient(Credentials* Out = nullptr) {
    auto c = std::make_unique<WireClient>(Port());
    EXPECT_TRUE(c->Ok());
    const Credentials who = Register(*c);
    auto r = Login(*c, who);
    EXPECT_TRUE(r.has_value());
    if (r) {
      EXPECT_EQ(r->ReadIntAt(0), 0);
    }
    // The badges that follow every sign-in.
    EXPECT_TRUE(c->NextWithId(MT_NOTIFY_QUEST));
    if (Out) *Out = who;
    return c;
  }

  testsupport::TempDir Tmp{"rackmoor-server"};
  std::string StoreUrl;  // the server's --db, the same across a restart within the test
  std::unique_ptr<srv::Server> Srv;
};

}  // namespace servertest
