// Server nodes joined by a NATS bus: presence, invitations and notifications across nodes, one
// connection per account over the cluster, a restarted bus, and bus messages as bad input.
#include "cluster_fixture.h"

#include <cstring>
#include <future>
#include <limits>
#include <map>

#include "server/bus_message.h"
#include "server/cluster.h"

namespace servertest {
namespace {

namespace bus = rackmoor::server::bus;

CPacket Ints(int Id, std::initializer_list<int> V) {
  CPacket p(Id);
  for (int v : V) p.WriteInt(v);
  return p;
}

class ClusterTest : public ClusterFixture {};

TEST_F(ClusterTest, NotificationsAndInvitationsReachAPlayerOnTheOtherNode) {
  Player a = NewPlayer(0);
  Player b = NewPlayer(1);
  ASSERT_NE(a.ClientId / 2000000, b.ClientId / 2000000) << "the nodes hand out client ids from one block";
  ASSERT_TRUE(SeesOn(0, b.Account, 1));
  ASSERT_TRUE(SeesOn(1, a.Account, 0));

  // Following: the follower's answer, then the followed player's notice on the other node.
  ASSERT_TRUE(a.Conn->Send(Ints(MT_ADD_FRIEND, {b.Account, 1})));
  auto answer = a.Conn->NextWithId(MT_ADD_FRIEND);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->ReadIntAt(4 + 30 + 256), 0);
  auto notice = b.Conn->NextWithId(MT_ACCEPT_FRIEND);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->ReadInt(), a.Account);
  EXPECT_EQ(notice->ReadInt(), 1);

  // The friend list on node 1 shows the friend on node 2 as online.
  ASSERT_TRUE(a.Conn->Send(CPacket(MT_FRIEND_LIST)));
  auto list = a.Conn->NextWithId(MT_FRIEND_LIST);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ReadInt(), 1);
  EXPECT_EQ(list->ReadInt(), 1);
  EXPECT_EQ(list->ReadInt(), b.Account);

  // An invitation crosses the bus with the inviter's record.
  ASSERT_TRUE(a.Conn->Send(Ints(MT_INVITE2, {b.Account, 9})));
  auto invite = b.Conn->NextWithId(MT_INVITE2);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->ReadIntAt(4 + 4 + 8), a.Account);

  // New mail stored by node 1 for the player on node 2: the badge there shows the unread count.
  auto& core = Node(0).Core();
  const std::int64_t to = b.Account;
  std::promise<bool> stored;
  core.Db.Submit([to](srv::StoreTx& tx) { tx.AddMail(to, "Prize", "You won a cue", "2026-12-23"); },
                 [&stored](bool ok) { stored.set_value(ok); });
  ASSERT_TRUE(stored.get_future().get());
  srv::NotifyNewMail(core, to);
  auto badge = b.Conn->NextWithId(MT_NOTIFY_MESSAGE);
  ASSERT_TRUE(badge);
  EXPECT_GE(badge->ReadInt(), 1);

  // Signed out on node 2: node 1 learns it, and an invitation goes nowhere.
  b.Conn.reset();
  EXPECT_TRUE(WaitUntil([&] { return !Node(0).Nodes()->OnlineElsewhere(b.Account); }));
}

TEST_F(ClusterTest, OneConnectionPerAccountOverTheCluster) {
  Player first = NewPlayer(0);
  ASSERT_TRUE(SeesOn(1, first.Account, 0));
  Player again = SignIn(1, first.Who);
  EXPECT_TRUE(first.Conn->WaitClosed()) << "the earlier connection on the other node stays open";
  EXPECT_TRUE(SeesOn(0, again.Account, 1));
  // The later connection keeps working.
  ASSERT_TRUE(again.Conn->Send(CPacket(MT_FRIEND_LIST)));
  EXPECT_TRUE(again.Conn->NextWithId(MT_FRIEND_LIST));
}

TEST_F(ClusterTest, ARestartedBusRebuildsPresenceAndDeliveryWorksAgain) {
  Player a = NewPlayer(0);
  Player b = NewPlayer(1);
  ASSERT_TRUE(SeesOn(0, b.Account, 1));

  Nats->Stop();
  // Without beats the other node and its players are given up.
  EXPECT_TRUE(WaitUntil([&] { return !Node(0).Nodes()->OnlineElsewhere(b.Account); }));
  // A player who signs in while the bus is down is known once it is back.
  Player c = NewPlayer(1);
  ASSERT_TRUE(Nats->Restart());

  EXPECT_TRUE(SeesOn(0, b.Account, 1));
  EXPECT_TRUE(SeesOn(0, c.Account, 1));
  EXPECT_TRUE(SeesOn(1, a.Account, 0));
  ASSERT_TRUE(a.Conn->Send(Ints(MT_INVITE2, {c.Account, 9})));
  auto invite = c.Conn->NextWithId(MT_INVITE2);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->ReadIntAt(4 + 4 + 8), a.Account);
}

