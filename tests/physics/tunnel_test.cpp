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

namespace {

// A shot from a bot-against-bot frame: ball 10 rests against the jaw tip beside the lower left
// pocket, a hair inside the corner's circle; a ball contact sets it moving into the rail after
// the step's rail tests, and from inside the circle the corner test never saw it. It left through
// the rail and stopped 40 units off the table, still in play, and nobody could ever pot it.
TEST(Tunnelling, ABallSetMovingInsideACornerCircleBouncesOffTheCorner) {
  CPool pool(ShippedLayout());
  ClearTable(pool);
  const double balls[][3] = {{0, 3.1247319136253866, -3.7304304729579365},   {3, 3.0130927145091717, -7.8396339851070271},
                             {4, -0.29904812297174632, 4.4060708626391181},  {5, -3.8397511251622736, -5.119464423719152},
                             {8, 3.9774207792092646, -8.1126594364086539},   {9, -3.3394178583067591, -7.9625259291630988},
                             {10, -14.807035450288426, -7.8207976888349195}, {11, -11.958070900118459, -4.8352025826115863},
                             {12, -10.478981256969472, -6.5116703243266665}, {14, -6.8904591753026425, -7.3085831821919722},
                             {15, 6.4513834920696027, 2.5554301145856884}};
  for (const auto& b : balls) Place(pool, static_cast<int>(b[0]), b[1], b[2]);
  pool.SetTableState(EPoolState::Moving);
  pool.Shoot(CVector3(-37.383352270165091, -14.22972146757421, 0));
  bool moved = false;
  for (int i = 0; i < 20000 && pool.GetPoolState() == EPoolState::Moving; ++i) {
    pool.Tick();
    const CBall& b = pool.BallList[10];
    moved |= b.Velocity != CVector3::zero;
    if (b.IsAlive()) {
      ASSERT_TRUE(pool.OnCloth(b.Position.x, b.Position.y)) << "step " << i << ": " << b.Position.ToString();
    }
  }
  ASSERT_EQ(pool.GetPoolState(), EPoolState::None) << "the shot did not end";
  EXPECT_TRUE(moved) << "the fixture no longer sets ball 10 moving";
}

// Whatever the contacts do, once a shot ends every ball in play is on the cloth, clear of the
// others: one found off it goes back (an object ball on the foot spot's line, the cue ball on the
// head spot's).
TEST(Tunnelling, ABallOffTheClothWhenTheShotEndsIsPutBack) {
  CPool pool(ShippedLayout());
  ClearTable(pool);
  Place(pool, 0, -30.0, 5.0);
  Place(pool, 10, -54.5, 15.7);
  Place(pool, 3, CPool::FOOT_SPOT_X, CPool::CENTER_Y);  // on the spot: ball 10 goes beyond it
  pool.SetTableState(EPoolState::Moving);
  for (int i = 0; i < 10 && pool.GetPoolState() == EPoolState::Moving; ++i) pool.Tick();
  ASSERT_EQ(pool.GetPoolState(), EPoolState::None);
  for (const CBall& b : pool.BallList) {
    if (!b.IsAlive()) continue;
    EXPECT_TRUE(pool.OnCloth(b.Position.x, b.Position.y)) << "ball " << b.Id << " at " << b.Position.ToString();
    EXPECT_FALSE(pool.CheckOverlapBall(b)) << "ball " << b.Id << " at " << b.Position.ToString();
  }
  EXPECT_EQ(pool.BallList[10].Position.y, CPool::CENTER_Y);
  EXPECT_GT(pool.BallList[10].Position.x, CPool::FOOT_SPOT_X + 1.0 - 1e-9);
  EXPECT_EQ(pool.BallList[0].Position, CVector3(CPool::HEAD_SPOT_X, CPool::CENTER_Y, 0));
}

}  // namespace
