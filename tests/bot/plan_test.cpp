// The bot's planning: which balls it may and can aim at, which pockets it can pot them into from
// where the cue ball lies, and which shot it picks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot_fixture.h"
#include "physics/ball_groups.h"
#include "physics/shot_runner.h"

namespace bot_test {
namespace {

// --- legality ---------------------------------------------------------------------------------

struct LegalCase {
  int targetId;
  const char* mask;  // ball 0 .. 15, '1' = legal
};

TEST(BotLegality, PerGroupCode) {
  const LegalCase cases[] = {
      {-1, "0111111101111111"},  // open: any object ball but the 8
      {1, "0111111100000000"},   // solids
      {9, "0000000001111111"},   // stripes
      {8, "0000000010000000"},   // group cleared: the 8 only
      {0, "0111111111111111"},   // any other code: every object ball
      {7, "0111111111111111"},
      {100, "0111111111111111"},
      {-2, "0111111111111111"},
  };
  for (const auto& c : cases) {
    for (int id = 0; id < 16; ++id)
      EXPECT_EQ(CBot::IsLegalBall(c.targetId, id), c.mask[id] == '1') << "group " << c.targetId << " ball " << id;
    // Numbers off the rack are never a target.
    EXPECT_FALSE(CBot::IsLegalBall(c.targetId, -1));
    EXPECT_FALSE(CBot::IsLegalBall(c.targetId, 16));
  }
}

// --- the first ball met along a ray -----------------------------------------------------------

struct RayCase {
  const char* name;
  double bx, by;  // the other ball; the target sits at (10, 0), the ray runs from (0, 0) along +x
  bool targetMetFirst;
};

TEST(BotRay, FirstBallMet) {
  const RayCase cases[] = {
      {"blocker centre exactly 1.0 off the line is met", 5.0, 1.0, false},
      {"... on the other side too", 5.0, -1.0, false},
      {"1.01 off the line is missed", 5.0, 1.01, true},
      {"half a ball off the line is met", 5.0, 0.5, false},
      {"behind the start, close to the line, never met", -3.0, 0.5, true},
      {"touching the start from behind, never met", -1.0, 0.0, true},
      {"square to the start within reach is met", 0.0, 0.9, false},
      {"beyond the target does not matter", 12.0, 0.0, true},
  };
  for (const auto& c : cases) {
    Table t;
    t.Place(0, -20.0, -20.0);  // the cue ball plays no part in a ray from elsewhere
    t.Place(3, 10.0, 0.0);
    t.Place(6, c.bx, c.by);
    CBot bot(t.pool.get());
    EXPECT_EQ(bot.CanDirectlyHitBall(CVector3(1, 0, 0), t.Ball(3), CVector3(0, 0, 0)), c.targetMetFirst) << c.name;
  }
}

TEST(BotRay, NothingMetWhenTheTargetIsOffTheLine) {
  Table t;
  t.Place(3, 10.0, 1.2);
  CBot bot(t.pool.get());
  EXPECT_FALSE(bot.CanDirectlyHitBall(CVector3(1, 0, 0), t.Ball(3), CVector3(0, 0, 0)));
  // The nearer of two balls on the line is the one met.
  t.Place(5, 6.0, 0.3);
  t.Place(9, 4.0, -0.3);
  EXPECT_TRUE(bot.CanDirectlyHitBall(CVector3(1, 0, 0), t.Ball(9), CVector3(0, 0, 0)));
  EXPECT_FALSE(bot.CanDirectlyHitBall(CVector3(1, 0, 0), t.Ball(5), CVector3(0, 0, 0)));
}

// --- legal and reachable balls ----------------------------------------------------------------

TEST(BotLegalBalls, ReachableInNumberOrderSkippingPocketedAndHidden) {
  Table t;
  t.Place(0, -10.0, -1.47);
  // Fan of balls, each on its own line from the cue ball, listed out of number order.
  t.Place(12, 0.0, 3.0);
  t.Place(2, 0.0, -1.47);
  t.Place(7, 0.0, -6.0);
  t.Place(9, 5.0, -1.47);  // straight behind ball 2: not reachable
  t.Place(4, 0.0, 0.8);    // reachable
  // Ball 5: potted this frame (in the tray and on the record).
  t.pool->KillBall(5);
  t.pool->BallsInPocket.push_back(5);
  // Ball 11 on the record while still lying on the cloth: the record wins.
  t.Place(11, -3.0, 4.0);
  t.pool->BallsInPocket.push_back(11);
  CBot bot(t.pool.get());
  auto ids = [&] {
    std::vector<int> out;
    for (const CBall* b : bot.GetAllLegalBalls()) out.push_back(b->Id);
    return out;
  };
  bot.PoolClient.TargetId = -1;
  EXPECT_EQ(ids(), (std::vector<int>{2, 4, 7, 12}));
  bot.PoolClient.TargetId = 9;
  EXPECT_EQ(ids(), (std::vector<int>{12}));
  bot.PoolClient.TargetId = 1;
  EXPECT_EQ(ids(), (std::vector<int>{2, 4, 7}));
  bot.PoolClient.TargetId = 8;
  EXPECT_TRUE(ids().empty());
}

// A ball pushed through a cushion once stayed in play far off the table; aimed at, the stroke
// touched no ball, and two bots on the 8 passed the turn to each other until the shot limit.
TEST(BotLegalBalls, ABallOffTheClothIsNoTarget) {
  Table t;
  t.Place(0, 5.0, 2.45);
  t.Place(8, -32.6, -51.8);  // in play, on no cloth: nothing stands in the line to it
  CBot bot(t.pool.get());
  bot.PoolClient.TargetId = 8;
  EXPECT_TRUE(bot.GetAllLegalBalls().empty());
  EXPECT_EQ(bot.CalculateShoot(), CVector3::zero);
  t.Place(8, 0.0, -1.47);  // back on the cloth: the straight hit again
  ASSERT_EQ(bot.GetAllLegalBalls().size(), 1u);
}

// --- pot candidates ---------------------------------------------------------------------------

// Cue ball at (0, 0), ball at (5, 0), every pocket mouth centred at (14, 0).
TEST_F(BotTest, StraightPotGeometry) {
  Table t;
  t.SetAllMouths(14.0, 0.0);
  t.Place(0, 0.0, 0.0);
  t.Place(3, 5.0, 0.0);
  CBot bot(t.pool.get());
  const auto pots = bot.AimToTheHoles(t.Ball(3));
  ASSERT_EQ(pots.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(pots[static_cast<std::size_t>(k)].HoleIndex, k);
    EXPECT_EQ(pots[static_cast<std::size_t>(k)].DistanceToHole, 9.0);
    EXPECT_EQ(pots[static_cast<std::size_t>(k)].DistanceToBall0, 5.0);
    EXPECT_EQ(pots[static_cast<std::size_t>(k)].AimDirection, CVector3(1, 0, 0));  // at the ghost point (4, 0)
    EXPECT_EQ(pots[static_cast<std::size_t>(k)].Ball, &t.Ball(3));
  }
  EXPECT_EQ(bot.CalculateShoot(), CVector3(1, 0, 0));
  EXPECT_TRUE(Logged("==> Shoot with aiming on Ball: 3"));
}

struct BehindCase {
  const char* name;
  double qx, qy;  // cue ball; ball at (5, 0), pocket mouths at (14, 0)
  bool pottable;
};

TEST(BotPots, CueBallMustLieMoreThanHalfABallBehind) {
  const BehindCase cases[] = {
      {"straight behind", 0.0, 0.0, true},
      {"0.6 behind, thin cut", 4.4, 3.0, true},
      {"exactly 0.5 behind", 4.5, 3.0, false},
      {"level with the ball", 5.0, 3.0, false},
      {"on the pocket's side", 6.0, 3.0, false},
      {"far on the pocket's side", 12.0, 0.0, false},
  };
  for (const auto& c : cases) {
    Table t;
    t.SetAllMouths(14.0, 0.0);
    t.Place(0, c.qx, c.qy);
    t.Place(3, 5.0, 0.0);
    CBot bot(t.pool.get());
    EXPECT_EQ(!bot.AimToTheHoles(t.Ball(3)).empty(), c.pottable) << c.name;
  }
}

// With a thinnest cut set, a cut past it is no pot, however far behind the cue ball lies.
TEST(BotPots, ThinnestCutLimitsThePots) {
  const BehindCase cases[] = {
      {"straight behind", 0.0, 0.0, true},
      {"80 degree cut", 3.5, 3.0, true},
      {"0.6 behind, 98 degree cut", 4.4, 3.0, false},
  };
  for (const auto& c : cases) {
    Table t;
    t.SetAllMouths(14.0, 0.0);
    t.Place(0, c.qx, c.qy);
    t.Place(3, 5.0, 0.0);
    CBot bot(t.pool.get());
    bot.MinCutCosine = 0.0872;  // 85 degrees
    EXPECT_EQ(!bot.AimToTheHoles(t.Ball(3)).empty(), c.pottable) << c.name;
  }
}

TEST_F(BotTest, BlockedPathToTheGhostPointRejectsThePot) {
  // A cut: the cue ball at (0, 4), the ball at (5, 0), the ghost point at (4, 0). A stripe sits
  // beside the aim line, 0.95 from it on the far side from the ball: it blocks the line to the
  // ghost point but not the straight line to the ball's centre.
  Table t;
  t.SetAllMouths(14.0, 0.0);
  t.Place(0, 0.0, 4.0);
  t.Place(2, 5.0, 0.0);
  CBot bot(t.pool.get());
  bot.PoolClient.TargetId = 1;
  const auto open = bot.AimToTheHoles(t.Ball(2));
  ASSERT_FALSE(open.empty());
  EXPECT_TRUE(Near(CVector3(4, -4, 0).normalized(), open[0].AimDirection));

  const CVector3 q(0, 4, 0), g(4, 0, 0);
  const CVector3 along = (g - q).normalized();
  const CVector3 leftOfAim(-along.y, along.x, 0);  // the ball lies on this side
  t.Place(10, (q + g) * 0.5 - leftOfAim * 0.95);
  EXPECT_TRUE(bot.AimToTheHoles(t.Ball(2)).empty());
  // The ball itself is still in plain sight, so the bot falls back to a straight hit on it.
  ASSERT_EQ(bot.GetAllLegalBalls().size(), 1u);
  EXPECT_TRUE(Near((CVector3(5, 0, 0) - q).normalized(), bot.CalculateShoot()));
  EXPECT_TRUE(Logged("==> Shoot randomly on Ball: 2"));
}

// --- the choice on the real table -------------------------------------------------------------

// Two object balls, each lined up between the cue ball at (0, -1.47) and a pocket: one 80 % of the
// way to the top-right pocket (2), the other half way to the bottom-right pocket (3).
struct ChoiceCase {
  const char* name;
  int targetId;
  int nearId, farId;
  int blockerId;  // 0: none; else a ball between the near ball and its pocket
  int wantBall, wantHole;
};

TEST_F(BotTest, ChoiceOnTheTable) {
  const ChoiceCase cases[] = {
      {"nearest to its pocket wins (low number near)", -1, 3, 12, 0, 3, 2},
      {"nearest to its pocket wins (high number near)", -1, 12, 3, 0, 12, 2},
      {"solids pass over a nearer stripe", 1, 12, 3, 0, 3, 3},
      {"stripes pass over a nearer solid", 9, 3, 12, 0, 12, 3},
      {"on the 8, only the 8", 8, 8, 3, 0, 8, 2},
      {"open table never aims at the 8", -1, 8, 3, 0, 3, 3},
      {"a ball in front of the pocket rejects the pot", -1, 3, 12, 6, 12, 3},
  };
  for (const auto& c : cases) {
    LogLines().clear();
    Table t;
    const CVector3 q(0.0, CPool::CENTER_Y, 0.0);
    t.Place(0, q);
    t.Place(c.nearId, q + (t.Mouth(2) - q) * 0.8);
    t.Place(c.farId, q + (t.Mouth(3) - q) * 0.5);
    if (c.blockerId) t.Place(c.blockerId, q + (t.Mouth(2) - q) * 0.9);
    CBot bot(t.pool.get());
    bot.PoolClient.TargetId = c.targetId;
    const CVector3 dir = bot.CalculateShoot();
    const auto pots = bot.AimToTheHoles(t.Ball(c.wantBall));
    const AimInfo* want = nullptr;
    for (const auto& p : pots)
      if (p.HoleIndex == c.wantHole) want = &p;
    ASSERT_NE(want, nullptr) << c.name;
    EXPECT_EQ(dir, want->AimDirection) << c.name;
    // Lined up: the aim runs from the cue ball straight at the pocket.
    EXPECT_TRUE(Near((t.Mouth(c.wantHole) - q).normalized(), dir, 1e-12)) << c.name;
    EXPECT_TRUE(Logged("==> Shoot with aiming on Ball: " + std::to_string(c.wantBall))) << c.name;
  }
}

// The tie tables: every pocket far behind the cue ball at (-5, 0) but two, open at x = 8, so that
// the distances compared come out exactly equal.
void OpenTwoPockets(Table& t, int k1, double y1, int k2, double y2) {
  t.SetAllMouths(-40.0, 0.0);
  t.SetMouth(k1, 8.0, y1);
  t.SetMouth(k2, 8.0, y2);
  t.Place(0, -5.0, 0.0);
}

TEST_F(BotTest, EqualDistancesGoToTheLowerBallNumber) {
  // Balls 4 and 11 mirror each other about the cue ball's line, each 10 from its own pocket; the
  // lower number wins although its pocket comes later in table order.
  Table t;
  OpenTwoPockets(t, 5, 8.0, 0, -8.0);
  t.Place(4, 0.0, 2.0);
  t.Place(11, 0.0, -2.0);
  CBot bot(t.pool.get());
  const auto pots4 = bot.AimToTheHoles(t.Ball(4));
  const auto pots11 = bot.AimToTheHoles(t.Ball(11));
  ASSERT_FALSE(pots4.empty());
  ASSERT_FALSE(pots11.empty());
  EXPECT_EQ(pots4.back().HoleIndex, 5);
  EXPECT_EQ(pots11.front().HoleIndex, 0);
  EXPECT_EQ(pots4.back().DistanceToHole, 10.0);
  EXPECT_EQ(pots11.front().DistanceToHole, 10.0);
  EXPECT_EQ(bot.CalculateShoot(), pots4.back().AimDirection);
  EXPECT_TRUE(Logged("==> Shoot with aiming on Ball: 4"));
}

TEST_F(BotTest, EqualDistancesForOneBallGoToTheEarlierPocket) {
  Table t;
  OpenTwoPockets(t, 1, 6.0, 4, -6.0);
  t.Place(6, 0.0, 0.0);
  CBot bot(t.pool.get());
  const auto pots = bot.AimToTheHoles(t.Ball(6));
  ASSERT_EQ(pots.size(), 2u);
  EXPECT_EQ(pots[0].HoleIndex, 1);
  EXPECT_EQ(pots[1].HoleIndex, 4);
  EXPECT_EQ(pots[0].DistanceToHole, pots[1].DistanceToHole);
  const CVector3 dir = bot.CalculateShoot();
  EXPECT_EQ(dir, pots[0].AimDirection);
  EXPECT_LT(dir.y, 0.0);  // towards the ghost point below the ball, for the pocket above
}

TEST_F(BotTest, NoPotFallsBackToTheFirstReachableLegalBall) {
  // Every pocket behind the cue ball: nothing can be potted.
  Table t;
  t.SetAllMouths(-14.0, -1.47);
  t.Place(0, -5.0, -1.47);
  t.Place(9, 4.0, 2.0);
  t.Place(13, 4.0, -5.0);
  t.Place(10, 6.0, -5.5);  // hidden behind 13
  CBot bot(t.pool.get());
  EXPECT_EQ(bot.CalculateShoot(), (t.Ball(9).Position - t.Ball(0).Position).normalized());
  EXPECT_TRUE(Logged("==> Shoot randomly on Ball: 9"));
}

TEST_F(BotTest, OpenTableWithOnlyTheEightInSightGivesNoDirection) {
  Table t;
  t.Place(0, -5.0, -1.47);
  t.Place(8, 0.0, -1.47);
  t.Place(3, 3.0, -1.47);   // both behind the 8, on the same line
  t.Place(12, 6.0, -1.47);
  CBot bot(t.pool.get());
  bot.CalculateShoot(CBotClient{});
  EXPECT_EQ(bot.Direction, CVector3::zero);
  EXPECT_TRUE(LogLines().empty());
}

// --- the full rack ----------------------------------------------------------------------------

TEST(BotRack, SameTableSamePlan) {
  for (std::uint64_t seed : {1u, 7u, 42u, 1234u}) {
    Table a, b;
    shot_runner::RackWithSeed(*a.pool, seed);
    shot_runner::RackWithSeed(*b.pool, seed);
    CBot botA(a.pool.get()), botB(b.pool.get());
    const CVector3 da = botA.CalculateShoot();
    EXPECT_EQ(da, botB.CalculateShoot()) << seed;
    EXPECT_EQ(da, botA.CalculateShoot()) << seed;  // planning leaves the table as it was
    // From the head spot the open table always shows the bot a legal ball of the rack.
    EXPECT_FALSE(botA.GetAllLegalBalls().empty()) << seed;
    EXPECT_NEAR(da.magnitude(), 1.0, 1e-12) << seed;
    EXPECT_GT(da.x, 0.9) << seed;
  }
}

// A snookered player still plays: at the nearest ball its group may hit first, whatever lies in
// the way; balls of the other group, the 8 before its turn and balls in the tray do not count.
TEST(BotPots, ASnookeredPlayerAimsAtTheNearestLegalBall) {
  Table t;
  t.Place(0, 0.0, 0.0);
  t.Place(9, 2.0, 0.0);    // a stripe, nearest of all
  t.Place(8, 0.0, 3.0);    // the 8
  t.Place(2, 0.0, -4.0);   // the nearest solid
  t.Place(3, 6.0, 0.0);    // a farther solid
  struct Case {
    const char* name;
    int group;
    CVector3 expect;
  } cases[] = {
      {"solids: the 2, not the nearer stripe", physics::kGroupSolids, CVector3(0.0, -1.0, 0.0)},
      {"stripes: the 9", physics::kGroupStripes, CVector3(1.0, 0.0, 0.0)},
      {"on the 8", physics::kGroupEight, CVector3(0.0, 1.0, 0.0)},
  };
  for (const Case& c : cases) {
    const CVector3 d = CBot::NearestLegalBall(*t.pool, c.group);
    EXPECT_NEAR(d.x, c.expect.x, 1e-9) << c.name;
    EXPECT_NEAR(d.y, c.expect.y, 1e-9) << c.name;
  }
  t.pool->KillBall(2);
  t.pool->KillBall(3);
  EXPECT_EQ(CBot::NearestLegalBall(*t.pool, physics::kGroupSolids), CVector3::zero) << "no solid left on the cloth";
}

}  // namespace
}  // namespace bot_test

