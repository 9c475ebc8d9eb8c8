// (b) A full-power break simulated from the strike until the table ends the shot.
#include <benchmark/benchmark.h>

#include "bench_common.h"

static void BM_BreakToRest(benchmark::State& state) {
  auto start = bench::RackedTable();
  CPool pool(bench::Layout());
  int steps = 0;
  for (auto _ : state) {
    pool.CopyStateFrom(*start);
    shot_runner::Strike(pool, bench::kBreak);
    shot_runner::RunUntilShotEnds(pool);
    steps = pool.StepCount;
    benchmark::DoNotOptimize(pool.BallList[0].Position);
  }
  state.counters["steps"] = steps;
  state.counters["simulated_s"] = steps * static_cast<double>(CPool::FIXED_STEP);
}
BENCHMARK(BM_BreakToRest)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
