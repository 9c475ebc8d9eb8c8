// (a) One fixed step of the full table in motion during a break: the 100 steps after the moment
// all sixteen balls first move.
#include <benchmark/benchmark.h>

#include "bench_common.h"

static void BM_StepDuringBreak(benchmark::State& state) {
  auto start = bench::RackedTable();
  shot_runner::Strike(*start, bench::kBreak);
  while (bench::MovingBalls(*start) < CPool::BALL_COUNT) start->Tick();
  CPool pool(bench::Layout());
  constexpr int kSteps = 100;
  int moving = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pool.CopyStateFrom(*start);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) pool.Tick();
    benchmark::ClobberMemory();
    moving = bench::MovingBalls(pool);
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
  state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * kSteps),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["moving_at_end"] = moving;
}
BENCHMARK(BM_StepDuringBreak)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
