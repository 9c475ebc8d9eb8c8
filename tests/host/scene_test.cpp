// Scene loading: asynchronous loads with held activation, process-wide components that survive,
// Instance registration, templates and object lookup.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

// Points at the fixture's list between SetUp and TearDown. Controller's destroy hook uses it
// unchecked, so a Controller has to be gone before TearDown; the test that loads Home moves on to
// Game for that.
std::vector<std::string>* g_events = nullptr;

// Registers itself but never unregisters in its own code. The tests expect Instance to be null
// again once its scene is gone.
struct Controller : host::Component, host::HasInstance<Controller> {
  void Awake() override { RegisterInstance(this); }
  void OnDestroy() override { g_events->push_back("Controller.destroy"); }
};

struct Splash : host::Component, host::HasInstance<Splash> {
  void Awake() override {
    // Fails when another Splash is already registered. Returning here keeps the duplicate from
    // reaching DontDestroyOnLoad, which would make it outlive the scene as well.
    if (!TryRegisterInstance(this)) {
      GetObject().Destroy();  // the start scene entered again
      return;
    }
    host::DontDestroyOnLoad(GetObject());
  }
  // Lets a test show that the surviving component still gets its fixed steps after a scene change,
  // not merely that it exists.
  int fixedSteps = 0;
  void FixedUpdate(float) override { ++fixedSteps; }
};

// Three scenes cover the cases: Start makes the surviving Splash, Home has resources to preload
// and a Controller that dies with it, Game is a plain successor. The builders log to events, so
// the order of building and destroying can be compared.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events = &events;
    host::SetLogToStderr(false);
    engine.RegisterScene("Start", {{}, [](host::Scene& s) {
                                     s.Canvas().AddChild("Splash").AddComponent<Splash>();
                                   }});
    engine.RegisterScene("Home", {{"a", "b", "c", "d"}, [this](host::Scene& s) {
                                    events.push_back("Home.build");
                                    s.Canvas().AddChild("Home").AddComponent<Controller>();
                                  }});
    engine.RegisterScene("Game", {{}, [this](host::Scene& s) {
                                    events.push_back("Game.build");
                                    s.World().AddChild("Table");
                                  }});
  }
  void TearDown() override {
    host::SetLogToStderr(true);
    g_events = nullptr;
  }
  // Declared before the engine and so destroyed after it, because the scene builders hold this
  // fixture and write to the list.
  std::vector<std::string> events;
  host::Engine engine;
};

TEST_F(SceneTest, AsyncLoadReportsProgressHoldsActivationAndSwitches) {
  ASSERT_TRUE(engine.Start("Start"));
  auto op = engine.LoadSceneAsync("Home");
  // Set before the first frame runs, or the load could finish and switch scenes before the hold
  // took effect.
  op->AllowSceneActivation = false;
  // Below any valid progress, so the first comparison also accepts 0.
  float last = -1;
  for (int i = 0; i < 20; ++i) {
    engine.Frame(0.016f);
    EXPECT_GE(op->Progress(), last);
    last = op->Progress();
  }
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);  // held at 0.9 until allowed
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(engine.ActiveScene()->Name(), "Start");
  // Holding activation does not hold back the preparation: the resources were loaded in their
  // listed order, yet the scene was not built, as the null Instance shows.
  EXPECT_EQ(engine.Headless()->Preloaded, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Controller::Instance, nullptr);

  op->AllowSceneActivation = true;
  engine.Frame(0.016f);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(engine.ActiveScene()->Name(), "Home");
  ASSERT_NE(Controller::Instance, nullptr);
  EXPECT_EQ(&Controller::Instance->GetObject(), engine.FindObject("Canvas/Home"));

  // The process-wide component survived and keeps running.
  ASSERT_NE(Splash::Instance, nullptr);
  // The Splash object came from the Start scene, which is gone by now. The path still finds it
  // because lookup under "Canvas" also covers persistent objects.
  EXPECT_EQ(engine.FindObject("Canvas/Splash"), &Splash::Instance->GetObject());
  int before = Splash::Instance->fixedSteps;
  engine.LoadScene("Game");
  engine.Frame(0.016f);
  EXPECT_EQ(engine.ActiveScene()->Name(), "Game");
  EXPECT_EQ(Controller::Instance, nullptr);  // unregistered with its scene
  // The old scene is destroyed before the next one is built, so the two never hold an Instance at
  // the same time.
  EXPECT_EQ(events, (std::vector<std::string>{"Home.build", "Controller.destroy", "Game.build"}));
  ASSERT_NE(Splash::Instance, nullptr);
  EXPECT_GT(Splash::Instance->fixedSteps, before);
}

