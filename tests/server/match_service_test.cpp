// Matchmaking and the referee inside the real server: simulated clients on real connections play
// frames to their result, and the store shows what the result moved.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "referee/sim_client.h"
#include "server_fixture.h"

namespace {

using namespace servertest;
using rackmoor::wire::pool::MT_BIA_GAME_RESULT;

const TableLayout& Layout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    EXPECT_TRUE(r.Ok) << r.Error;
    return r.Layout;
  }();
  return layout;
}

// A signed-in connection and the screenless client that plays through it.
struct Player {
  std::unique_ptr<WireClient> Wire;
  std::unique_ptr<referee::CSimClient> Sim;
  Credentials Who;
  int ClientId = 0;
  std::int64_t Account = 0;
  std::vector<int> Seen;
  // Rewrites or adds to what this client sends (the cheating client).
  std::function<void(std::vector<CPacket>&)> Tamper;

  // Reads what arrived within Wait and answers it; false when the connection is gone.
  bool Pump(Millis Wait = Millis(5)) {
    for (;;) {
      auto p = Wire->Next(Wait);
      if (!p) return Wire->Ok();
      Seen.push_back(p->Id);
      if (p->Id == MT_LOGIN_RESULT) continue;
      std::vector<CPacket> out;
      Sim->OnPacket(*p, out);
      if (Tamper) Tamper(out);
      for (const CPacket& o : out) Wire->Send(o);
      Wait = Millis(0);
    }
  }
  int Count(int Id) const { return static_cast<int>(std::count(Seen.begin(), Seen.end(), Id)); }
};

class MatchServiceTest : public ServerFixture {
 protected:
  void Adjust(srv::ServerOptions& o) override {
    o.Match.HousePlayers = House;
    o.Match.HouseWaitSeconds = 0.3;
    o.Match.HouseThinkSeconds = 0.05;
    o.Match.Table.ReportGrace = 2;
    o.Match.Table.ReconnectGrace = Grace;
    o.Config.StartingGold = StartingGold;
  }

  Player Join() {
    Player p;
    p.Wire = std::make_unique<WireClient>(Port());
    p.Who = Register(*p.Wire);
    auto r = Login(*p.Wire, p.Who);
    EXPECT_TRUE(r);
    if (r) {
      r->Pos = 0;
      r->ReadInt();
      p.ClientId = r->ReadInt();
    }
    p.Sim = std::make_unique<referee::CSimClient>(Layout(), p.ClientId);
    CPacket join(MT_REQUEST_AUTO_JOIN_GAME);
    join.WriteInt(9);
    EXPECT_TRUE(p.Wire->Send(join));
    return p;
  }

  // Plays until every player saw a result or the time ran out.
  bool PlayToResult(std::vector<Player*> players, int seconds = 90) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (Player* p : players) {
        p->Pump();
        all = all && p->Sim->Results > 0;
      }
      if (all) return true;
    }
    return false;
  }

  struct Ledger {
    double Gold = 0;
    double House = 0;
    int Elo = 0;
    int History = 0;
  };
  // Reads the store as the next unit of work sees it.
  Ledger Read(std::int64_t Account) {
    std::promise<Ledger> done;
    Srv->Core().Db.Submit(
        [&done, Account](srv::StoreTx& tx) {
          Ledger l;
          if (auto a = tx.AccountById(Account)) {
            l.Gold = a->Gold;
            l.Elo = a->Elo;
          }
          l.House = tx.HouseGold();
          l.History = static_cast<int>(tx.History(Account, 50).size());
          done.set_value(l);
        },
        [](bool) {});
    return done.get_future().get();
  }
  std::int64_t AccountOf(const Credentials& c) {
    std::promise<std::int64_t> done;
    Srv->Core().Db.Submit(
        [&done, &c](srv::StoreTx& tx) {
          auto s = tx.SecretByName(c.Name);
          done.set_value(s ? s->Id : 0);
        },
        [](bool) {});
    return done.get_future().get();
  }

  bool House = false;
  double Grace = 60;
  double StartingGold = 5000;
};

