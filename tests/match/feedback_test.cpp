// Instant feedback on the first contact and on every drop, and whole shots simulated on the
// table with the rules listening as the match controller does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics/shot_runner.h"
#include "rules_fixture.h"

namespace {

using FeedbackTest = RulesTest;

bool OneOf(const std::string& s, const std::vector<std::string>& options) {
  return std::find(options.begin(), options.end(), s) != options.end();
}

TEST_F(FeedbackTest, FirstContactOutsideTheGroupShowsWrongBall) {
  // On an open table even the 8 is no wrong ball. This is only the instant warning, not the
  // verdict: a player on the 8 is warned for touching 3, while the decision table lets a stripe
  // first pass without a foul.
  struct Case {
    int Group;
    int Ball;
    bool Wrong;
  } cases[] = {
      {-1, 12, false}, {-1, 8, false}, {1, 3, false}, {1, 8, true},  {1, 12, true},
      {9, 12, false},  {9, 3, true},   {9, 8, true},  {8, 8, false}, {8, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Group) + " touches " + std::to_string(c.Ball));
    // Both recorders outlive a round of the loop, so without clearing them the count of one effect
    // below would include earlier cases.
    view.Clear();
    poolView.Effects.clear();
    // Only the target is set here, not a ball list; the drop test below uses GiveGroup because a
    // drop is also judged by the list.
    PoolClient(Me()).TargetId = c.Group;
    const CBall& ball = pool.BallList[static_cast<std::size_t>(c.Ball)];
    rules.OnFirstTouchBall(ball);
    if (!c.Wrong) {
      EXPECT_TRUE(poolView.Effects.empty());
      EXPECT_TRUE(view.Sounds.empty());
      continue;
    }
    ASSERT_EQ(poolView.Effects.size(), 1u);
    EXPECT_EQ(poolView.Effects[0].Kind, EPoolTextFx::Miss);
    EXPECT_EQ(poolView.Effects[0].Text, "Wrong ball");
    EXPECT_EQ(poolView.Effects[0].x, ball.Position.x);
    EXPECT_EQ(view.Sounds, std::vector<ESfx>{ESfx::SfxShootFoul});
  }
}

TEST_F(FeedbackTest, EachDropPraisesOrWarns) {
  // Texts are compared exactly, capitals included: "Oh No" belongs to the cue ball and "Oh no" to
  // the 8 dropped too early.
  const std::vector<std::string> cue = {"Oops", "Foul", "Unlucky", "Oh No"};
  const std::vector<std::string> win8 = {"Wow", "Awsome", "Unbelievable", "Excellence"};
  const std::vector<std::string> foul8 = {"Oh no", "Foul"};
  const std::vector<std::string> nice = {"Super", "Nice", "Lovely"};
  struct Case {
    int Group;
    int Ball;
    EPoolTextFx Kind;
    // Null marks a ball of the opponent's group, such as 12 for solids; Kind is then not looked
    // at.
    const std::vector<std::string>* Texts;  // null: nothing shown, no sound
  } cases[] = {
      {1, 0, EPoolTextFx::Miss, &cue},      {-1, 0, EPoolTextFx::Miss, &cue},
      {8, 8, EPoolTextFx::WinHole, &win8},  {1, 8, EPoolTextFx::Miss, &foul8},
      {-1, 8, EPoolTextFx::Miss, &foul8},   {-1, 5, EPoolTextFx::WinHole, &nice},
      {-1, 12, EPoolTextFx::WinHole, &nice}, {1, 5, EPoolTextFx::WinHole, &nice},
      {1, 12, EPoolTextFx::Miss, nullptr},  {9, 12, EPoolTextFx::WinHole, &nice},
      {9, 5, EPoolTextFx::Miss, nullptr},   {8, 5, EPoolTextFx::Miss, nullptr},
  };
  const CHole& hole = pool.HoleList[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Group) + " drops " + std::to_string(c.Ball));
    view.Clear();
    poolView.Effects.clear();
    GiveGroup(Me(), c.Group);
    rules.OnBallFall(pool.BallList[static_cast<std::size_t>(c.Ball)], hole);
    if (c.Texts == nullptr) {
      EXPECT_TRUE(poolView.Effects.empty());
      EXPECT_TRUE(view.Sounds.empty());
      continue;
    }
    ASSERT_EQ(poolView.Effects.size(), 1u);
    const auto& fx = poolView.Effects[0];
    EXPECT_EQ(fx.Kind, c.Kind);
    EXPECT_TRUE(OneOf(fx.Text, *c.Texts)) << fx.Text;
    // Only praise has its place checked; a warning may appear elsewhere.
    if (c.Kind == EPoolTextFx::WinHole) {
      EXPECT_EQ(fx.x, hole.Position.x) << "praise shows at the pocket";
    }
    const bool praise = c.Kind == EPoolTextFx::WinHole;
    EXPECT_EQ(view.Sounds, std::vector<ESfx>{praise ? ESfx::SfxShootNice : ESfx::SfxShootFoul});
  }
}

