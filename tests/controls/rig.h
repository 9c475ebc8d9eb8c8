// A headless table with the cue and the three shot controls wired as the game wires them, a fake
// match controller that records what the controls ask of it, and helpers that inject pointer
// events at table or canvas positions.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/cue.h"
#include "controls/cue_controller.h"
#include "controls/force_controller.h"
#include "controls/match_link.h"
#include "controls/spin_controller.h"
#include "host/host.h"
#include "physics/guide.h"
#include "physics/pool.h"
#include "physics/table_layout.h"

namespace rig {

// Registers itself as the match link on construction, so the controls reach it through the slot
// and Build passes no pointer to it. Only one link may be live at a time, so a test must not
// create a second. The getters answer from plain fields that a test can change between steps.
struct FakeMatch : controls::IMatchLink {
  bool LocalTurn = true;
  int TurnClientId = -1;
  int TutorialStep = 0;
  int TutorialForce = 0;
  // Parallel lists: Record pushes to both, so Values[i] is the number that came with Calls[i]. One
  // number is kept per call: the x of a ball move, the length of a spin, the first argument of a
  // shot.
  std::vector<std::string> Calls;
  std::vector<double> Values;
  core::Registration<controls::IMatchLink> registration{this};
  bool IsLocalPlayerTurn() const override { return LocalTurn; }
  bool IsTurnClient(int id) const override { return id == TurnClientId; }
  void OnUpdateCue(double r, bool) override { Record("cue", r); }
  void OnMoveBall0(const CVector2& v, bool, bool finish) override { Record(finish ? "ball0.finish" : "ball0", v.x); }
  void OnUpdateSpin(const CVector2& v, bool) override { Record("spin", v.magnitude()); }
  void OnUpdateCharge(double d, bool) override { Record("charge", d); }
  void RequestShoot(double fx, double, double, double) override { Record("shoot", fx); }
  int GetTutorialStep() const override { return TutorialStep; }
  void ShowTutorialForce() override { ++TutorialForce; }
  // Compares whole names, so Count("ball0") leaves out "ball0.finish".
  int Count(const std::string& kind) const {
    int n = 0;
    for (auto& c : Calls) n += c == kind;
    return n;
  }
  void Record(const std::string& kind, double v) {
    Calls.push_back(kind);
    Values.push_back(v);
  }
};

// Runs the table's tick every fixed step, as the game's table component does.
struct Ticker : host::Component {
  CPool* Pool = nullptr;
  CGuide* Guide = nullptr;
  void FixedUpdate(float) override {
    // The pool moves first, so the guide works from the table as it stands after this step. Pool
    // is used unchecked and must be set before the first fixed step; Guide may stay null.
    Pool->Tick();
    if (Guide) Guide->FixedUpdate();
  }
};

// The table's view: the guide switch and the cursor, recorded.
struct View : IPoolView {
  // SetGuideVisible uses this unchecked, so Build sets it before handing the view to the pool.
  CGuide* Guide = nullptr;
  bool HandShown = false;
  void ShowHand(const CVector3&) override { HandShown = true; }
  void HideHand() override { HandShown = false; }
  void SetGuideVisible(bool visible) override {
    if (visible) Guide->Show();
    else Guide->Hide();
  }
  void ShowTextFx(EPoolTextFx, const std::string&, double, double) override {}
  void AppendDebugText(const std::string&) override {}
  void SetTableImages(const std::string&, const std::string&) override {}
};

inline TableLayout LoadLayout() {
  TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A failed
  // load is reported, and the layout in the result is still returned.
  EXPECT_TRUE(r.Ok) << r.Error;
  return r.Layout;
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetLogToStderr(false);
    host::SeedRandom(7);
    pool = std::make_unique<CPool>(LoadLayout());
    pool->PoolMode = EPoolMode::Training;
    CPool* p = pool.get();
    ControlsTest* self = this;
    engine.RegisterScene("S", {{}, [p, self](host::Scene& s) {
                                 s.Camera().Center = {0, -1.47f};
                                 s.Camera().HalfHeight = 11;
                                 self->Build(s, *p);
                               }});
    // Start runs Build, which wires the cue, controls and view into the pool, so pool->Start() has
    // to follow it. If it fails, the assertion leaves SetUp and the test body is skipped.
    ASSERT_TRUE(engine.Start("S"));
    pool->Start();
  }
  void TearDown() override { host::SetLogToStderr(true); }