TEST_F(ClusterTest, ANodeThatStopsTakesItsPlayersOffline) {
  Player b = NewPlayer(1);
  ASSERT_TRUE(SeesOn(0, b.Account, 1));
  Nodes[1]->Stop();
  Nodes[1]->Wait();
  EXPECT_TRUE(WaitUntil([&] { return !Node(0).Nodes()->OnlineElsewhere(b.Account); }, Millis(3000)));
  EXPECT_TRUE(WaitUntil([&] { return Node(0).Nodes()->Peers().empty(); }));
}

// Bus messages are outside input: anything malformed is refused whole, never half read.
TEST(BusMessageTest, DecodeRefusesMalformedMessages) {
  bus::Message m;
  m.What = bus::Kind::Deliver;
  m.Node = "node-1";
  m.Account = 42;
  m.A = 7;
  m.Stamp = 1.5;
  m.Body = std::string("\x10\x00\x00\x00\x05\x00\x00\x00" "abcdefgh", 16);
  const std::string good = bus::Encode(m);
  auto back = bus::Decode(good);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Node, "node-1");
  EXPECT_EQ(back->Account, 42);
  EXPECT_EQ(back->Body, m.Body);
  CPacket p;
  EXPECT_TRUE(bus::FrameToPacket(back->Body, p));
  EXPECT_EQ(p.Id, 5);

  std::string badKind = good, badName = good, longName = good;
  badKind[0] = 99;
  badName[2] = '.';  // would reach into another subject
  longName[1] = static_cast<char>(200);
  std::string inf = good;
  const double infinity = std::numeric_limits<double>::infinity();
  std::memcpy(inf.data() + 2 + 6 + 16, &infinity, 8);
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"empty", ""},
      {"unknown kind", badKind},
      {"node name with a dot", badName},
      {"node name past the end", longName},
      {"cut inside the header", good.substr(0, 10)},
      {"non-finite stamp", inf},
      {"too large", std::string(bus::kMaxMessage + 1, '\x01')},
  };
  for (const auto& c : cases) EXPECT_FALSE(bus::Decode(c.Bytes)) << c.What;

  // A frame whose length field disagrees with its size, and presence or table lists of the
  // wrong size, are refused.
  EXPECT_FALSE(bus::FrameToPacket(std::string("\x20\x00\x00\x00\x05\x00\x00\x00", 8), p));
  EXPECT_FALSE(bus::FrameToPacket("abc", p));
  EXPECT_FALSE(bus::DecodePresence(std::string(19, '\0')));
  EXPECT_FALSE(bus::DecodePresence(std::string(20, '\0'))) << "account 0";
  EXPECT_FALSE(bus::DecodeTables(std::string(13, '\0')));

  // Lists of sign-ins and sign-outs: kept in order, and refused whole for one bad entry.
  const std::vector<bus::PresenceChange> changes = {{true, 5, 11, 2.5}, {false, 5, 11, 3.0}, {true, 6, 12, 3.5}};
  const std::string list = bus::EncodePresenceChanges(changes);
  const auto decoded = bus::DecodePresenceChanges(list);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 3u);
  EXPECT_FALSE((*decoded)[1].On);
  EXPECT_EQ((*decoded)[2].Account, 6);
  EXPECT_EQ((*decoded)[2].ClientId, 12);
  std::string badFlag = list, zeroAccount = list, nan = list;
  badFlag[21] = 2;
  std::memset(zeroAccount.data() + 42 + 1, 0, 8);
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(nan.data() + 21 + 13, &notANumber, 8);
  const struct {
    const char* What;
    std::string Bytes;
  } lists[] = {
      {"empty list", ""},
      {"cut entry", list.substr(0, list.size() - 1)},
      {"flag neither on nor off", badFlag},
      {"account 0", zeroAccount},
      {"non-finite stamp", nan},
  };
  for (const auto& c : lists) EXPECT_FALSE(bus::DecodePresenceChanges(c.Bytes)) << c.What;
}

// Sign-ins and sign-outs travel in lists: many of them, faster than one list's wait and past one
// list's size, reach the other node in order. No snapshot runs meanwhile, so the final presence
// comes from the lists alone.
class PresenceListTest : public ClusterFixture {
 protected:
  void Adjust(srv::ServerOptions& O) override {
    O.Cluster.SnapshotEveryBeats = 1000000;
    O.Cluster.PresenceBatchMax = 64;
    // Players leave a stopped node by its sign-outs, not by its expiry.
    O.Cluster.ExpireSeconds = 60;
  }
};

