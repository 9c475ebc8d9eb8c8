// Shared set-up of the table benchmarks: the shipped layout, a seeded rack, a full-power break.
#pragma once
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

inline const CVector3 kBreak{CPool::MAX_SHOT_SPEED, 0.0, 0.0};

inline int MovingBalls(const CPool& pool) {
  int n = 0;
  for (const CBall& b : pool.BallList) n += b.IsMoving() ? 1 : 0;
  return n;
}

}  // namespace bench