TEST_F(MatchServiceTest, TwoPlayersAreMatchedPlayAFrameAndTheResultIsStored) {
  Player a = Join();
  Player b = Join();
  ASSERT_TRUE(PlayToResult({&a, &b}));
  const srv::MatchTotals t = Srv->MatchTables().Totals();
  EXPECT_GT(t.Shots, 0);
  EXPECT_EQ(t.Desyncs, 0);
  EXPECT_EQ(t.Refused, 0);
  const Ledger la = Read(AccountOf(a.Who)), lb = Read(AccountOf(b.Who));
  EXPECT_DOUBLE_EQ(la.Gold + lb.Gold + la.House, 2 * StartingGold) << "gold is conserved with the house's fee";
  EXPECT_GT(la.House, 0);
  EXPECT_EQ(la.Elo + lb.Elo, 2000);
  EXPECT_NE(la.Elo, 1000);
  EXPECT_EQ(la.History, 1);
  EXPECT_EQ(lb.History, 1);
  // The result the clients were told is the stored one.
  EXPECT_EQ(a.Sim->Gold, la.Gold);
  EXPECT_EQ(b.Sim->Elo, lb.Elo);
}

// A scripted cheating client: strikes out of turn and twice per turn, reports every ball
// pocketed, claims gold; nothing it claims counts, and the frame goes on for the honest player.
TEST_F(MatchServiceTest, NothingACheatingClientClaimsCounts) {
  Player honest = Join();
  Player cheat = Join();
  matchwire::CShotReport forged;
  for (int id = 0; id < 16; ++id) forged.Balls.push_back({id, -100.0, -100.0, id == 0 ? 1 : 0});
  forged.BallCount = 16;
  forged.Pocketed = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
  bool claimed = false;
  cheat.Tamper = [&forged, &claimed](std::vector<CPacket>& out) {
    bool struck = false;
    for (CPacket& p : out) {
      if (p.Id == rackmoor::wire::pool::MT_BIA_PUSH_END) p = matchwire::WriteShotReport(forged);
      struck = struck || p.Id == rackmoor::wire::pool::MT_BIA_PUSH;
    }
    // A second strike in the same turn, and once a claim for gold it never won.
    if (struck) out.push_back(matchwire::WriteStrikeRequest({0, 40.0, 0.0, 0.0, 0.0}));
    if (!claimed) {
      claimed = true;
      CPacket gold(MT_UPDATE_GOLD);
      gold.WriteDouble(1e9);
      out.push_back(gold);
    }
  };
  honest.Sim->Rematch = cheat.Sim->Rematch = false;
  ASSERT_TRUE(PlayToResult({&honest, &cheat}));
  const srv::MatchTotals t = Srv->MatchTables().Totals();
  EXPECT_GT(t.Desyncs, 0);
  EXPECT_GT(t.Refused, 0);
  const Ledger lh = Read(AccountOf(honest.Who)), lc = Read(AccountOf(cheat.Who));
  EXPECT_DOUBLE_EQ(lh.Gold + lc.Gold + lh.House, 2 * StartingGold);
  // Gold moved only by the stake: what one lost the other won, less the house's fee; the gold claim
  // paid nothing.
  EXPECT_DOUBLE_EQ(std::abs(std::abs(lc.Gold - StartingGold) - std::abs(lh.Gold - StartingGold)), lh.House);
  EXPECT_LT(lc.Gold, 2 * StartingGold);
  EXPECT_EQ(lc.History, 1);
}

class HouseTest : public MatchServiceTest {
 protected:
  void SetUp() override {
    House = true;
    MatchServiceTest::SetUp();
  }
};

TEST_F(HouseTest, ALonePlayerGetsTheHousePlayerAndGoldStaysConserved) {
  Player a = Join();
  ASSERT_TRUE(PlayToResult({&a}));
  const Ledger l = Read(AccountOf(a.Who));
  EXPECT_DOUBLE_EQ(l.Gold + l.House, StartingGold);
  EXPECT_EQ(l.History, 1);
}

class PoorTest : public MatchServiceTest {
 protected:
  void SetUp() override {
    StartingGold = 10;
    MatchServiceTest::SetUp();
  }
};

TEST_F(PoorTest, APlayerWhoCannotPayTheStakeIsRefused) {
  Player a = Join();
  auto e = a.Wire->NextWithId(MT_NOTIFY_ERROR);
  ASSERT_TRUE(e);
  e->Pos = 0;
  EXPECT_EQ(e->ReadInt(), ERROR_NOT_ENOUGH_BET_MONEY);
  EXPECT_EQ(Srv->MatchTables().Totals().Tables, 0);
}

