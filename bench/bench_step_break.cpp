// (a) One fixed step of the table in motion during a break: the 100 steps after the moment the
// most balls first move at once.
#include <benchmark/benchmark.h>

#include "bench_common.h"

static void BM_StepDuringBreak(benchmark::State& state) {
  auto start = bench::RackedTable();
  shot_runner::Strike(*start, bench::kBreak);
  // The moment the most balls move (all sixteen, or as many as the tuning lets move at once).
  int best = 0, bestTick = 0;
  {
    auto probe = bench::RackedTable();
    shot_runner::Strike(*probe, bench::kBreak);
    for (int t = 0; t < 600; ++t) {
      probe->Tick();
      const int m = bench::MovingBalls(*probe);
      if (m > best) best = m, bestTick = t;
    }
  }
  for (int t = 0; t <= bestTick; ++t) start->Tick();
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
  state.counters["moving_at_start"] = best;
  state.counters["moving_at_end"] = moving;
}
BENCHMARK(BM_StepDuringBreak)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