// The same shot wins in the decision table. A drop is judged at once, before the groups are
// updated at the end of the shot, so the player is warned first and wins afterwards.
TEST_F(FeedbackTest, TheEightOnTheLastShotOfAGroupIsNotYetPraised) {
  // The list still holds the last solid when the 8 drops in the same shot.
  AlreadyDown(Range(1, 6));
  // With 1 to 6 down, ball 7 is the only solid left and the group is still 1, not 8.
  GiveGroup(Me(), 1);
  rules.OnBallFall(pool.BallList[8], pool.HoleList[0]);
  ASSERT_EQ(poolView.Effects.size(), 1u);
  EXPECT_EQ(poolView.Effects[0].Kind, EPoolTextFx::Miss);
}

TEST_F(FeedbackTest, WithoutAMatchOnlyTheCueBallReacts) {
  // Without a match there are no groups to judge by, so ball 1 dropping and ball 9 being touched
  // stay silent, while the cue ball still warns.
  rules.GameLogic = nullptr;  // the tutorial
  rules.OnBallFall(pool.BallList[1], pool.HoleList[2]);
  rules.OnFirstTouchBall(pool.BallList[9]);
  EXPECT_TRUE(poolView.Effects.empty());
  rules.OnBallFall(pool.BallList[0], pool.HoleList[2]);
  ASSERT_EQ(poolView.Effects.size(), 1u);
  EXPECT_EQ(view.Sounds, std::vector<ESfx>{ESfx::SfxShootFoul});
  game->Turn = nullptr;  // a match without a player on turn
  rules.GameLogic = game;
  rules.OnBallFall(pool.BallList[1], pool.HoleList[2]);
  // Effects were not cleared, so the one counted is still the cue ball's and ball 1 added nothing.
  EXPECT_EQ(poolView.Effects.size(), 1u);
}

// The table runs real shots and reports them to the rules the way the match controller does.
class Forwarder : public IPoolListener {
 public:
  explicit Forwarder(CShotRules& r) : rules_(r) {}
  std::vector<CShotOutcome> Outcomes;
  void OnBallFall(CBall& Ball, const CHole& Hole) override { rules_.OnBallFall(Ball, Hole); }
  void OnFirstTouchBall(CBall& Ball) override { rules_.OnFirstTouchBall(Ball); }
  // Only the end of a shot asks for a decision; other finished actions are ignored, which keeps
  // Outcomes at one entry per shot.
  void OnActionFinish(EActionType Type) override {
    if (Type == EActionType::Shoot) Outcomes.push_back(rules_.OfflineDecision());
  }
  bool IsLocalPlayerTurn() const override { return true; }

 private:
  CShotRules& rules_;
};

class RealShotTest : public RulesTest {
 protected:
  // The base class's rules are built before this member and destroyed after it, so the reference
  // it holds stays valid.
  Forwarder forwarder{rules};
  void SetUp() override {
    RulesTest::SetUp();
    pool.Listener = &forwarder;
  }
  // Only the named balls on the cloth, the rest parked in the tray column out of play.
  void OnlyBalls(const std::vector<std::pair<int, CVector3>>& balls) {
    // All balls are taken off first, the named ones too, so none is left over from the rack. Each
    // is parked at its own x, ball 0 at 30 and ball 15 at 45, so no two share a place.
    for (CBall& b : pool.BallList) {
      b.Reset();
      b.State = BallState::Pocket;
      b.SetAllPosition(CVector3(30.0 + b.Id, 30.0, 6.0));
    }
    pool.ObjectPocket.Reset();
    for (const auto& [id, p] : balls) {
      CBall& b = pool.BallList[static_cast<std::size_t>(id)];
      b.Reset();
      b.SetAlive();
      b.SetAllPosition(p);
    }
  }
  CShotOutcome Strike(const CVector3& force) {
    forwarder.Outcomes.clear();
    shot_runner::Strike(pool, force);
    // These checks are not fatal because a fatal one cannot be used in a function that returns a
    // value. The last line therefore returns an empty outcome instead of reading the back of an
    // empty vector.
    EXPECT_TRUE(shot_runner::RunUntilShotEnds(pool));
    EXPECT_EQ(forwarder.Outcomes.size(), 1u);
    return forwarder.Outcomes.empty() ? CShotOutcome{} : forwarder.Outcomes.back();
  }
};