TEST_F(SceneTest, ProgressIsRealWhenPreparingTakesSeveralFrames) {
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("r" + std::to_string(i));
  // Spends at least 1 ms on each resource, 40 ms or more for the whole list, so one frame cannot
  // be expected to finish. Spinning on a steady clock avoids a sleep that may last much longer.
  struct SlowBackend : host::HeadlessBackend {
    void Preload(const std::string&) override {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      while (std::chrono::steady_clock::now() < until) {
      }
    }
  };
  host::Engine slow({}, std::make_unique<SlowBackend>());
  slow.RegisterScene("A", {{}, {}});
  slow.RegisterScene("B", {many, {}});
  slow.Start("A");
  auto op = slow.LoadSceneAsync("B");
  slow.Frame(0.016f);
  // After one frame part of the list is done, so progress must lie strictly between nothing and
  // the 0.9 reached when preparing ends.
  EXPECT_GT(op->Progress(), 0.0f);
  EXPECT_LT(op->Progress(), 0.9f);
  int frames = 1;
  // The limit of 100 frames turns a load that never completes into a failed check instead of an
  // endless loop.
  while (!op->IsDone() && frames < 100) {
    slow.Frame(0.016f);
    ++frames;
  }
  EXPECT_TRUE(op->IsDone());
  EXPECT_GT(frames, 2);
}

