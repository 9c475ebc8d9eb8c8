// The referee's work per shot: a full-power break re-played on the server's table and judged, and
// a whole frame played by two simulated clients through the messages.
#include <benchmark/benchmark.h>

#include <deque>
#include <map>
#include <memory>

#include "bench_common.h"
#include "referee/match.h"
#include "referee/sim_client.h"
#include "rules/eight_ball.h"
#include "rules/shot_table.h"

namespace {

using CPacket = rackmoor::wire::CPacket;

// The re-play the referee runs for every strike: rack, full-power break to rest, judgement.
void BM_RefereeBreak(benchmark::State& state) {
  rules::CShotTable table(bench::Layout());
  int steps = 0;
  for (auto _ : state) {
    table.Rack(7);
    table.BeginTurn(true, false, 5);
    table.Strike(rules::FullPowerImpulse(rules::CUE_MAX_LEVEL), 0.0, 0.0, 0.0);
    table.RunUntilRest();
    const rules::CShotDecision d = rules::DecideShot(table.Pool(), {}, {});
    benchmark::DoNotOptimize(d.Foul);
    steps = table.Pool().StepCount;
  }
  state.counters["steps"] = steps;
}
BENCHMARK(BM_RefereeBreak)->Unit(benchmark::kMicrosecond);

class Host final : public referee::IMatchHost {
 public:
  std::map<int, std::deque<CPacket>> inbox;
  int results = 0;
  void Send(int id, const CPacket& p) override { inbox[id].push_back(p); }
  void Log(const std::string&) override {}
  void CommitResult(const referee::CMatchResult&, std::function<void(bool, double, double)> done) override {
    ++results;
    done(true, 0, 0);
  }
};

// A frame from the first ready to the result, both clients simulating every shot too.
void BM_FrameWithTwoClients(benchmark::State& state) {
  int shots = 0;
  for (auto _ : state) {
    Host host;
    referee::CMatch match({}, bench::Layout(), 1, 100, 99, host);
    std::map<int, std::unique_ptr<referee::CSimClient>> clients;
    for (int id : {1, 2}) {
      clients[id] = std::make_unique<referee::CSimClient>(bench::Layout(), id);
      referee::CPlayerInfo p;
      p.ClientId = id;
      p.AccountId = id;
      match.Seat(p, 0);
    }
    double now = 0;
    while (host.results == 0 && now < 3600) {
      bool moved = true;
      while (moved) {
        moved = false;
        for (auto& [id, box] : host.inbox)
          while (!box.empty()) {
            CPacket in;
            const CPacket& out = box.front();
            in.SetReceived(out.Length, out.Id, {out.PacketBuffer.data(), static_cast<std::size_t>(out.BufferLength)});
            box.pop_front();
            moved = true;
            std::vector<CPacket> replies;
            clients[id]->OnPacket(in, replies);
            for (CPacket& r : replies) {
              CPacket rin;
              rin.SetReceived(r.Length, r.Id, {r.PacketBuffer.data(), static_cast<std::size_t>(r.BufferLength)});
              match.OnMessage(id, rin, now);
            }
          }
      }
      now += 0.5;
      match.Tick(now);
    }
    shots = match.Stats().Shots;
  }
  state.counters["shots"] = shots;
}
BENCHMARK(BM_FrameWithTwoClients)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
