// The bot's execution: the delays, the cue animation, the one strike with the fixed impulse, and
// whole bot shots on a racked table.
#include <gtest/gtest.h>

#include <string>

#include "bot_fixture.h"
#include "physics/shot_runner.h"

namespace bot_test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Cue ball at (0, 0), ball 3 at (5, 0), every pocket at (14, 0): the plan is (1, 0, 0).
struct StraightPot {
  Table t;
  double now = 0.0;
  FakeCue cue;
  StraightPot() {
    t.SetAllMouths(14.0, 0.0);
    t.Place(0, 0.0, 0.0);
    t.Place(3, 5.0, 0.0);
    cue.Now = &now;
  }
  const CBall& CueBall() { return t.Ball(0); }
  void Frame(CBot& bot, float dt = kFrame) {
    now += static_cast<double>(dt);
    bot.Update(dt);
  }
  bool Struck() const { return t.pool->GetPoolState() == EPoolState::Moving; }
};

TEST_F(BotTest, TimedSequenceTurnsPullsAndStrikesOnce) {
  StraightPot s;
  s.cue.Angle = 30.0;  // where the picture points when the turn begins
  // The player fouled: the cue ball was re-spotted and the bot shoots from there as it lies.
  s.t.pool->IsShootFoul = true;
  const CVector3 spot = s.CueBall().Position;
  CBot bot(s.t.pool.get(), &s.cue);
  bot.CalculateShoot(CBotClient{});
  EXPECT_EQ(bot.Direction, CVector3(1, 0, 0));
  EXPECT_EQ(bot.GetStage(), EBotStage::Planned);

  double strikeAt = -1.0;
  while (s.now < 10.0) {
    s.Frame(bot);
    if (strikeAt < 0 && s.Struck()) {
      strikeAt = s.now;
      EXPECT_EQ(s.CueBall().Position, spot);
      EXPECT_EQ(s.CueBall().Velocity, CVector3(40, 0, 0));
    }
    if (s.now < 2.0 - 1e-6) {
      EXPECT_TRUE(s.cue.Calls.empty()) << "at " << s.now;
      EXPECT_FALSE(s.Struck());
    }
  }
  ASSERT_EQ(s.cue.Calls.size(), 2u);
  const auto& turn = s.cue.Calls[0];
  const auto& pull = s.cue.Calls[1];
  EXPECT_EQ(turn.kind, FakeCue::Call::Rotate);
  EXPECT_TRUE(turn.animation);
  EXPECT_NEAR(turn.value, 0.0, 1e-4);  // 30 + (the signed turn from 30 degrees to 0)
  EXPECT_NEAR(turn.at, 2.0, kFrame);
  EXPECT_GE(turn.at, 2.0 - 1e-6);
  EXPECT_EQ(pull.kind, FakeCue::Call::Charge);
  EXPECT_EQ(pull.value, 40.0 / 60.0);
  EXPECT_GE(pull.at, turn.at + 1.0 - 1e-6);
  EXPECT_NEAR(pull.at, turn.at + 1.0, kFrame);
  EXPECT_GE(strikeAt, pull.at + 1.0 - 1e-6);
  EXPECT_NEAR(strikeAt, pull.at + 1.0, kFrame);
  // One strike only: six more seconds of frames added nothing to the cue ball.
  EXPECT_EQ(s.CueBall().Velocity, CVector3(40, 0, 0));
  EXPECT_EQ(bot.GetStage(), EBotStage::Idle);
  EXPECT_EQ(bot.Force, 40.0);
  EXPECT_TRUE(Logged("==> Shoot with aiming on Ball: 3"));
}

TEST_F(BotTest, SlowFramesStillKeepEveryStepApart) {
  // Frames of a quarter second: each step waits for its own full delay from the frame it ran in.
  StraightPot s;
  CBot bot(s.t.pool.get(), &s.cue);
  bot.CalculateShoot(CBotClient{});
  double strikeAt = -1.0;
  while (s.now < 8.0) {
    s.Frame(bot, 0.25f);
    if (strikeAt < 0 && s.Struck()) strikeAt = s.now;
  }
  ASSERT_EQ(s.cue.Calls.size(), 2u);
  EXPECT_DOUBLE_EQ(s.cue.Calls[0].at, 2.0);
  EXPECT_DOUBLE_EQ(s.cue.Calls[1].at, 3.0);
  EXPECT_DOUBLE_EQ(strikeAt, 4.0);
}

