// Main-loop order and timing: fixed steps before frame callbacks, bounded catch-up, and the
// delta time seen inside and outside fixed steps.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "test_env.h"

namespace {

// Recorder's hooks write here without a null check, so they may run only between SetUp and
// TearDown. Recorder has no destroy hook, which lets the engine be torn down after the pointer is
// reset.
std::vector<std::string>* g_trace = nullptr;

// Keeps the step or frame time passed to each hook next to what Time::DeltaTime() said during it.
// The tests compare the two lists to show that the clock switches between fixed step and frame.
struct Recorder : host::Component {
  std::string tag;
  std::vector<float> fixedDelta, frameDelta, fixedArg, frameArg;
  explicit Recorder(std::string t) : tag(std::move(t)) {}
  void Awake() override { g_trace->push_back(tag + ".awake"); }
  void Start() override { g_trace->push_back(tag + ".start"); }
  void FixedUpdate(float step) override {
    g_trace->push_back(tag + ".fixed");
    fixedArg.push_back(step);
    fixedDelta.push_back(host::Time::DeltaTime());
    EXPECT_TRUE(host::Time::InFixedStep());
  }
  void Update(float dt) override {
    g_trace->push_back(tag + ".update");
    frameArg.push_back(dt);
    frameDelta.push_back(host::Time::DeltaTime());
  }
};

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace = &trace;
    engine.RegisterScene("S", {{}, [](host::Scene&) {}});
    ASSERT_TRUE(engine.Start("S"));
  }
  void TearDown() override { g_trace = nullptr; }
  // Members are destroyed in reverse order, so the engine goes first, while the trace and the
  // temporary home still exist.
  hosttest::TempHome home;
  std::vector<std::string> trace;
  // Fixed steps of 0.01 s, at most 5 of them a frame, and frame time cut to 0.2 s. The numbers in
  // the tests below rest on these three.
  host::Engine engine{host::EngineConfig{0.01f, 5, 0.2f}};
};

TEST_F(LoopTest, FixedStepsRunBeforeFrameUpdatesWithTheirOwnDeltaTime) {
  auto& r = engine.ActiveScene()->World().AddChild("r").AddComponent<Recorder>("r");
  engine.Frame(0.025f);  // two whole fixed steps, 0.005 s carried over
  // Awake runs inside AddComponent, before any frame. Start waits for the first frame and comes
  // ahead of its fixed steps.
  EXPECT_EQ(trace, (std::vector<std::string>{"r.awake", "r.start", "r.fixed", "r.fixed", "r.update"}));
  EXPECT_EQ(r.fixedArg, (std::vector<float>{0.01f, 0.01f}));
  EXPECT_EQ(r.fixedDelta, r.fixedArg);
  EXPECT_EQ(r.frameArg, (std::vector<float>{0.025f}));
  EXPECT_EQ(r.frameDelta, r.frameArg);
  trace.clear();
  engine.Frame(0.005f);  // the carried 0.005 completes one more step
  EXPECT_EQ(trace, (std::vector<std::string>{"r.fixed", "r.update"}));
  EXPECT_FLOAT_EQ(host::Time::FrameTime(), 0.005f);
  EXPECT_FLOAT_EQ(host::Time::Now(), 0.03f);
  EXPECT_FALSE(host::Time::InFixedStep());
}

TEST_F(LoopTest, CatchUpIsBoundedAndFrameTimeClamped) {
  auto& r = engine.ActiveScene()->World().AddChild("r").AddComponent<Recorder>("r");
  engine.Frame(10.0f);  // clamped to 0.2 s, which would need 20 steps: only 5 run
  EXPECT_EQ(r.fixedArg.size(), 5u);
  // Update receives the full clamped 0.2 s although the fixed steps covered just 0.05 s of it.
  EXPECT_EQ(r.frameArg, (std::vector<float>{0.2f}));
  engine.Frame(0.01f);  // the dropped time does not come back as a burst
  // Five steps so far, one for the new 0.01 s, and room for one more from a remainder shorter than
  // a step.
  EXPECT_LE(r.fixedArg.size(), 7u);
  engine.Frame(std::numeric_limits<float>::quiet_NaN());  // a broken clock counts as no time
  EXPECT_EQ(r.frameArg.back(), 0.0f);
}

