// Shared set-up of the table benchmarks: the shipped layout, a seeded rack, a full-power break.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "physics/pool.h"
#include "physics/shot_runner.h"

namespace bench {

inline const TableLayout& Layout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    if (!r.Ok) {
      std::fprintf(stderr, "%s\n", r.Error.c_str());
      std::exit(1);
    }
    return r.Layout;
  }();
  return layout;
}

// A racked table (seed 7) in the aiming state, as a player sees it before the break.
inline std::unique_ptr<CPool> RackedTable() {
  auto pool = std::make_unique<CPool>(Layout());
  pool->PoolMode = EPoolMode::Single2;
  pool->Start();
  shot_runner::RackWithSeed(*pool, 7);
  pool->SetTableState(EPoolState::CueRotate);
  return pool;
}

// A table of `balls` balls spread on a 4-row grid over the cloth, every one rolling in a seeded
// direction at 6 to 14 units per second: the shape of a busy moment of play at any ball count.
inline std::unique_ptr<CPool> SpreadTable(int balls, std::uint64_t seed = 3) {
  auto pool = std::make_unique<CPool>(Layout(), balls);
  pool->PoolMode = EPoolMode::Single2;
  pool->Start();
  CSeededRandom rng(seed);
  const int rows = 4, cols = (pool->BallCount() + rows - 1) / rows;
  for (int i = 0; i < pool->BallCount(); ++i) {
    const double x = -13.0 + 26.0 * ((i % cols) + 0.5) / cols;
    const double y = -7.5 + 12.0 * ((i / cols) + 0.5) / rows;
    pool->InitBall(i, x, y, true);
    const double angle = rng.Range(0, 3600) * 3.141592653589793 / 1800.0;
    const double speed = 6.0 + rng.Range(0, 801) / 100.0;
    pool->BallList[static_cast<std::size_t>(i)].AddForce(CVector3(std::cos(angle) * speed, std::sin(angle) * speed, 0.0));
  }
  pool->SetTableState(EPoolState::Moving);
  return pool;
}

inline const CVector3 kBreak{CPool::MAX_SHOT_SPEED, 0.0, 0.0};

inline int MovingBalls(const CPool& pool) {
  int n = 0;
  for (const CBall& b : pool.BallList) n += b.IsMoving() ? 1 : 0;
  return n;
}

}  // namespace bench