TEST_F(PresenceListTest, ManySignInsAndOutsEndInTheRightPresence) {
  auto& from = *Node(0).Nodes();
  auto& to = *Node(1).Nodes();
  const int base = srv::Cluster::ClientIdBase(from.Node());
  // Accounts far from the ones the store hands out; each one's expected end in the table.
  std::map<std::int64_t, int> expected;  // account -> client id (0: offline)
  for (int i = 1; i <= 1000; ++i) {
    const std::int64_t a = 9'000'000 + i;
    switch (i % 4) {
      case 0:  // signed in and stays
        from.LocalSignedIn(a, base + i);
        expected[a] = base + i;
        break;
      case 1:  // signed in and out again
        from.LocalSignedIn(a, base + i);
        from.LocalSignedOut(a, base + i);
        expected[a] = 0;
        break;
      case 2:  // out, then in again with a new connection: on with the new one
        from.LocalSignedIn(a, base + i);
        from.LocalSignedOut(a, base + i);
        from.LocalSignedIn(a, base + 5000 + i);
        expected[a] = base + 5000 + i;
        break;
      case 3:  // replaced by a new connection; the old one's late sign-out changes nothing
        from.LocalSignedIn(a, base + i);
        from.LocalSignedIn(a, base + 5000 + i);
        from.LocalSignedOut(a, base + i);
        expected[a] = base + 5000 + i;
        break;
    }
  }
  const auto matches = [&] {
    for (const auto& [a, cid] : expected) {
      const auto where = to.Locate(a);
      if (cid == 0 ? where.has_value() : (!where || where->first != from.Node() || where->second != cid)) return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitUntil(matches));
  EXPECT_EQ(to.Counters().RemotePlayers, 750);
  EXPECT_EQ(to.Counters().Malformed, 0);

  // A node that stops signs its players out at once, without waiting for its list's timer.
  Nodes[0]->Stop();
  Nodes[0]->Wait();
  EXPECT_TRUE(WaitUntil([&] { return to.Counters().RemotePlayers == 0; }, Millis(3000)));
}

// Garbage published on the bus is counted and dropped; the node goes on serving.
TEST_F(ClusterTest, GarbageOnTheBusIsDropped) {
  Player b = NewPlayer(1);
  ASSERT_TRUE(SeesOn(0, b.Account, 1));
  auto& cluster = *Node(1).Nodes();
  // Through node 1's own link, as any publisher on the bus could.
  bus::Message forged;
  forged.What = bus::Kind::Deliver;
  forged.Account = b.Account;
  forged.Body = "not a frame";
  ASSERT_TRUE(Node(0).Nodes()->SendTo(cluster.Node(), forged));
  forged.What = bus::Kind::Snapshot;
  forged.Body = "odd";
  ASSERT_TRUE(Node(0).Nodes()->Broadcast(forged));
  EXPECT_TRUE(WaitUntil([&] { return cluster.Counters().Malformed >= 2; }));
  ASSERT_TRUE(b.Conn->Send(CPacket(MT_FRIEND_LIST)));
  EXPECT_TRUE(b.Conn->NextWithId(MT_FRIEND_LIST));
}

}  // namespace
}  // namespace servertest

#include "child_process.h"