TEST_F(LoopTest, AdvanceKeepsFixedStepsInStepWithTime) {
  auto& r = engine.ActiveScene()->World().AddChild("r").AddComponent<Recorder>("r");
  engine.Advance(1.0f, 1.0f / 60);
  // One second holds 100 steps of 0.01 s. Adding up 1/60 as a float can shift the last one over
  // the edge, hence the tolerance of one.
  EXPECT_NEAR(static_cast<double>(r.fixedArg.size()), 100.0, 1.0);
  EXPECT_EQ(r.frameArg.size(), 60u);
}

TEST_F(LoopTest, ExecutionOrderThenCreationOrderAndInactiveObjectsSkipped) {
  auto& world = engine.ActiveScene()->World();
  world.AddChild("a").AddComponent<Recorder>("a");
  auto& b = world.AddChild("b").AddComponent<Recorder>("b");
  b.SetExecutionOrder(-1);
  auto& hidden = world.AddChild("c");
  hidden.AddComponent<Recorder>("c");
  hidden.SetActive(false);
  // Drops the awake entries, which c has as well because it was still active when its component
  // was added.
  trace.clear();
  engine.Frame(0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"b.start", "a.start", "b.fixed", "a.fixed", "b.update",
                                             "a.update"}));
  trace.clear();
  hidden.SetActive(true);
  engine.Frame(0.01f);
  // c's Start was held back until its first active frame. It then takes its place by creation
  // order, while b stays in front with order -1.
  EXPECT_EQ(trace, (std::vector<std::string>{"c.start", "b.fixed", "a.fixed", "c.fixed", "b.update",
                                             "a.update", "c.update"}));
}

// Hooks that change the tree while the loop walks it: a Start that adds a component, a step that
// destroys a later component's object, an object moved under a hidden parent and back.
TEST_F(LoopTest, HooksThatChangeTheTreeKeepTheLoopOrder) {
  // The component added during Start wakes at once, inside s.start, but its own Start queues
  // behind those already waiting and still precedes the first fixed step.
  struct Spawner : Recorder {
    using Recorder::Recorder;
    void Start() override {
      Recorder::Start();
      GetObject().AddChild("n").AddComponent<Recorder>("n");
    }
  };
  // Destroys an object whose turn in the same fixed pass is still to come. The pointer is cleared
  // straight away because the object does not outlive the frame for long.
  struct Killer : Recorder {
    using Recorder::Recorder;
    host::Object* victim = nullptr;
    void FixedUpdate(float step) override {
      Recorder::FixedUpdate(step);
      if (victim) victim->Destroy();
      victim = nullptr;
    }
  };
  auto& world = engine.ActiveScene()->World();
  world.AddChild("s").AddComponent<Spawner>("s");
  auto& k = world.AddChild("k").AddComponent<Killer>("k");
  auto& victim = world.AddChild("v");
  victim.AddComponent<Recorder>("v");
  k.victim = &victim;
  auto& moved = world.AddChild("m");
  moved.AddComponent<Recorder>("m");
  auto& hidden = world.AddChild("h");
  hidden.SetActive(false);
  trace.clear();
  engine.Frame(0.01f);
  // v has a start but no fixed or update entry: k, created before it, destroyed it in the first
  // fixed step.
  EXPECT_EQ(trace, (std::vector<std::string>{"s.start", "n.awake", "k.start", "v.start", "m.start", "n.start",
                                             "s.fixed", "k.fixed", "m.fixed", "n.fixed", "s.update", "k.update",
                                             "m.update", "n.update"}));
  trace.clear();
  moved.SetParent(hidden);
  EXPECT_FALSE(moved.ActiveInHierarchy());
  engine.Frame(0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"s.fixed", "k.fixed", "n.fixed", "s.update", "k.update", "n.update"}));
  trace.clear();
  hidden.SetActive(true);
  EXPECT_TRUE(moved.ActiveInHierarchy());
  engine.Frame(0.01f);
  // m comes back to its old place ahead of n, not at the end, and without a second start.
  EXPECT_EQ(trace, (std::vector<std::string>{"s.fixed", "k.fixed", "m.fixed", "n.fixed", "s.update", "k.update",
                                             "m.update", "n.update"}));
}

TEST_F(LoopTest, FixedStepLengthIsAnEngineSetting) {
  engine.SetFixedStep(0.02f);
  auto& r = engine.ActiveScene()->World().AddChild("r").AddComponent<Recorder>("r");
  engine.Frame(0.05f);
  // 0.05 s holds two whole steps of 0.02 s. The remaining 0.01 s is too short for a third.
  EXPECT_EQ(r.fixedArg, (std::vector<float>{0.02f, 0.02f}));
  EXPECT_FLOAT_EQ(host::Time::FixedDeltaTime(), 0.02f);
}

}  // namespace