struct TurnCase {
  double cueAngle;  // shown by the picture
  double aimAngle;  // of the planned direction
  double rotation;  // handed to the cue: not wrapped into (-180, 180]
};

TEST_F(BotTest, CueTurnsBySignedAngleFromWhatItShows) {
  const TurnCase cases[] = {
      {30, 0, 0}, {0, 90, 90}, {170, -170, 190}, {-170, 170, -190}, {350, 0, 360},
      {725, 0, 720}, {-90, 180, -180}, {0, 180, 180},  // exactly opposite: a half turn
  };
  for (const auto& c : cases) {
    StraightPot s;
    s.cue.Angle = c.cueAngle;
    CBot bot(s.t.pool.get(), &s.cue);
    const double r = c.aimAngle * 0.017453292519943295;
    bot.Direction = CVector3(std::cos(r), std::sin(r), 0);
    bot.Shoot();
    ASSERT_EQ(s.cue.Calls.size(), 1u);
    EXPECT_NEAR(s.cue.Calls[0].value, c.rotation, 1e-3) << c.cueAngle << " -> " << c.aimAngle;
    EXPECT_NEAR(bot.GetCueRotation(), c.rotation, 1e-3);
  }
}

struct ForceCase {
  int level;
  double force;
};

TEST_F(BotTest, ImpulseFromTheShotRecord) {
  // The level counts in whole tens.
  const ForceCase cases[] = {{0, 40}, {9, 40}, {10, 60}, {19, 60}};
  for (const auto& c : cases) {
    StraightPot s;
    CBot bot(s.t.pool.get(), &s.cue);
    CBotClient client;
    client.ShootInfo.ForceLevel = c.level;
    bot.CalculateShoot(client);
    while (s.now < 5.0) s.Frame(bot);
    EXPECT_EQ(bot.Force, c.force) << c.level;
    ASSERT_EQ(s.cue.Calls.size(), 2u);
    EXPECT_EQ(s.cue.Calls[1].value, c.force / 60.0);
    EXPECT_EQ(s.CueBall().Velocity, CVector3(c.force, 0, 0));
  }
}

TEST_F(BotTest, NoTargetShootsAlongTheCuesAim) {
  // Open table, only the 8 in sight.
  for (bool withCue : {true, false}) {
    LogLines().clear();
    Table t;
    t.Place(0, -5.0, 2.0);
    t.Place(8, 0.0, 2.0);
    t.Place(3, 4.0, 2.0);
    FakeCue cue;
    const CVector3 resetAim(0.6, -0.8, 0);
    cue.Direction = resetAim;  // as the cue holds it since the table entered the aiming state
    CBot bot(t.pool.get(), withCue ? &cue : nullptr);
    bot.CalculateShoot(CBotClient{});
    EXPECT_EQ(bot.Direction, CVector3::zero);
    for (int i = 0; i < 300; ++i) bot.Update(kFrame);
    EXPECT_TRUE(Logged("==> Shoot randomly"));
    // Without a cue the bot aims as the cue's reset would: from the cue ball to the middle.
    const CVector3 aim = withCue ? resetAim : (CVector3(0, CPool::CENTER_Y, 0) - t.Ball(0).Position).normalized();
    EXPECT_TRUE(Near(aim * 40.0, t.Ball(0).Velocity, 1e-12)) << withCue;
    EXPECT_EQ(t.pool->GetPoolState(), EPoolState::Moving);
  }
}

TEST_F(BotTest, NewPlanReplacesThePendingOne) {
  StraightPot s;
  CBot bot(s.t.pool.get(), &s.cue);
  bot.CalculateShoot(CBotClient{});
  while (s.now < 1.0) s.Frame(bot);
  bot.CalculateShoot(CBotClient{});
  while (s.now < 12.0) s.Frame(bot);
  ASSERT_EQ(s.cue.Count(FakeCue::Call::Rotate), 1);
  EXPECT_GE(s.cue.Calls[0].at, 3.0 - 1e-6);
  EXPECT_EQ(s.CueBall().Velocity, CVector3(40, 0, 0));
}

