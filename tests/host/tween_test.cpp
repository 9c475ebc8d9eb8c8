// Open/close tweens, movement along named paths, value tweens and keyframed animations.
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

// Steps an engine by hand through tweens and keyframed animations and compares object properties
// at chosen moments with values worked out from the elapsed time. The fixture starts an empty
// scene, and the tests add their objects under its canvas. Paths and animations are registered by
// name before use. Most checks use linear easing, so the expected value is the plain fraction of
// the duration. Completion is seen through callbacks and through the count or name of what is
// still running.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", {{}, [](host::Scene&) {}});
    ASSERT_TRUE(engine.Start("S"));
  }
  host::Object& Canvas() { return engine.ActiveScene()->Canvas(); }
  host::Engine engine;
};

TEST_F(TweenTest, UiTweenOpensFromClosedAndClosesWithCallbackAndDeactivation) {
  auto& panel = Canvas().AddChild("Panel");
  auto& tw = panel.AddComponent<host::UiTween>();
  tw.Duration = 0.2f;
  tw.OpenEase = tw.CloseEase = host::Ease::Linear;
  tw.DeactivateWhenClosed = true;
  std::vector<int> finished;
  tw.OnFinished = [&](int s) { finished.push_back(s); };

  // State 0 opens and state 1 closes. SetState picks the target and Play starts the run towards
  // it.
  tw.SetState(0);
  tw.Play();
  EXPECT_FLOAT_EQ(panel.Alpha, 0.0f);  // the first drawn frame is the closed look
  engine.Advance(0.1f, 0.05f);
  EXPECT_NEAR(panel.Alpha, 0.5f, 1e-4);
  // Halfway through 0.2 seconds the scale is 0.8, so with linear easing the closed look has a
  // scale of 0.6.
  EXPECT_NEAR(panel.Scale.x, 0.8f, 1e-4);
  engine.Advance(0.15f, 0.05f);
  EXPECT_FLOAT_EQ(panel.Alpha, 1.0f);
  EXPECT_FLOAT_EQ(panel.Scale.x, 1.0f);
  // The callback receives the state that was reached, once per completed run.
  EXPECT_EQ(finished, (std::vector<int>{0}));

  tw.SetState(1);
  tw.Play();
  engine.Advance(0.3f, 0.05f);
  EXPECT_FLOAT_EQ(panel.Alpha, 0.0f);
  EXPECT_FALSE(panel.ActiveSelf());
  EXPECT_EQ(finished, (std::vector<int>{0, 1}));
}

TEST_F(TweenTest, UiTweenReversedMidwayTurnsRoundFromWhereItIs) {
  auto& panel = Canvas().AddChild("Panel");
  auto& tw = panel.AddComponent<host::UiTween>();
  tw.Duration = 0.2f;
  tw.OpenEase = tw.CloseEase = host::Ease::Linear;
  tw.Play();
  engine.Advance(0.1f, 0.05f);
  tw.SetState(1);
  tw.Play();
  // Turning round keeps the present look. Starting the close from the fully open look would make
  // the panel jump to 1.
  EXPECT_NEAR(panel.Alpha, 0.5f, 1e-4);
  tw.SetState(1);
  // Snap applies the end look of the chosen state at once, with no frame in between.
  tw.Snap();
  EXPECT_FLOAT_EQ(panel.Alpha, 0.0f);
  EXPECT_FALSE(tw.IsPlaying());
}

TEST_F(TweenTest, MoveOnPathFollowsArcLengthWithEasingAndCompletes) {
  // The segments are 100 and 300 units long. Going by distance puts a quarter of the time at the
  // corner, whereas equal time per segment would put it at (50, 0).
  host::RegisterPath("CoinPath1", {{0, 0, 0}, {100, 0, 0}, {100, 300, 0}});
  auto& holder = Canvas().AddChild("Holder");
  holder.Position = {10, 20, 0};
  auto& coin = holder.AddChild("Coin");
  bool done = false;
  host::MoveOnPath(coin, "CoinPath1", 1.0f, host::Ease::Linear, [&] { done = true; });
  engine.Advance(0.25f, 0.05f);  // a quarter of 400 units: the corner at (100, 0)
  EXPECT_NEAR(coin.WorldPosition().x, 100, 1e-3);
  EXPECT_NEAR(coin.WorldPosition().y, 0, 1e-3);
  // Path points are world positions, so the parent's offset is taken off: 100 - 10 = 90.
  EXPECT_NEAR(coin.Position.x, 90, 1e-3);  // local to its parent
  engine.Advance(0.8f, 0.05f);
  EXPECT_TRUE(done);
  EXPECT_NEAR(coin.WorldPosition().y, 300, 1e-3);
  EXPECT_EQ(host::RunningTweens(), 0);
  // Ease-out cubic is 1 - (1 - t)^3, which gives 1 - 0.125 = 0.875 at one half.
  EXPECT_NEAR(host::ApplyEase(host::EaseByName("easeOutCubic"), 0.5f), 0.875f, 1e-6);
}

