// Matches across nodes: two players on different nodes are matched at one node's table and play a
// frame to its result through the relay; the relayed seat survives a restarted bus and a
// reconnection to the table's own node; forged relay messages change nothing.
#include <future>

#include "cluster_fixture.h"
#include "referee/sim_client.h"
#include "server/bus_message.h"
#include "server/cluster.h"

namespace servertest {
namespace {

namespace bus = rackmoor::server::bus;

const TableLayout& Layout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    EXPECT_TRUE(r.Ok) << r.Error;
    return r.Layout;
  }();
  return layout;
}

// A signed-in connection and the screenless client that plays through it.
struct Seat {
  Player P;
  std::unique_ptr<referee::CSimClient> Sim;
  std::vector<int> Seen;

  bool Pump(Millis Wait = Millis(2)) {
    for (;;) {
      auto p = P.Conn->Next(Wait);
      if (!p) return P.Conn->Ok();
      Seen.push_back(p->Id);
      std::vector<CPacket> out;
      Sim->OnPacket(*p, out);
      for (const CPacket& o : out) P.Conn->Send(o);
      Wait = Millis(0);
    }
  }
  int Count(int Id) const { return static_cast<int>(std::count(Seen.begin(), Seen.end(), Id)); }
};

class ClusterMatchTest : public ClusterFixture {
 protected:
  void Adjust(srv::ServerOptions& o) override {
    o.Match.Table.ReportGrace = 2;
    o.Config.StartingGold = 5000;
  }

  Seat Sit(Player P) {
    Seat s;
    s.Sim = std::make_unique<referee::CSimClient>(Layout(), P.ClientId);
    s.P = std::move(P);
    CPacket join(MT_REQUEST_AUTO_JOIN_GAME);
    join.WriteInt(9);
    EXPECT_TRUE(s.P.Conn->Send(join));
    return s;
  }

  // A waits at a table on node 0; B, on node 1, is seated at it once node 1 knows the table.
  std::pair<Seat, Seat> MatchAcrossNodes() {
    Seat a = Sit(NewPlayer(0));
    EXPECT_TRUE(WaitUntil([&] {
      a.Pump(Millis(1));
      return Node(1).Nodes()->Counters().RemoteOpenTables > 0;
    }));
    Player pb = NewPlayer(1);
    EXPECT_TRUE(SeesOn(0, pb.Account, 1));
    Seat b = Sit(std::move(pb));
    return {std::move(a), std::move(b)};
  }

  bool PlayUntil(std::vector<Seat*> Seats, const std::function<bool()>& Done, int Seconds = 90) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      for (Seat* s : Seats) s->Pump();
      if (Done()) return true;
    }
    return false;
  }
  bool PlayToResult(std::vector<Seat*> Seats) {
    return PlayUntil(Seats, [&] {
      for (Seat* s : Seats)
        if (s->Sim->Results == 0) return false;
      return true;
    });
  }

  double GoldOf(std::int64_t Account, double* House = nullptr) {
    std::promise<double> done;
    Node(0).Core().Db.Submit(
        [&](srv::StoreTx& tx) {
          if (House) *House = tx.HouseGold();
          const auto a = tx.AccountById(Account);
          done.set_value(a ? a->Gold : -1);
        },
        [](bool) {});
    return done.get_future().get();
  }
};

TEST_F(ClusterMatchTest, PlayersOnTwoNodesAreMatchedAndPlayAFrameThroughTheRelay) {
  auto [a, b] = MatchAcrossNodes();
  ASSERT_TRUE(PlayToResult({&a, &b}));
  // One table, on node 0, judged every shot; node 1 only relayed.
  const srv::MatchTotals owner = Node(0).MatchTables().Totals(), relay = Node(1).MatchTables().Totals();
  EXPECT_GE(owner.Games, 1);
  EXPECT_GT(owner.Shots, 0);
  EXPECT_EQ(owner.Desyncs, 0);
  EXPECT_EQ(relay.Tables, 0);
  EXPECT_EQ(relay.Shots, 0);
  EXPECT_GT(a.Sim->Turns + b.Sim->Turns, 0);
  EXPECT_NE(a.Sim->LastPlace, b.Sim->LastPlace);
  // Both tables rest where the referee left them: the last report of each matched its re-play.
  // The stakes moved in the one store, and no gold was made or lost.
  double house = 0;
  const double ga = GoldOf(a.P.Account), gb = GoldOf(b.P.Account, &house);
  EXPECT_DOUBLE_EQ(ga + gb + house, 2 * 5000.0);
  EXPECT_NE(ga, 5000.0);
}

TEST_F(ClusterMatchTest, ARelayedSeatSurvivesARestartedBus) {
  auto [a, b] = MatchAcrossNodes();
  // Into a running game (a break can end a frame at once; then the rematch is the one).
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->InGame && b.Sim->InGame && a.Sim->Turns + b.Sim->Turns >= 1; }));
  const int resultsA = a.Sim->Results, resultsB = b.Sim->Results;
  Nats->Stop();
  // Long enough for the nodes to give each other up.
  ASSERT_TRUE(WaitUntil([&] {
    a.Pump(Millis(1));
    return Node(0).Nodes()->Peers().empty();
  }));
  ASSERT_TRUE(Nats->Restart());
  ASSERT_TRUE(SeesOn(0, b.P.Account, 1));
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->Results > resultsA && b.Sim->Results > resultsB; }));
  EXPECT_GE(b.Count(MT_GAME_DATA), 1) << "the relayed player is brought back into the running game";
  EXPECT_EQ(Node(0).MatchTables().Totals().Desyncs, 0);
}

