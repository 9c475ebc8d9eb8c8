// Delays: named actions and routines run in the timer phase, in time order, and never on a
// destroyed owner.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

// Checks delayed actions and coroutine routines by stepping an engine by hand and comparing what
// they appended to a log or counted. The fixture starts an empty scene and hangs an owner
// component in it, because work tied to an owner must end when its object is destroyed. No real
// time passes: Advance splits a span into frames of a given length, and Frame runs a single one.
struct Owner : host::Component {};

class TimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", {{}, [](host::Scene&) {}});
    ASSERT_TRUE(engine.Start("S"));
    owner = &engine.ActiveScene()->World().AddChild("o").AddComponent<Owner>();
  }
  host::Engine engine{host::EngineConfig{0.01f, 8, 0.5f}};
  Owner* owner = nullptr;
  std::vector<std::string> log;
};

TEST_F(TimersTest, InvokeRunsOnceWhenDueInDueOrder) {
  host::Invoke(owner, "late", 0.3f, [&] { log.push_back("late"); });
  host::Invoke(owner, "early", 0.1f, [&] { log.push_back("early"); });
  // A null owner ties the action to no object. It has the same delay as "early" and must run after
  // it, in the order of registration.
  host::Invoke(nullptr, "same", 0.1f, [&] { log.push_back("same"); });
  EXPECT_EQ(host::PendingInvokes(), 3);
  EXPECT_EQ(host::PendingInvokes("late"), 1);
  engine.Advance(0.09f, 0.01f);
  EXPECT_TRUE(log.empty());
  // The clock goes from 0.09 to 0.34 in the first frame, so all three are due together and must
  // still run by due time.
  engine.Advance(0.5f, 0.25f);  // one frame covers both early ones and the late one
  EXPECT_EQ(log, (std::vector<std::string>{"early", "same", "late"}));
  engine.Advance(1.0f);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(host::PendingInvokes(), 0);
}

TEST_F(TimersTest, InvokeFromAnInvokeWithZeroDelayRunsInTheNextFrame) {
  host::Invoke(owner, "a", 0, [&] {
    log.push_back("a");
    // Queued while the due actions are being run. Running it in the same pass would let an action
    // that requeues itself hang the frame.
    host::Invoke(owner, "b", 0, [&] { log.push_back("b"); });
  });
  engine.Frame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  engine.Frame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TimersTest, ActionOfADestroyedOwnerNeverRuns) {
  host::Invoke(owner, "HideChatFx", 0.2f, [&] { log.push_back("ran"); });
  owner->GetObject().Destroy();
  engine.Advance(0.5f);
  EXPECT_TRUE(log.empty());
}

host::Routine Steps(std::vector<std::string>* out) {
  out->push_back("first");
  co_await host::WaitSeconds(0.5f);
  out->push_back("after 0.5");
  co_await host::NextFrame();
  out->push_back("next frame");
  int n = 0;
  // The counter lives in the coroutine frame, so the reference stays valid across waits. The
  // condition is first tested in the frame after the wait begins and holds on its third test.
  co_await host::WaitUntil([&n] { return ++n == 3; });
  out->push_back("until");
}

TEST_F(TimersTest, RoutineRunsItsStepsWithWaitsBetween) {
  host::StartRoutine(owner, Steps(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));  // the first step runs at once
  engine.Advance(0.49f, 0.01f);
  EXPECT_EQ(log.size(), 1u);
  engine.Advance(0.02f, 0.01f);
  // The two frames reach about 0.50 and 0.51: the first ends the timed wait, the second resumes
  // after NextFrame.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "after 0.5", "next frame"}));
  engine.Frame(0.01f);
  engine.Frame(0.01f);
  EXPECT_EQ(log.size(), 3u);
  engine.Frame(0.01f);
  EXPECT_EQ(log.back(), "until");
  engine.Frame(0.01f);
  EXPECT_EQ(host::RunningRoutines(), 0);
}

host::Routine Forever(int* counter) {
  for (;;) {
    ++*counter;
    co_await host::NextFrame();
  }
}

TEST_F(TimersTest, RoutineStopsWithItsOwner) {
  int counter = 0;
  host::StartRoutine(owner, Forever(&counter));
  engine.Advance(0.05f, 0.01f);
  // One count comes from the immediate first step and five from the frames of 0.01.
  EXPECT_EQ(counter, 6);
  owner->GetObject().Destroy();
  engine.Advance(0.05f, 0.01f);
  EXPECT_EQ(counter, 6);
  EXPECT_EQ(host::RunningRoutines(), 0);
}

// Waits a frame before throwing, so the exception arises inside the engine's frame and not in the
// call to StartRoutine.
host::Routine Throws() {
  co_await host::NextFrame();
  throw std::runtime_error("boom");
}

TEST_F(TimersTest, ARoutineThatThrowsEndsWithoutTakingTheLoopDown) {
  host::SetLogToStderr(false);
  host::StartRoutine(owner, Throws());
  engine.Advance(0.05f, 0.01f);
  host::SetLogToStderr(true);
  EXPECT_EQ(host::RunningRoutines(), 0);
}

TEST_F(TimersTest, RoutinesStillRunningWhenTheEngineGoesAwayAreFreed) {
  int counter = 0;
  host::StartRoutine(nullptr, Forever(&counter));
  engine.Frame(0.01f);
  // The counter goes out of scope before the fixture's engine, so the routine must be freed
  // without being resumed.
  EXPECT_EQ(host::RunningRoutines(), 1);  // the engine destructor frees it (checked by ASan)
}

}  // namespace