TEST_F(TweenTest, TweenOfADestroyedObjectIsDroppedWithoutItsCallback) {
  host::RegisterPath("P", {{0, 0, 0}, {10, 0, 0}});
  auto& coin = Canvas().AddChild("Coin");
  bool done = false;
  host::MoveOnPath(coin, "P", 0.5f, host::Ease::OutCubic, [&] { done = true; });
  engine.Frame(0.1f);
  coin.Destroy();
  engine.Advance(1.0f);
  EXPECT_FALSE(done);
  EXPECT_EQ(host::RunningTweens(), 0);
}

TEST_F(TweenTest, UnknownPathCompletesWithoutMoving) {
  host::SetLogToStderr(false);
  auto& coin = Canvas().AddChild("Coin");
  bool done = false;
  // Completion is still reported for an unknown name, so code that waits for the callback does not
  // get stuck.
  host::MoveOnPath(coin, "Nope", 1, host::Ease::Linear, [&] { done = true; });
  engine.Frame(0.01f);
  host::SetLogToStderr(true);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(coin.Position.x, 0);
}

TEST_F(TweenTest, AnimationSetsKeyedPropertiesFiresEventsAndLoops) {
  host::AnimationClip clip;
  clip.Length = 1;
  clip.Loop = true;
  // An empty track path means the animated object itself; a name such as "Ring" means a child of
  // it.
  clip.Tracks.push_back({"", host::AnimProperty::PositionY, {{0, 0}, {1, 100}}});
  clip.Tracks.push_back({"Ring", host::AnimProperty::FillAmount, {{0, 1}, {1, 0}}});
  int events = 0;
  clip.Events.push_back({0.5f, [&](host::Object&) { ++events; }});
  host::RegisterAnimation("Clock Run", clip);

  auto& clock = Canvas().AddChild("Clock");
  clock.AddChild("Ring").AddPicture("timer").Fill = host::FillMethod::Radial360;
  ASSERT_TRUE(host::PlayAnimation(clock, "Clock Run"));
  engine.Advance(0.25f, 0.05f);
  EXPECT_NEAR(clock.Position.y, 25, 1e-3);
  EXPECT_NEAR(clock.Find("Ring")->GetPicture()->FillAmount, 0.75f, 1e-4);
  engine.Advance(1.0f, 0.05f);  // wraps: 1.25 s in, the event crossed once
  EXPECT_EQ(events, 1);
  EXPECT_NEAR(clock.Position.y, 25, 1e-2);
  // The total is now 1.75 seconds, so the event at 0.5 has been crossed again at 1.5.
  engine.Advance(0.5f, 0.05f);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(host::PlayingAnimation(clock), "Clock Run");
  host::StopAnimation(clock);
  engine.Frame(0.1f);
  // An empty name means that nothing is playing.
  EXPECT_EQ(host::PlayingAnimation(clock), "");
}

TEST_F(TweenTest, AutoPlayAnimationRestartsOnActivation) {
  host::AnimationClip show;
  show.Length = 0.5f;
  show.Tracks.push_back({"", host::AnimProperty::Alpha, {{0, 0}, {0.5f, 1}}});
  host::RegisterAnimation("Fx Show", show);
  auto& fx = Canvas().AddChild("Fx");
  fx.AutoPlayAnimation = "Fx Show";
  fx.SetActive(false);
  fx.SetActive(true);
  // No frame has run yet, so activation itself must apply the first key; otherwise the object
  // could be drawn once at its old alpha.
  EXPECT_FLOAT_EQ(fx.Alpha, 0);
  engine.Advance(0.6f, 0.1f);
  EXPECT_FLOAT_EQ(fx.Alpha, 1);
  EXPECT_EQ(host::PlayingAnimation(fx), "");  // a clip without loop ends
  fx.SetActive(false);
  fx.SetActive(true);
  // Alpha had reached 1, so 0 shows that the clip started over instead of keeping its end look.
  EXPECT_FLOAT_EQ(fx.Alpha, 0);
  host::SetLogToStderr(false);
  EXPECT_FALSE(host::PlayAnimation(fx, "Missing"));
  host::SetLogToStderr(true);
}

TEST_F(TweenTest, TweenValueReportsEveryFrameAndEnds) {
  std::vector<float> seen;
  host::TweenValue(nullptr, 0, 200, 1.0f, host::Ease::Linear, [&](float v) { seen.push_back(v); });
  engine.Advance(1.0f, 0.1f);
  // One report per frame gives 20, 40 and so on up to 200; the starting value 0 is not reported.
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_NEAR(seen[0], 20, 1e-3);
  EXPECT_FLOAT_EQ(seen[9], 200);
}

}  // namespace