TEST_F(BotTest, CancelledOrNoLongerAimingMeansNoStrike) {
  {
    StraightPot s;
    CBot bot(s.t.pool.get(), &s.cue);
    bot.CalculateShoot(CBotClient{});
    while (s.now < 3.5) s.Frame(bot);
    EXPECT_EQ(bot.GetStage(), EBotStage::Charging);
    bot.Cancel();
    while (s.now < 10.0) s.Frame(bot);
    EXPECT_EQ(s.CueBall().Velocity, CVector3::zero);
    EXPECT_FALSE(bot.IsBusy());
  }
  {
    // The frame ended while the bot was pulling back.
    StraightPot s;
    CBot bot(s.t.pool.get(), &s.cue);
    bot.CalculateShoot(CBotClient{});
    while (s.now < 3.5) s.Frame(bot);
    s.t.pool->SetTableState(EPoolState::None);
    while (s.now < 10.0) s.Frame(bot);
    EXPECT_EQ(s.CueBall().Velocity, CVector3::zero);
    EXPECT_EQ(s.t.pool->GetPoolState(), EPoolState::None);
    EXPECT_TRUE(Logged("==> Shoot dropped: the table is not aiming"));
  }
}

TEST_F(BotTest, ExternalClockDrivesTheDelays) {
  StraightPot s;
  CBot bot(s.t.pool.get(), &s.cue);
  bot.Clock = [&s] { return s.now; };
  s.now = 100.0;
  bot.CalculateShoot(CBotClient{});
  EXPECT_DOUBLE_EQ(bot.TimeToNextStep(), 2.0);
  s.now = 101.9;
  bot.Update(0.0f);
  EXPECT_TRUE(s.cue.Calls.empty());
  s.now = 102.0;
  bot.Update(0.0f);
  EXPECT_EQ(s.cue.Calls.size(), 1u);
  s.now = 103.0;
  bot.Update(0.0f);
  s.now = 104.0;
  bot.Update(0.0f);
  EXPECT_TRUE(s.Struck());
}

TEST(BotInstance, WithoutATableNothingHappens) {
  CBot bot;
  bot.CalculateShoot(CBotClient{});
  EXPECT_EQ(bot.Direction, CVector3::zero);
  for (int i = 0; i < 400; ++i) bot.Update(kFrame);
  EXPECT_FALSE(bot.IsBusy());
}

// --- whole bot shots on a racked table ---------------------------------------------------------

// Plays `shots` bot shots from a seeded rack, the way the match runs them: plan at the turn,
// frames until the strike, ticks until the table rests, cue ball re-spotted after a scratch.
std::string PlayBotShots(std::uint64_t seed, int shots) {
  Table t;
  shot_runner::RackWithSeed(*t.pool, seed);
  t.pool->SetTableState(EPoolState::CueRotate);
  CBot bot(t.pool.get());
  std::string trace;
  for (int i = 0; i < shots; ++i) {
    CBotClient client;
    client.TargetId = t.pool->TargetId;
    bot.CalculateShoot(client);
    trace += bot.Direction.ToString();
    for (int f = 0; f < 300 && bot.IsBusy(); ++f) bot.Update(kFrame);
    if (t.pool->GetPoolState() != EPoolState::Moving) return trace + " no strike";
    if (!shot_runner::RunUntilShotEnds(*t.pool)) return trace + " did not end";
    t.pool->RestoreBall0();
    t.pool->SetTableState(EPoolState::CueRotate);
    trace += shot_runner::EndStateJson(*t.pool) + "\n";
  }
  return trace;
}

TEST(BotRack, SameRackSameShots) {
  for (std::uint64_t seed : {3u, 11u}) {
    const std::string a = PlayBotShots(seed, 3);
    EXPECT_EQ(a.find("no strike"), std::string::npos) << a;
    EXPECT_EQ(a.find("did not end"), std::string::npos) << a;
    EXPECT_EQ(a, PlayBotShots(seed, 3)) << seed;
  }
}

}  // namespace
}  // namespace bot_test
