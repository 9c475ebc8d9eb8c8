// The real "Game" scene on the headless engine, started in a chosen mode, with helpers that play
// the table the way a person does: pointer events on the table, the power bar and the buttons.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "controls/cue.h"
#include "controls/cue_controller.h"
#include "controls/force_controller.h"
#include "controls/spin_controller.h"
#include "host/host.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "match/guide_view.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "online/pool_game.h"
#include "physics/guide.h"
#include "physics/pool.h"

namespace gamerig {

inline constexpr float kFrame = 1.0f / 60;

class GameTest : public ::testing::Test {
 protected:
  void StartIn(EPoolMode mode, bool withLogic = true, std::uint64_t seed = 11) {
    host::SetLogToStderr(false);
    host::SeedRandom(seed);
    CGlobal::ResetToDefaults();
    CGlobal::PoolMode = mode;
    if (withLogic) CPoolGame::CreateSingleGame(false);
    engine.RegisterScene("Home", {{}, [](host::Scene& s) { s.Canvas().AddChild("HomeMarker"); }});
    engine.RegisterScene("Map", {{}, [](host::Scene&) {}});
    match::RegisterGameScene(engine, {});
    ASSERT_TRUE(engine.Start("Game"));
    engine.Advance(kFrame);
    table = GetObjectComponent<match::PoolTable>(match::paths::kTable);
    game = GetObjectComponent<GameController>(match::paths::kGameController);
    cue = GetObjectComponent<CCue>(match::paths::kCue);
    guideView = GetObjectComponent<match::GuideView>(match::paths::kGuide);
    force = GetObjectComponent<ForceController>(match::paths::kForceBar);
    spin = GetObjectComponent<SpinController>(match::paths::kSpinPanel);
    ASSERT_TRUE(table && game && cue && guideView && force && spin);
  }
  void TearDown() override {
    CGlobal::ResetToDefaults();
    host::SetLogToStderr(true);
  }

  template <class T>
  T* GetObjectComponent(const char* path) {
    host::Object* o = engine.FindObject(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  host::Object* Find(const char* path) { return engine.FindObject(path); }
  CPool& Pool() { return table->Pool(); }
  CBall& Ball(int id) { return Pool().BallList[static_cast<std::size_t>(id)]; }
  host::Vec2 Screen(double x, double y) {
    return engine.ActiveScene()->Camera().WorldToScreen({static_cast<float>(x), static_cast<float>(y)});
  }
  void Frame() { engine.Advance(kFrame); }
  void Press(host::Vec2 s, int id = 0) {
    engine.InputPress(s, id);
    Frame();
  }
  void Drag(host::Vec2 s, int id = 0) {
    engine.InputDrag(s, id);
    Frame();
  }
  void Release(host::Vec2 s, int id = 0) {
    engine.InputRelease(s, id);
    Frame();
  }
  void Click(const char* path) {
    host::Object* o = Find(path);
    ASSERT_TRUE(o) << path;
    engine.InputClick(engine.ScreenPositionOf(*o));
    Frame();
  }

  // Turns the cue with drags around it (as many as fine aim needs) until it points at `angle`.
  void AimAt(double angle) {
    for (int i = 0; i < 40; ++i) {
      double diff = angle - cue->Angle;
      while (diff > 180) diff -= 360;
      while (diff < -180) diff += 360;
      if (std::fabs(diff) < 0.02) return;
      double sweep = CGuide::Instance && CGuide::Instance->IsColliseBall ? diff * 5 : diff;
      sweep = std::clamp(sweep, -60.0, 60.0);
      const host::Vec3 q = cue->GetObject().WorldPosition();
      // Press and drag on open table, clear of the controls on the screen's margins.
      auto onTable = [](double x, double y) { return std::fabs(x) < 14 && y > -8 && y < 5; };
      const double r = 4;
      double a0 = 0, a1 = 0;
      bool found = false;
      for (double start : {90.0, -90.0, 45.0, -45.0, 135.0, -135.0, 180.0, 0.0}) {
        a0 = (cue->Angle + start) * M_PI / 180;
        a1 = a0 + sweep * M_PI / 180;
        if (onTable(q.x + r * std::cos(a0), q.y + r * std::sin(a0)) && onTable(q.x + r * std::cos(a1), q.y + r * std::sin(a1))) {
          found = true;
          break;
        }
      }
      if (!found) return;
      Press(Screen(q.x + r * std::cos(a0), q.y + r * std::sin(a0)));
      Drag(Screen(q.x + r * std::cos(a1), q.y + r * std::sin(a1)));
      Release(Screen(q.x + r * std::cos(a1), q.y + r * std::sin(a1)));
    }
  }
  // Pulls the power bar down by `ratio` of its full pull and lets go.
  void PullAndRelease(double ratio) {
    host::Vec2 at = engine.ScreenPositionOf(force->GetObject());
    at.y -= 30;  // on the bar, below its top
    Press(at);
    const float d = static_cast<float>(ratio * force->MaxDistance);
    Drag({at.x, at.y - d / 2});
    Drag({at.x, at.y - d});
    Release({at.x, at.y - d});
  }
  // Runs until the table is back in the aiming state (or the time runs out).
  bool WaitForAiming(float seconds = 40) {
    for (float t = 0; t < seconds; t += 0.1f) {
      engine.Advance(0.1f, kFrame);
      if (Pool().GetPoolState() == EPoolState::CueRotate) return true;
    }
    return false;
  }
  int BallsInTray() {
    int n = 0;
    for (const CBall& b : Pool().BallList) n += b.State == BallState::Pocket;
    return n;
  }
  // The cue ball is on the cloth: inside the cushion noses by a radius.
  bool CueBallOnCloth() {
    const CBall& b = Ball(0);
    return b.IsAlive() && std::isfinite(b.Position.x) && std::isfinite(b.Position.y) && b.Position.x >= -14.8 &&
           b.Position.x <= 14.8 && b.Position.y >= -8.62 && b.Position.y <= 5.68 && b.Position.z == 0;
  }

  host::Engine engine;
  match::PoolTable* table = nullptr;
  GameController* game = nullptr;
  CCue* cue = nullptr;
  match::GuideView* guideView = nullptr;
  ForceController* force = nullptr;
  SpinController* spin = nullptr;
};

}  // namespace gamerig