TEST_F(SceneTest, SecondSplashDestroysItselfAndTheFirstStaysRegistered) {
  ASSERT_TRUE(engine.Start("Start"));
  Splash* first = Splash::Instance;
  engine.LoadScene("Start");
  // The first frame carries out the switch, which builds a second Splash. The next gives the
  // engine time to remove it after it destroyed itself.
  engine.Frame(0.016f);
  engine.Frame(0.016f);
  EXPECT_EQ(Splash::Instance, first);
  // Only one Splash object remains anywhere.
  EXPECT_EQ(engine.ActiveScene()->Canvas().Find("Splash"), nullptr);
  EXPECT_NE(engine.PersistentCanvas().Find("Splash"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAndTemplatesLogAndChangeNothing) {
  ASSERT_TRUE(engine.Start("Start"));
  engine.LoadScene("Nowhere");
  // An unknown name still yields an operation object, so callers can poll it, but it does not
  // become done.
  auto op = engine.LoadSceneAsync("Nowhere");
  engine.Frame(0.016f);
  EXPECT_EQ(engine.ActiveScene()->Name(), "Start");
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(engine.Instantiate("Nope", engine.ActiveScene()->Canvas()), nullptr);
  EXPECT_FALSE(engine.Start("Nowhere"));
}

TEST_F(SceneTest, TemplatesInstantiateUnderTheirParentAndDestroyedObjectsVanish) {
  ASSERT_TRUE(engine.Start("Start"));
  // The function fills in an object that already exists. That object carries the template's name,
  // which is why both copies are called "CueItem".
  host::RegisterTemplate("CueItem", [](host::Object& o) {
    o.AddPicture("Cues/cue_1");
    o.AddChild("TextCost").AddLabel("100");
  });
  auto& list = engine.ActiveScene()->Canvas().AddChild("Cues");
  host::Object* a = host::Instantiate("CueItem", list);
  host::Object* b = host::Instantiate("CueItem", list);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Find("TextCost")->GetLabel()->Text, "100");
  EXPECT_EQ(list.ChildCount(), 2u);
  // Destroying takes effect in two stages. The object is inactive and no longer found at once, but
  // it leaves its parent during the next frame, so a must not be used after that frame.
  a->Destroy();
  EXPECT_FALSE(a->ActiveInHierarchy());
  EXPECT_EQ(list.Find("CueItem"), b);  // destroyed objects are not found any more
  engine.Frame(0.016f);
  EXPECT_EQ(list.ChildCount(), 1u);
  EXPECT_EQ(engine.FindObject("Canvas/Cues/CueItem/TextCost")->Path(), "Canvas/Cues/CueItem/TextCost");
}

TEST_F(SceneTest, EnableAndDisableFollowTheHierarchy) {
  ASSERT_TRUE(engine.Start("Start"));
  struct Hooks : host::Component {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
  };
  auto& parent = engine.ActiveScene()->Canvas().AddChild("P");
  auto& child = parent.AddChild("C");
  auto& h = child.AddComponent<Hooks>();
  // Adding a component to an active object enables it immediately, without waiting for a frame.
  EXPECT_EQ(h.enables, 1);
  parent.SetActive(false);
  EXPECT_EQ(h.disables, 1);
  // Clears the child's own flag while it is hidden anyway. Showing the parent then does not enable
  // it, and the second enable comes when the child itself is switched on.
  child.SetActive(false);  // already hidden by its parent: no second call
  parent.SetActive(true);
  EXPECT_EQ(h.enables, 1);
  child.SetActive(true);
  EXPECT_EQ(h.enables, 2);
}

// What a hook sees of the tree while the tree changes: the flags are already those of the new
// state, for the object, its subtree, objects added under it, moved into it or destroyed.
TEST_F(SceneTest, HooksSeeTheHierarchyAsItIsNow) {
  ASSERT_TRUE(engine.Start("Start"));
  // Notes whether another object counts as active at the moment the hook runs. The null checks
  // matter because hooks may fire before the test has filled in seen and other.
  struct Watch : host::Component {
    std::vector<std::string>* seen = nullptr;
    host::Object* other = nullptr;
    void OnEnable() override {
      if (seen) seen->push_back(std::string("enable, other ") + (other && other->ActiveInHierarchy() ? "on" : "off"));
      // Hides a child from inside its parent's enable hook.
      if (other && other->Name() == "Child") other->SetActive(false);
    }
    void OnDisable() override {
      if (seen) seen->push_back(std::string("disable, other ") + (other && other->ActiveInHierarchy() ? "on" : "off"));
    }
  };
  std::vector<std::string> seen;
  auto& canvas = engine.ActiveScene()->Canvas();
  auto& parent = canvas.AddChild("Parent");
  auto& child = parent.AddChild("Child");
  auto& grandchild = child.AddChild("Grandchild");
  parent.SetActive(false);
  EXPECT_FALSE(grandchild.ActiveInHierarchy());
  EXPECT_FALSE(parent.AddChild("Late").ActiveInHierarchy());  // born under a hidden parent
  // The parent is hidden at this point, so adding the component triggers no enable hook and seen
  // starts out empty.
  auto& w = parent.AddComponent<Watch>();
  w.seen = &seen;
  w.other = &grandchild;
  parent.SetActive(true);  // the grandchild is already active when the parent's hook runs
  w.other = &child;
  parent.SetActive(false);
  parent.SetActive(true);  // the hook hides the child: its subtree follows at once
  // The third entry says "on" although the hook hides the child, because it records the state
  // before making the change.
  EXPECT_EQ(seen, (std::vector<std::string>{"enable, other on", "disable, other off", "enable, other on"}));
  EXPECT_FALSE(child.ActiveSelf());
  EXPECT_FALSE(grandchild.ActiveInHierarchy());
  EXPECT_TRUE(parent.Find("Late")->ActiveInHierarchy());

  child.SetActive(true);
  auto& other = canvas.AddChild("Other");
  // The grandchild now depends on its new parent. Hiding Other switches it off, and moving it back
  // under the active child switches it on again without a call to its own SetActive.
  grandchild.SetParent(other);
  EXPECT_TRUE(grandchild.ActiveInHierarchy());
  other.SetActive(false);
  EXPECT_FALSE(grandchild.ActiveInHierarchy());
  grandchild.SetParent(child);
  EXPECT_TRUE(grandchild.ActiveInHierarchy());
  // No frame runs after this, so the checks show that the flags of the whole subtree drop during
  // Destroy itself.
  parent.Destroy();
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_FALSE(grandchild.ActiveInHierarchy());
}

}  // namespace
