// One bot plan on a full rack from the head spot (every legal ball, every pocket), and on the
// table after the break, where more balls are in sight.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_common.h"
#include "bot/bot.h"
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

}  // namespace

BENCHMARK(BM_BotPlanFullRack);
BENCHMARK(BM_BotPlanAfterBreak);
BENCHMARK_MAIN();