// Along the diagonal into the top-right corner pocket (15.095, 5.975).
const CVector3 kDiagonal = CVector3(1, 1, 0).normalized();

TEST_F(RealShotTest, PottingASolidOnTheOpenTableGivesSolids) {
  AfterBreak();
  // Cue ball, ball 3 and pocket lie 3 apart in both x and y, on one 45 degree line, so a straight
  // strike is a full hit that sends ball 3 into the corner.
  OnlyBalls({{0, CVector3(9.095, -0.025, 0)}, {3, CVector3(12.095, 2.975, 0)}});
  const CShotOutcome o = Strike(kDiagonal * 12.0);
  // The shot itself has to work before the decision means anything: a missed pot or a scratch
  // would test another rule.
  ASSERT_TRUE(pool.CheckBallFall(3));
  ASSERT_FALSE(pool.CheckBallFall(0));
  EXPECT_TRUE(o.Nice);
  EXPECT_EQ(o.AssignedGroup, 1);
  EXPECT_EQ(Group(Other()), 9);
  EXPECT_EQ(game->Turn, &Me());
  EXPECT_EQ(pool.TargetId, 1);
  EXPECT_EQ(pool.GetPoolState(), EPoolState::CueRotate);
  EXPECT_FALSE(pool.IsFirstFall) << "the table clears it after the decision";
  ASSERT_FALSE(poolView.Effects.empty());
  EXPECT_EQ(poolView.Effects.back().Kind, EPoolTextFx::WinHole);
}

TEST_F(RealShotTest, AScratchPutsTheCueBallBackAndPassesTheTurn) {
  AfterBreak();
  // Nothing stands between the cue ball and the pocket, and ball 5 lies behind it. The cue ball
  // therefore drops without touching a ball, and the scratch is the foul reported, not the missing
  // contact.
  OnlyBalls({{0, CVector3(12.095, 2.975, 0)}, {5, CVector3(-5, -5, 0)}});
  const CShotOutcome o = Strike(kDiagonal * 10.0);
  EXPECT_EQ(o.Foul, EShootFoul::Ball0Fall);
  EXPECT_EQ(game->Turn, &Other());
  EXPECT_TRUE(pool.IsShootFoul);
  EXPECT_TRUE(pool.BallList[0].IsAlive());
  EXPECT_EQ(pool.BallList[0].Position.y, CPool::CENTER_Y);
  EXPECT_EQ(view.Notices, std::vector<std::string>{"The cue ball falls down"});
}

TEST_F(RealShotTest, RealBreaksNeverDecideGroupsAndAlwaysLeaveAPlayableTable) {
  int nice = 0, passed = 0;
  // Fixed seeds make the racks repeatable. Seeds 1, 3 and 5 break at full speed, 2, 4 and 6 at 12.
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    StartGame();
    shot_runner::RackWithSeed(pool, seed);
    const double speed = seed % 2 ? CPool::MAX_SHOT_SPEED : 12.0;  // hard and soft breaks
    const CShotOutcome o = Strike(CVector3(speed, 0, 0));
    ASSERT_TRUE(o.Decided);
    EXPECT_NE(o.Foul, EShootFoul::Ball8Fall) << "the 8 on the break never ends the game";
    EXPECT_EQ(Group(Me()), -1);
    EXPECT_EQ(Group(Other()), -1);
    EXPECT_TRUE(pool.BallList[0].IsAlive());
    EXPECT_TRUE(pool.BallList[8].IsAlive());
    EXPECT_EQ(pool.GetPoolState(), EPoolState::CueRotate);
    EXPECT_FALSE(pool.IsFirstShoot);
    EXPECT_EQ(game->Turn, o.Nice ? &Me() : &Other());
    (o.Nice ? nice : passed)++;
    // The foul has to agree with the table's own record: four or more balls there would have made
    // the break legal.
    if (o.Foul == EShootFoul::DontTouchCushion4) {
      EXPECT_LE(pool.TouchCushionBalls.size(), 3u);
    }
  }
  EXPECT_EQ(nice + passed, 6);
}

}  // namespace
