// (c) One fixed step of a racked table at rest while the player aims (the simulation keeps running).
#include <benchmark/benchmark.h>

#include "bench_common.h"

static void BM_StepAtRest(benchmark::State& state) {
  auto pool = bench::RackedTable();
  for (int i = 0; i < 10; ++i) pool->Tick();
  for (auto _ : state) {
    pool->Tick();
    benchmark::ClobberMemory();
  }
  state.counters["moving"] = bench::MovingBalls(*pool);
}
BENCHMARK(BM_StepAtRest)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