  void Build(host::Scene& s, CPool& p) {
    auto& tick = s.World().AddChild("Ticker").AddComponent<Ticker>();
    tick.Pool = &p;
    tick.Guide = &guide;
    auto& cueObj = s.World().AddChild("Cue");
    auto& image = cueObj.AddChild("Image");
    image.AddPicture("Cues/cue_1");
    cue = &cueObj.AddComponent<CCue>();
    cue->CueImage = &image;
    cue->Pool = &p;

    auto& surface = s.World().AddChild("Surface");
    surface.Position.z = 9;
    // Spans y -14 to 12. The camera shows 11 units either side of -1.47, which is -12.47 to 9.53,
    // so the surface reaches past the top and bottom of the view.
    surface.HitArea = host::Rect{-21, -14, 42, 26};
    cueControl = &surface.AddComponent<CueController>();
    cueControl->ObjectCue = cue;
    cueControl->ForceCue = &image;
    cueControl->Pool = &p;

    auto& bar = s.Canvas().AddChild("Bar");
    bar.Position = {-600, 150, 0};
    bar.HitArea = host::Rect{-40, -400, 80, 420};
    force = &bar.AddComponent<ForceController>();
    force->ObjectCue = cue;
    force->ObjectTable = &p;
    force->ObjectPower = &bar.AddChild("Power");
    for (int i = 0; i < 3; ++i) force->BarList[static_cast<std::size_t>(i)] = &bar.AddChild("Bar" + std::to_string(i));
    force->Play = &bar.AddChild("Play");
    force->Tutorial = &bar.AddChild("Tutorial");

    auto& overlay = s.Canvas().AddChild("SpinPanel");
    overlay.Position.z = -10;
    overlay.HitArea = host::Rect{-640, -360, 1280, 720};
    spin = &overlay.AddComponent<SpinController>();
    spin->Pointer = &overlay.AddChild("Pointer");
    // A child of the canvas, not of the overlay, so deactivating the panel does not take the small
    // marker with it.
    spin->PointerSmall = &s.Canvas().AddChild("PointerSmall");
    spin->Pool = &p;
    // The overlay covers the whole 1280 by 720 canvas; it starts inactive so that presses reach
    // the bar and the table.
    overlay.SetActive(false);

    p.ObjectCue = cue;
    p.ObjectSpin = spin;
    p.ObjectForce = force;
    guide.ObjectTable = &p;
    guide.ObjectCue = cue;
    view.Guide = &guide;
    p.View = &view;
  }

  // Rack the 8-ball frame and enter the aiming state with the break's ball in hand.
  void Rack() {
    pool->Reset();
    engine.Advance(1.0f / 60);
  }

  host::Vec2 Screen(double x, double y) {
    return engine.ActiveScene()->Camera().WorldToScreen({static_cast<float>(x), static_cast<float>(y)});
  }
  // One frame after each injected event, as a person's input arrives.
  void Press(host::Vec2 s, int id = 0) {
    engine.InputPress(s, id);
    engine.Advance(1.0f / 60);
  }
  void Drag(host::Vec2 s, int id = 0) {
    engine.InputDrag(s, id);
    engine.Advance(1.0f / 60);
  }
  void Release(host::Vec2 s, int id = 0) {
    engine.InputRelease(s, id);
    engine.Advance(1.0f / 60);
  }
  // A point dy pixels down the bar from its origin, the direction in which the pull grows;
  // MaxDistance gives full power.
  host::Vec2 BarScreen(float dy = 0) {
    host::Vec2 at = engine.ScreenPositionOf(force->GetObject());
    return {at.x, at.y - dy};
  }
  CBall& Ball(int id) { return pool->BallList[static_cast<std::size_t>(id)]; }

  // Members are destroyed in reverse order, so the engine goes before the pool, guide and match
  // that its components use, and guideLink empties its slot before the guide dies.
  FakeMatch match;
  CGuide guide;
  core::Registration<CGuide> guideLink{&guide};
  View view;
  std::unique_ptr<CPool> pool;
  host::Engine engine;
  CCue* cue = nullptr;
  CueController* cueControl = nullptr;
  ForceController* force = nullptr;
  SpinController* spin = nullptr;
};

}  // namespace rig