// A short outage: the nodes never give each other up, so nothing but the link's return tells the
// table that frames relayed meanwhile were lost; the seat is handed over again with the whole game.
TEST_F(ClusterMatchTest, ARelayedSeatIsResentTheGameAfterAShortBusOutage) {
  auto [a, b] = MatchAcrossNodes();
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->InGame && b.Sim->InGame && a.Sim->Turns + b.Sim->Turns >= 1; }));
  const int resultsA = a.Sim->Results, resultsB = b.Sim->Results;
  const int dataB = b.Count(MT_GAME_DATA);
  ASSERT_TRUE(Nats->Restart());
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->Results > resultsA && b.Sim->Results > resultsB; }));
  EXPECT_GT(b.Count(MT_GAME_DATA), dataB) << "the relayed player is sent the running game again";
  EXPECT_EQ(Node(0).MatchTables().Totals().Desyncs, 0);
  EXPECT_EQ(Node(0).Nodes()->Peers().size(), 1u) << "the outage was too short for the nodes to give each other up";
}

TEST_F(ClusterMatchTest, ARelayedPlayerComesBackOnTheTablesOwnNode) {
  auto [a, b] = MatchAcrossNodes();
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->InGame && b.Sim->InGame && a.Sim->Turns + b.Sim->Turns >= 1; }));
  const int resultsA = a.Sim->Results;
  const Credentials who = b.P.Who;
  b.P.Conn.reset();
  ASSERT_TRUE(WaitUntil([&] {
    a.Pump(Millis(1));
    return !Node(0).Nodes()->OnlineElsewhere(b.P.Account);
  }));
  Seat back;
  back.P = SignIn(0, who);
  back.Sim = std::make_unique<referee::CSimClient>(Layout(), back.P.ClientId);
  ASSERT_TRUE(PlayUntil({&a, &back}, [&] { return a.Sim->Results > resultsA && back.Sim->Results > 0; }));
  EXPECT_EQ(back.Count(MT_GAME_DATA), 1);
}

// The table's node goes away: the player who was on it signs in on the other node, which takes the
// game over from the store, and the opponent, connected there all along, is brought back too.
TEST_F(ClusterMatchTest, ATakenOverGameBringsBackTheOpponentStillConnected) {
  auto [a, b] = MatchAcrossNodes();
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->InGame && b.Sim->InGame && a.Sim->Turns + b.Sim->Turns >= 1; }));
  const int resultsB = b.Sim->Results;
  const int dataB = b.Count(MT_GAME_DATA);
  Nodes[0]->Stop();
  Nodes[0]->Wait();
  ASSERT_TRUE(WaitUntil([&] {
    b.Pump(Millis(1));
    return Node(1).Nodes()->Peers().empty();
  }));
  Seat back;
  back.P = SignIn(1, a.P.Who);
  back.Sim = std::make_unique<referee::CSimClient>(Layout(), back.P.ClientId);
  ASSERT_TRUE(PlayUntil({&back, &b}, [&] { return back.Sim->Results > 0 && b.Sim->Results > resultsB; }));
  EXPECT_EQ(back.Count(MT_GAME_DATA), 1);
  EXPECT_EQ(b.Count(MT_GAME_DATA), dataB + 1) << "the opponent is handed the taken-over game";
}

TEST_F(ClusterMatchTest, ForgedRelayMessagesAreRefused) {
  auto [a, b] = MatchAcrossNodes();
  ASSERT_TRUE(PlayUntil({&a, &b}, [&] { return a.Sim->InGame && b.Sim->InGame; }));
  const long refusedBefore = Node(0).MatchTables().Totals().Refused;
  auto forge = [&](std::int64_t Account, int ClientId, const CPacket& Frame) {
    bus::Message m;
    m.What = bus::Kind::ToTable;
    m.Account = Account;
    m.A = ClientId;
    const auto f = Frame.ToFrame();
    m.Body.assign(f.begin(), f.end());
    return Node(1).Nodes()->SendTo(Node(0).Nodes()->Node(), m);
  };
  CPacket quit(MT_QUIT_GAME);
  // Node 1 speaking for the player on node 0, for B under A's account, and a join sent as a table
  // message: none reaches the table.
  ASSERT_TRUE(forge(a.P.Account, a.P.ClientId, quit));
  ASSERT_TRUE(forge(a.P.Account, b.P.ClientId, quit));
  CPacket join(MT_REQUEST_AUTO_JOIN_GAME);
  join.WriteInt(9);
  ASSERT_TRUE(forge(b.P.Account, b.P.ClientId, join));
  ASSERT_TRUE(WaitUntil([&] {
    a.Pump(Millis(1));
    b.Pump(Millis(1));
    return Node(0).MatchTables().Totals().Refused >= refusedBefore + 3;
  }));
  // The frame goes on to its result for both.
  ASSERT_TRUE(PlayToResult({&a, &b}));
}

}  // namespace
}  // namespace servertest
