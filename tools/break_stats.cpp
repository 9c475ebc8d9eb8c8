#include "tools/break_stats.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "physics/pool.h"
#include "physics/shot_runner.h"

namespace break_stats {

Summary Run(const TableLayout& layout, int breaks, std::uint64_t firstSeed) {
  Summary s;
  CPool pool(layout);
  pool.PoolMode = EPoolMode::Single2;
  pool.Start();
  double clothRest = 0, pots = 0, scratches = 0, rest = 0, left = 0, onTable = 0, cells = 0, minX = 0;
  constexpr int kMaxSteps = 100000;
  for (int i = 0; i < breaks; ++i) {
    shot_runner::RackWithSeed(pool, firstSeed + static_cast<std::uint64_t>(i));
    pool.SetTableState(EPoolState::CueRotate);
    pool.StepCount = 0;
    shot_runner::Strike(pool, CVector3(CPool::MAX_SHOT_SPEED, 0.0, 0.0));
    // Ticks until the shot ends (the tray included), noting the last tick a ball on the cloth moved.
    int clothSteps = 0;
    for (int t = 0; t < kMaxSteps && pool.GetPoolState() == EPoolState::Moving; ++t) {
      pool.Tick();
      for (const CBall& b : pool.BallList)
        if (b.IsAlive() && b.IsMoving()) {
          clothSteps = pool.StepCount;
          break;
        }
    }
    if (pool.GetPoolState() == EPoolState::Moving) ++s.Unfinished;
    const double step = static_cast<double>(CPool::FIXED_STEP);
    clothRest += clothSteps * step;
    s.MaxClothRestSeconds = std::max(s.MaxClothRestSeconds, clothSteps * step);
    const double seconds = pool.StepCount * step;
    rest += seconds;
    s.MaxRestSeconds = std::max(s.MaxRestSeconds, seconds);
    for (int id : pool.BallsFall) {
      if (id == 0) scratches += 1;
      else pots += 1;
    }
    bool cell[8] = {};
    double lowest = 1e9;
    for (const CBall& b : pool.BallList) {
      if (b.Id == 0 || !b.IsAlive()) continue;
      onTable += 1;
      if (b.Position.x < 0) left += 1;
      lowest = std::min(lowest, b.Position.x);
      const int cx = std::clamp(static_cast<int>((b.Position.x + 15.3) / 7.65), 0, 3);
      const int cy = b.Position.y < CPool::CENTER_Y ? 0 : 1;
      cell[cx * 2 + cy] = true;
    }
    cells += static_cast<double>(std::count(std::begin(cell), std::end(cell), true));
    minX += lowest < 1e9 ? lowest : 0.0;
  }
  s.Breaks = breaks;
  if (breaks > 0) {
    s.PotsPerBreak = pots / breaks;
    s.ScratchRate = scratches / breaks;
    s.MeanRestSeconds = rest / breaks;
    s.MeanClothRestSeconds = clothRest / breaks;
    s.CellsCovered = cells / breaks;
    s.MinXMean = minX / breaks;
  }
  if (onTable > 0) s.LeftHalfShare = left / onTable;
  return s;
}

std::string ToJson(const Summary& s) {
  auto num = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return std::string(buf);
  };
  return "{\"breaks\":" + std::to_string(s.Breaks) + ",\"unfinished\":" + std::to_string(s.Unfinished) +
         ",\"pots_per_break\":" + num(s.PotsPerBreak) + ",\"scratch_rate\":" + num(s.ScratchRate) +
         ",\"mean_rest_s\":" + num(s.MeanRestSeconds) + ",\"max_rest_s\":" + num(s.MaxRestSeconds) +
         ",\"mean_cloth_rest_s\":" + num(s.MeanClothRestSeconds) + ",\"max_cloth_rest_s\":" + num(s.MaxClothRestSeconds) +
         ",\"left_half_share\":" + num(s.LeftHalfShare) + ",\"cells_covered_of_8\":" + num(s.CellsCovered) +
         ",\"leftmost_x_mean\":" + num(s.MinXMean) + "}";
}

}  // namespace break_stats
