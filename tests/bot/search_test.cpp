// The searching levels: what they plan is what the table then does (the copy plays like the real
// table), they take the pot that is there, avoid the foul the plain rule walks into, play a legal
// safety when nothing pots, and the same table gives the same plan.
#include <gtest/gtest.h>

#include "bot/search.h"
#include "bot_fixture.h"
#include "physics/headless_links.h"
#include "physics/shot_runner.h"
#include "rules/eight_ball.h"

namespace bot_test {
namespace {

// Strikes a plan on the table itself, spin included, and runs it to rest.
void Play(CPool& pool, const bot::ShotPlan& plan) {
  CFixedSpin spin(plan.Spin);
  pool.ObjectSpin = &spin;
  shot_runner::Strike(pool, plan.Direction * plan.Force);
  ASSERT_TRUE(shot_runner::RunUntilShotEnds(pool));
  pool.ObjectSpin = nullptr;
}

TEST(BotSearch, ParsesAndClampsLevels) {
  struct Case {
    const char* text;
    bool ok;
    int level;
  } cases[] = {{"1", true, 1}, {"5", true, 5}, {"3", true, 3}, {"0", false, 0}, {"6", false, 0},
               {"", false, 0},  {"12", false, 0}, {"x", false, 0}, {"-1", false, 0}};
  for (const Case& c : cases) {
    int level = 0;
    EXPECT_EQ(bot::ParseLevel(c.text, level), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(level, c.level) << c.text;
    }
  }
  EXPECT_EQ(bot::ClampLevel(0), 1);
  EXPECT_EQ(bot::ClampLevel(9), 5);
}

// A straight pot into the corner: every level pots it, and the real table does what the copy did.
TEST(BotSearch, PlannedPotIsWhatTheTableDoes) {
  for (int level = 2; level <= bot::kMaxLevel; ++level) {
    Table t;
    const CVector3 corner = t.Mouth(0);
    const CVector3 towards = (CVector3(0, CPool::CENTER_Y, 0) - corner).normalized();
    t.Place(3, corner + towards * 4.0);
    t.Place(0, corner + towards * 9.0 + CVector3(0.0, 0.8, 0.0));
    bot::Search search(*t.pool);
    bot::Seat seat;
    seat.Group = rules::GROUP_SOLIDS;
    const bot::ShotPlan plan = search.Plan(*t.pool, seat, level, nullptr);
    EXPECT_TRUE(plan.Pots) << "level " << level;
    EXPECT_GT(plan.Simulated, 0);
    // Same table, same plan.
    const bot::ShotPlan again = search.Plan(*t.pool, seat, level, nullptr);
    EXPECT_EQ(again.Direction, plan.Direction);
    EXPECT_EQ(again.Force, plan.Force);
    EXPECT_EQ(again.Spin, plan.Spin);
    Play(*t.pool, plan);
    EXPECT_TRUE(t.pool->CheckBallFall(3)) << "level " << level;
    EXPECT_FALSE(t.pool->CheckBallFall(0)) << "level " << level;
  }
}

// A ball in the jaws with the cue ball lined up straight behind it: a firm straight stroke
// follows the ball into the pocket. The search sees the scratch and keeps the cue ball up.
TEST(BotSearch, AvoidsTheScratchOfAStraightPot) {
  Table t;
  const CVector3 pocket = t.Mouth(1);
  const CVector3 towards = (CVector3(0, CPool::CENTER_Y, 0) - pocket).normalized();
  t.Place(2, pocket + towards * 1.5);
  t.Place(0, pocket + towards * 8.0);
  bot::Search search(*t.pool);
  bot::Seat seat;
  seat.Group = rules::GROUP_SOLIDS;
  const bot::ShotPlan plan = search.Plan(*t.pool, seat, 3, nullptr);
  // The fixture shows the fault: the firm straight stroke scratches.
  Table firm;
  firm.pool->State() = t.pool->State();
  Play(*firm.pool, {-towards, CPool::MAX_SHOT_SPEED, {}, 0, false, false, 0});
  ASSERT_TRUE(firm.pool->CheckBallFall(0));
  Play(*t.pool, plan);
  EXPECT_TRUE(t.pool->CheckBallFall(2));
  EXPECT_FALSE(t.pool->CheckBallFall(0));
}

// Nothing of the group can be potted (the only solid is frozen to the top cushion with stripes on
// both sides): the top level still plays a legal shot, chosen as a safety, and the rules agree.
TEST(BotSearch, TopLevelPlaysALegalSafetyWhenNothingPots) {
  Table t;
  t.Place(4, 0.0, 0.0);
  t.Place(10, -1.0, 0.0);
  t.Place(11, 1.0, 0.0);
  t.Place(12, 0.0, 1.0);
  t.Place(0, 0.0, -6.0);
  bot::Search search(*t.pool);
  bot::Seat seat;
  seat.Group = rules::GROUP_SOLIDS;
  const bot::ShotPlan plan = search.Plan(*t.pool, seat, bot::kMaxLevel, nullptr);
  ASSERT_NE(plan.Direction, CVector3::zero);
  Play(*t.pool, plan);
  rules::CSeat me{rules::GROUP_SOLIDS, {4}}, other{rules::GROUP_STRIPES, {10, 11, 12}};
  const rules::CShotDecision d = rules::DecideShot(*t.pool, me, other);
  EXPECT_EQ(d.Foul, rules::EShootFoul::None) << rules::ShootFoulName(d.Foul);
  EXPECT_EQ(plan.Safety, !plan.Pots);
}

// The bot itself at level 2: the strike carries the searched force and the spin goes to the cue.
class SpinCue final : public IBotCue {
 public:
  FakeCue Inner;
  CVector2 Spin{9, 9};
  void SetRotate(double a, bool anim) override { Inner.SetRotate(a, anim); }
  void SetCharge(double r) override { Inner.SetCharge(r); }
  double GetCurrentAngle() const override { return Inner.GetCurrentAngle(); }
  CVector3 GetCurrentDirection() const override { return Inner.GetCurrentDirection(); }
  CVector3 GetTargetDirection() const override { return Inner.GetTargetDirection(); }
  bool CanSpin() const override { return true; }
  void SetSpin(const CVector2& p) override {
    Spin = p;
    Table.Target = p;
  }
  CFixedSpin Table;  // what the table reads at the first contact
};

TEST_F(BotTest, SearchingLevelStrikesItsPlan) {
  Table t;
  const CVector3 corner = t.Mouth(0);
  const CVector3 towards = (CVector3(0, CPool::CENTER_Y, 0) - corner).normalized();
  t.Place(5, corner + towards * 4.0);
  t.Place(0, corner + towards * 9.0);
  SpinCue cue;
  t.pool->ObjectSpin = &cue.Table;
  CBot bot(t.pool.get(), &cue);
  bot.Level = 4;
  CBotClient client;
  client.TargetId = rules::GROUP_SOLIDS;
  bot.CalculateShoot(client);
  for (int i = 0; i < 400 && bot.IsBusy(); ++i) bot.Update(0.02f);
  ASSERT_FALSE(bot.IsBusy());
  EXPECT_GT(bot.GetPlan().Simulated, 0);
  EXPECT_EQ(bot.Force, bot.GetPlan().Force);
  EXPECT_EQ(cue.Spin, bot.GetPlan().Spin);
  EXPECT_EQ(t.pool->GetPoolState(), EPoolState::Moving);
  ASSERT_TRUE(shot_runner::RunUntilShotEnds(*t.pool));
  EXPECT_TRUE(t.pool->CheckBallFall(5));
  t.pool->ObjectSpin = nullptr;
}

}  // namespace
}  // namespace bot_test
