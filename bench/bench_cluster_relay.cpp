// Strikes relayed across two server nodes on one throw-away nats-server (loopback): a player on
// node 0, whose table it is, and a player on node 1 play frames with the screenless client; each
// strike is timed from the shooter's send to the opponent's receipt (one bus hop either way, plus
// both connections and the table). Reports p50/p99/max in ms as counters; the same with both players
// on node 0 is the baseline without the bus, measured in the same run and load.
//   bench/bench_cluster_relay --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "referee/sim_client.h"
#include "server/log.h"
#include "server/server.h"
#include "server/wire_util.h"
#include "support/nats_server.h"
#include "server/wire_client.h"  // tests/server: the blocking test client
#include "wire/protocol.h"

namespace {

using namespace rackmoor;
using Clock = std::chrono::steady_clock;
using servertest::WireClient;
using wire::CPacket;

CPacket Identity(int Id) {
  CPacket p(Id);
  p.WriteString("iOS", wire::MAX_VERSION_LENGTH);
  p.WriteInt(1);
  p.WriteString("1.0", wire::MAX_VERSION_LENGTH);
  p.WriteString("0", wire::MAX_SESSION_LENGTH);
  p.WriteString("iPhone", wire::MAX_SESSION_LENGTH);
  return p;
}

struct Client {
  std::unique_ptr<WireClient> Conn;
  std::unique_ptr<referee::CSimClient> Sim;
  int ClientId = 0;
};

// Registers and signs in on Port; false when the server does not answer.
bool SignIn(int Port, const TableLayout& Layout, Client& C) {
  C.Conn = std::make_unique<WireClient>(Port);
  if (!C.Conn->Send(Identity(wire::MT_AUTO_REGISTER))) return false;
  auto reg = C.Conn->NextWithId(wire::MT_AUTO_REGISTER);
  if (!reg) return false;
  reg->ReadInt();
  const std::string name = reg->ReadString(wire::MAX_USERNAME_LENGTH), pass = reg->ReadString(wire::MAX_PASSWORD_LENGTH);
  CPacket login(wire::MT_LOGIN);
  login.WriteString(name, wire::MAX_USERNAME_LENGTH);
  login.WriteString(pass, wire::MAX_PASSWORD_LENGTH);
  login.WriteString("iOS", wire::MAX_VERSION_LENGTH);
  login.WriteInt(1);
  login.WriteString("1.0", wire::MAX_VERSION_LENGTH);
  login.WriteString("0", wire::MAX_SESSION_LENGTH);
  login.WriteString("iPhone", wire::MAX_SESSION_LENGTH);
  if (!C.Conn->Send(login)) return false;
  auto r = C.Conn->NextWithId(wire::MT_LOGIN_RESULT);
  if (!r || r->ReadIntAt(0) != 0) return false;
  C.ClientId = r->ReadIntAt(4);
  C.Sim = std::make_unique<referee::CSimClient>(Layout, C.ClientId);
  return true;
}

void BM_CrossNodeStrikeRelay(benchmark::State& State) {
  const TableLayoutResult layout = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
  if (!layout.Ok || !testsupport::NatsServer::Installed()) {
    State.SkipWithError("no table layout or no nats-server");
    return;
  }
  server::SetLogLevel(server::LogLevel::Error);
  testsupport::NatsServer nats;
  testsupport::TempDir tmp("rackmoor-bench-relay");
  if (!nats.Ok()) {
    State.SkipWithError("nats-server did not start");
    return;
  }
  std::vector<std::unique_ptr<server::Server>> nodes;
  for (const char* name : {"bench0", "bench1"}) {
    server::ServerOptions o;
    o.ListenPort = 0;
    o.Store.Url = "sqlite:" + (tmp.Path() / "store.db").string();
    o.Store.FullSync = false;
    o.BusUrl = nats.Url();
    o.Cluster.Node = name;
    o.Match.HousePlayers = false;
    o.Config.StartingGold = 1e9;  // enough for every frame of the run
    nodes.push_back(std::make_unique<server::Server>(o));
    nodes.back()->Start();
  }
  auto waitFor = [](const std::function<bool()>& Cond) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && !Cond()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Cond();
  };
  Client c[2];
  const int samplesWanted = static_cast<int>(State.range(0));
  // 1: the second player is on node 1 (relayed); 0: on node 0 beside the first (the local baseline).
  const int second = static_cast<int>(State.range(1));
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(samplesWanted));
  bool failed = !waitFor([&] { return nodes[1]->Nodes()->Peers().size() == 1 && nodes[0]->Nodes()->Peers().size() == 1; }) ||
                !SignIn(nodes[0]->Port(), layout.Layout, c[0]);
  CPacket join(wire::MT_REQUEST_AUTO_JOIN_GAME);
  join.WriteInt(9);
  // The first player waits at a table on node 0; the second, on node 1, is seated there.
  failed = failed || !c[0].Conn->Send(join) ||
           !waitFor([&] { return nodes[1]->Nodes()->Counters().RemoteOpenTables > 0; }) ||
           !SignIn(nodes[static_cast<std::size_t>(second)]->Port(), layout.Layout, c[1]) ||
           !waitFor([&] { return second == 0 || nodes[0]->Nodes()->Counters().RemotePlayers > 0; }) ||
           !c[1].Conn->Send(join);
  if (failed) {
    State.SkipWithError("the cluster did not come up");
    return;
  }
  for (auto _ : State) {
    Clock::time_point struck{};
    int shooter = -1;
    const auto until = Clock::now() + std::chrono::seconds(300);
    while (static_cast<int>(ms.size()) < samplesWanted && Clock::now() < until) {
      bool progress = false;
      for (int i = 0; i < 2; ++i) {
        while (auto p = c[i].Conn->TryNext()) {
          progress = true;
          if (p->Id == wire::pool::MT_BIA_PUSH && shooter == 1 - i) {
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - struck).count());
            shooter = -1;
          }
          std::vector<CPacket> out;
          c[i].Sim->OnPacket(*p, out);
          for (const CPacket& o : out) {
            if (o.Id == wire::pool::MT_BIA_PUSH) {
              struck = Clock::now();
              shooter = i;
            }
            c[i].Conn->Send(o);
          }
        }
      }
      // Nothing waiting on either connection: sleep until one has something.
      if (!progress) {
        pollfd wait[2] = {{c[0].Conn->Descriptor(), POLLIN, 0}, {c[1].Conn->Descriptor(), POLLIN, 0}};
        ::poll(wait, 2, 5);
      }
    }
    State.SetIterationTime(1.0);
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&ms](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
  State.counters["samples"] = static_cast<double>(ms.size());
  State.counters["p50_ms"] = pct(0.50);
  State.counters["p99_ms"] = pct(0.99);
  State.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
  State.counters["games"] = static_cast<double>(nodes[0]->MatchTables().Totals().Games);
  State.counters["desyncs"] = static_cast<double>(nodes[0]->MatchTables().Totals().Desyncs);
  for (auto& n : nodes) {
    n->Stop();
    n->Wait();
  }
}
BENCHMARK(BM_CrossNodeStrikeRelay)->ArgsProduct({{1000}, {1, 0}})->ArgNames({"samples", "remote"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