namespace servertest {
namespace {

const std::string kServerProgram = std::string(RACKMOOR_BINARY_DIR) + "/src/server/rackmoor-server";

// The nodes as an operator starts them: two rackmoor-server processes with --bus and --node.
TEST(ClusterProcessTest, TwoServerProcessesOnOneBusDeliverAnInvitation) {
  if (!testsupport::NatsServer::Installed()) GTEST_SKIP() << "nats-server is not installed (scripts/setup)";
  testsupport::TempDir tmp("rackmoor-cluster-proc");
  testsupport::NatsServer nats;
  ASSERT_TRUE(nats.Ok());
  auto start = [&](const std::string& Node) {
    auto p = std::make_unique<ChildProcess>(
        std::vector<std::string>{kServerProgram, "--listen", "127.0.0.1:0", "--db", "sqlite:" + (tmp.Path() / "s.db").string(),
                                 "--fast-commit", "--bus", nats.Url(), "--node", Node},
        testsupport::EnvVars{}, tmp.Path(), Node);
    EXPECT_TRUE(p->WaitFor("node " + Node + " on the bus")) << p->Err();
    return p;
  };
  auto n1 = start("east");
  auto n2 = start("west");
  const int port1 = ListeningPort(n1->Out()), port2 = ListeningPort(n2->Out());
  ASSERT_GT(port1, 0);
  ASSERT_GT(port2, 0);
  ASSERT_TRUE(n1->WaitFor("node west is on the bus")) << n1->Err();

  auto signIn = [](int Port, int& Account) {
    auto c = std::make_unique<WireClient>(Port);
    EXPECT_TRUE(c->Send(Identified(MT_AUTO_REGISTER)));
    auto reg = c->NextWithId(MT_AUTO_REGISTER);
    EXPECT_TRUE(reg);
    if (!reg) return c;
    reg->ReadInt();
    const std::string name = reg->ReadString(MAX_USERNAME_LENGTH), pass = reg->ReadString(MAX_PASSWORD_LENGTH);
    EXPECT_TRUE(c->Send(LoginRequest(name, pass)));
    auto r = c->NextWithId(MT_LOGIN_RESULT);
    EXPECT_TRUE(r);
    Account = r ? r->ReadIntAt(8) : 0;
    return c;
  };
  int a = 0, b = 0;
  auto ca = signIn(port1, a);
  auto cb = signIn(port2, b);
  // Presence travels on its own; invite until the first one arrives.
  std::optional<CPacket> invite;
  for (int i = 0; i < 50 && !invite; ++i) {
    ASSERT_TRUE(ca->Send(Ints(MT_INVITE2, {b, 9})));
    invite = cb->NextWithId(MT_INVITE2, Millis(100));
  }
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->ReadIntAt(4 + 4 + 8), a);
  EXPECT_EQ(n1->Stop(), 0);
  EXPECT_EQ(n2->Stop(), 0);
}

TEST(ClusterProcessTest, BusOptionsAreChecked) {
  testsupport::TempDir tmp("rackmoor-cluster-opts");
  const std::string db = "sqlite:" + (tmp.Path() / "s.db").string();
  const struct {
    std::vector<std::string> Args;
    int Code;
    const char* Says;
  } cases[] = {
      {{"--bus", "nats://127.0.0.1:1"}, 2, "--bus and --node go together"},
      {{"--node", "a"}, 2, "--bus and --node go together"},
      {{"--bus", "nats://127.0.0.1:1", "--node", "a.b"}, 1, "needs a name"},
      // Nobody listens on port 1: the start fails with the reason, and no password in the log.
      {{"--bus", "nats://user:secret@127.0.0.1:1", "--node", "a"}, 1, "cannot reach the bus at nats://127.0.0.1:1"},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args = {kServerProgram, "--listen", "127.0.0.1:0", "--db", db};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ChildProcess p(args, testsupport::EnvVars{}, tmp.Path(), "opt" + std::to_string(i++));
    ASSERT_TRUE(p.Ok());
    for (int w = 0; w < 500 && !p.Exited(); ++w) std::this_thread::sleep_for(Millis(10));
    EXPECT_EQ(p.Stop(), c.Code) << c.Says;
    EXPECT_NE(p.Err().find(c.Says), std::string::npos) << p.Err();
    EXPECT_EQ(p.Err().find("secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace servertest

#include "support/run_command.h"

namespace servertest {
namespace {

// The script's way, as the README shows it: start prints the URL, restart keeps the port, stop
// ends it.
TEST(NatsScriptTest, StartRestartStop) {
  if (!testsupport::NatsServer::Installed()) GTEST_SKIP() << "nats-server is not installed (scripts/setup)";
  testsupport::TempDir tmp("rackmoor-nats-script");
  const std::string script = std::string(RACKMOOR_SOURCE_DIR) + "/scripts/nats-test-server";
  const std::string dir = testsupport::ShellQuote((tmp.Path() / "nats").string());
  const auto started = testsupport::RunCommand(script + " start " + dir);
  ASSERT_EQ(started.status, 0) << started.out;
  ASSERT_EQ(started.out.rfind("nats://127.0.0.1:", 0), 0u) << started.out;
  const int port = std::stoi(started.out.substr(std::string("nats://127.0.0.1:").size()));
  auto accepts = [port] {
    WireClient c(port);
    return c.Ok();
  };
  EXPECT_TRUE(accepts());
  const auto again = testsupport::RunCommand(script + " restart " + dir);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, started.out);
  EXPECT_TRUE(accepts());
  EXPECT_EQ(testsupport::RunCommand(script + " stop " + dir).status, 0);
  EXPECT_FALSE(accepts());
}

}  // namespace
}  // namespace servertest
