// At the highest shot speed no ball passes a cushion's contact line, a corner circle or another
// ball within one fixed step: the cue ball is shot from many places in many directions and, after
// every step, must still be on the cloth a radius clear of the outline.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/geometry_checks.h"
#include "physics/pool.h"
#include "test_table.h"

namespace {

TEST(Tunnelling, FullSpeedCueBallStaysInsideTheContactLines) {
  CPool pool(ShippedLayout());
  std::array<geometry_checks::Vec, 41> pts{};
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {pool.PointList[i].x, pool.PointList[i].y};
  const geometry_checks::Polygon outline(pts);
  const double pi = 3.141592653589793;
  const double starts[][2] = {{-7.45, -1.47}, {0, -1.47}, {12, 4}, {-13.5, -7.5}, {14.2, -8.0}, {-0.5, 5.0},
                              {0.9, -8.3},    {-14.6, 3}, {7, 5.6}, {13.9, 5.0},   {-3, -8.6},   {14.7, -1.47}};
  int shots = 0, steps = 0, contacts = 0;
  double closest = 1e9;
  for (const auto& s : starts) {
    for (int k = 0; k < 48; ++k) {
      const double a = (k + 0.37) * 2 * pi / 48;
      ClearTable(pool);
      Place(pool, 0, s[0], s[1]);
      pool.SetTableState(EPoolState::Moving);
      pool.Shoot(CVector3(CPool::MAX_SHOT_SPEED * std::cos(a), CPool::MAX_SHOT_SPEED * std::sin(a), 0));
      ++shots;
      const CBall& b = pool.BallList[0];
      for (int i = 0; i < 90 && b.IsAlive(); ++i) {
        pool.Tick();
        ++steps;
        if (!b.IsAlive()) break;
        contacts += b.HasTouch ? 1 : 0;
        const geometry_checks::Vec p{b.Position.x, b.Position.y};
        ASSERT_TRUE(outline.Contains(p)) << "left the table from (" << s[0] << ", " << s[1] << ") at angle " << a << " step " << i;
        const double d = outline.Distance(p);
        closest = std::min(closest, d);
        ASSERT_GT(d, 0.5 - 1e-4) << "crossed a contact line from (" << s[0] << ", " << s[1] << ") at angle " << a << " step " << i
                                 << ": " << b.Position.ToString();
      }
    }
  }
  EXPECT_EQ(shots, 12 * 48);
  EXPECT_GT(contacts, shots);  // the shots do meet the rails
  RecordProperty("closest", std::to_string(closest));
  RecordProperty("steps", std::to_string(steps));
}

TEST(Tunnelling, FullSpeedCueBallNeverPassesThroughABall) {
  CPool pool(ShippedLayout());
  int hits = 0, cases = 0;
  for (int gap = 0; gap < 12; ++gap) {
    for (int off = -9; off <= 9; ++off) {
      // Object ball ahead at distances that are not a whole number of steps, offset across the
      // path by less than a diameter.
      const double dist = 1.05 + gap * 0.437;
      const double lateral = off * 0.105;
      ClearTable(pool);
      Place(pool, 0, -6, -1.47);
      Place(pool, 9, -6 + dist, -1.47 + lateral);
      pool.SetTableState(EPoolState::Moving);
      pool.Shoot(CVector3(CPool::MAX_SHOT_SPEED, 0, 0));
      for (int i = 0; i < 30 && pool.FirstTouchId < 0; ++i) pool.Tick();
      ++cases;
      hits += pool.FirstTouchId == 9 ? 1 : 0;
      EXPECT_EQ(pool.FirstTouchId, 9) << "missed at distance " << dist << " offset " << lateral;
    }
  }
  EXPECT_EQ(hits, cases);
}

}  // namespace
