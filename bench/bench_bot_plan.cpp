// One bot plan on a full rack from the head spot (every legal ball, every pocket), and on the
// table after the break, where more balls are in sight. The searching levels (2 to 5) are timed
// on tables after breaks of several racks: their think time is what a player waits.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_common.h"
#include "bot/bot.h"
#include "bot/search.h"
#include "physics/pool.h"
#include "physics/shot_runner.h"

namespace {

std::unique_ptr<CPool> Racked(bool broken) {
  auto pool = bench::RackedTable();
  if (broken) {
    shot_runner::Strike(*pool, bench::kBreak);
    shot_runner::RunUntilShotEnds(*pool);
    pool->RestoreBall0();
    pool->SetTableState(EPoolState::CueRotate);
  }
  return pool;
}

void Plan(benchmark::State& state, bool broken) {
  auto pool = Racked(broken);
  CBot bot(pool.get());
  for (auto _ : state) benchmark::DoNotOptimize(bot.CalculateShoot());
}

void BM_BotPlanFullRack(benchmark::State& state) { Plan(state, false); }
void BM_BotPlanAfterBreak(benchmark::State& state) { Plan(state, true); }

// Level `state.range(0)` planning on the table after the break of rack `state.range(1)`, open
// table, cue ball back on the head spot.
void BM_BotSearch(benchmark::State& state) {
  auto pool = std::make_unique<CPool>(bench::Layout());
  pool->PoolMode = EPoolMode::Single2;
  pool->Start();
  shot_runner::RackWithSeed(*pool, static_cast<std::uint64_t>(state.range(1)));
  pool->SetTableState(EPoolState::CueRotate);
  shot_runner::Strike(*pool, bench::kBreak);
  shot_runner::RunUntilShotEnds(*pool);
  pool->RestoreBall0();
  pool->SetTableState(EPoolState::CueRotate);
  bot::Search search(*pool);
  bot::Seat seat;
  int simulated = 0;
  for (auto _ : state) {
    const bot::ShotPlan plan = search.Plan(*pool, seat, static_cast<int>(state.range(0)), nullptr);
    simulated = plan.Simulated;
    benchmark::DoNotOptimize(plan.Direction);
  }
  state.counters["shots_simulated"] = simulated;
}

}  // namespace

BENCHMARK(BM_BotPlanFullRack);
BENCHMARK(BM_BotPlanAfterBreak);
BENCHMARK(BM_BotSearch)->ArgsProduct({{2, 3, 4, 5}, {1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