TEST_F(MatchServiceTest, ADroppedPlayerSignsInAgainAndTheFrameGoesOn) {
  Player a = Join();
  Player b = Join();
  // Into the game, a few shots.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until && a.Sim->Turns + b.Sim->Turns < 2) {
    a.Pump();
    b.Pump();
  }
  ASSERT_TRUE(a.Sim->InGame);
  ASSERT_EQ(a.Sim->Results, 0);
  b.Wire.reset();  // the connection drops
  for (int i = 0; i < 50; ++i) a.Pump(Millis(10));
  // The same account on a new connection.
  Player back;
  back.Who = b.Who;
  back.Wire = std::make_unique<WireClient>(Port());
  auto r = Login(*back.Wire, back.Who);
  ASSERT_TRUE(r);
  r->Pos = 0;
  r->ReadInt();
  back.ClientId = r->ReadInt();
  back.Sim = std::make_unique<referee::CSimClient>(Layout(), back.ClientId);
  ASSERT_TRUE(PlayToResult({&a, &back}));
  EXPECT_EQ(back.Count(MT_GAME_DATA), 1);
  EXPECT_EQ(Srv->MatchTables().Totals().Desyncs, 0);
  const Ledger la = Read(AccountOf(a.Who)), lb = Read(AccountOf(b.Who));
  EXPECT_DOUBLE_EQ(la.Gold + lb.Gold + la.House, 2 * StartingGold);
}

// Connections that close right after their sign-in (while the server still asks the store whether
// the account has a game to resume) leave nothing behind: the account is seated when it asks later.
TEST_F(MatchServiceTest, SignInsClosedAtOnceLeaveTheAccountFreeToPlay) {
  Credentials who;
  {
    WireClient c(Port());
    who = Register(c);
  }
  for (int i = 0; i < 20; ++i) {
    WireClient c(Port());
    ASSERT_TRUE(Login(c, who));
  }
  Player a;
  a.Who = who;
  a.Wire = std::make_unique<WireClient>(Port());
  auto r = Login(*a.Wire, a.Who);
  ASSERT_TRUE(r);
  r->Pos = 0;
  r->ReadInt();
  a.ClientId = r->ReadInt();
  a.Sim = std::make_unique<referee::CSimClient>(Layout(), a.ClientId);
  CPacket join(MT_REQUEST_AUTO_JOIN_GAME);
  join.WriteInt(9);
  ASSERT_TRUE(a.Wire->Send(join));
  Player b = Join();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && !(a.Sim->InGame && b.Sim->InGame)) {
    a.Pump();
    b.Pump();
  }
  EXPECT_TRUE(a.Sim->InGame);
  EXPECT_TRUE(b.Sim->InGame);
}

TEST_F(MatchServiceTest, ASpectatorWatchesTheRunningFrameToItsResultAndCannotAct) {
  Player a = Join();
  Player b = Join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(a.Sim->InGame && b.Sim->InGame) && std::chrono::steady_clock::now() < deadline) {
    a.Pump();
    b.Pump();
  }
  ASSERT_TRUE(a.Sim->InGame);
  const int table = Srv->MatchTables().TableOf(AccountOf(a.Who));
  ASSERT_GT(table, 0);

  // A third player asks for the running table: it watches.
  Player v;
  v.Wire = std::make_unique<WireClient>(Port());
  v.Who = Register(*v.Wire);
  auto r = Login(*v.Wire, v.Who);
  ASSERT_TRUE(r);
  r->Pos = 0;
  r->ReadInt();
  v.ClientId = r->ReadInt();
  v.Sim = std::make_unique<referee::CSimClient>(Layout(), v.ClientId);
  CPacket watch(MT_JOIN_GAME);
  watch.WriteInt(table);
  ASSERT_TRUE(v.Wire->Send(watch));

  // After the result nobody racks again, so every table stays on the frame's last shot.
  a.Sim->Rematch = b.Sim->Rematch = v.Sim->Rematch = false;
  ASSERT_TRUE(PlayToResult({&a, &b, &v}));
  for (int i = 0; i < 20; ++i)
    for (Player* p : {&a, &b, &v}) p->Pump();
  EXPECT_EQ(v.Count(MT_GAME_DATA), 1) << "the running table on arrival";
  EXPECT_GT(v.Count(MT_BIA_GAME_RESULT), 0);
  // The spectator ends on the players' table.
  const auto& pa = a.Sim->Pool().BallList;
  const auto& pv = v.Sim->Pool().BallList;
  ASSERT_EQ(pa.size(), pv.size());
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].Position.x, pv[i].Position.x) << i;
    EXPECT_EQ(pa[i].State, pv[i].State) << i;
  }
  EXPECT_EQ(Srv->MatchTables().Totals().Desyncs, 0);
  // Nothing the spectator's client sent was taken as a player's.
  EXPECT_EQ(Read(AccountOf(v.Who)).History, 0);
}

}  // namespace
