// One fixed step with every ball rolling: 16 (the game's table), 32 and 64 balls, to show how the
// cost grows with the ball count. The 100 steps after the start of the spread table.
#include <benchmark/benchmark.h>

#include "bench_common.h"

static void BM_StepMoving(benchmark::State& state) {
  const int balls = static_cast<int>(state.range(0));
  auto start = bench::SpreadTable(balls);
  CPool pool(bench::Layout(), balls);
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
  state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * kSteps),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["moving_at_end"] = moving;
}
BENCHMARK(BM_StepMoving)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
