// A player's input on the real "Game" scene: the first byte picks the mode (training, against the
// computer, two players, tutorial), the rest is a run of pointer presses, drags and releases
// anywhere (off the screen, huge, NaN, infinite), keys, clicks on the scene's buttons and short
// waits. After every action the table must still be sound: every ball at a finite position, every
// ball in play inside the cushions' contact lines, a finite cue, and at most one match scene.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "controls/cue.h"
#include "host/host.h"
#include "host/log.h"
#include "host/settings.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/pool_game.h"
#include "physics/geometry_checks.h"
#include "physics/pool.h"
#include "physics/table_layout.h"

namespace {

constexpr const char* kLayoutPath = RACKMOOR_DATA_DIR "/table_layout.txt";
constexpr int kMaxActions = 96;
constexpr float kMaxGameTime = 24.0f;  // seconds of play per input
constexpr float kFrame = 1.0f / 60;
// A ball pressed against a rail sits a radius from its contact line; the collision response may
// leave it a hair closer within a step, never a visible amount.
constexpr double kRailSlack = 0.02;

[[noreturn]] void Fail(const char* what, int ball, double x, double y) {
  std::fprintf(stderr, "invariant broken: %s (ball %d at %.17g, %.17g)\n", what, ball, x, y);
  std::abort();
}

// The outline as the physics uses it (rounded markers), for the inside test.
const geometry_checks::Polygon& Outline() {
  static const geometry_checks::Polygon outline = [] {
    const TableLayoutResult r = LoadTableLayout(kLayoutPath);
    if (!r.Ok) {
      std::fprintf(stderr, "no table layout: %s\n", r.Error.c_str());
      std::abort();
    }
    std::array<geometry_checks::Vec, 41> pts{};
    for (std::size_t i = 0; i < pts.size(); ++i)
      pts[i] = {geometry_checks::Round2(r.Layout.Edges[i].x), geometry_checks::Round2(r.Layout.Edges[i].y)};
    return geometry_checks::Polygon(pts);
  }();
  return outline;
}

int CountControllers(const host::Object& o) {
  int n = o.GetComponent<GameController>() ? 1 : 0;
  for (std::size_t i = 0; i < o.ChildCount(); ++i) n += CountControllers(o.Child(i));
  return n;
}

void CheckInvariants(host::Engine& engine) {
  int controllers = CountControllers(engine.PersistentWorld()) + CountControllers(engine.PersistentCanvas());
  if (host::Scene* s = engine.ActiveScene()) controllers += CountControllers(s->World()) + CountControllers(s->Canvas());
  if (controllers > 1) Fail("more than one match scene", controllers, 0, 0);

  if (CCue* cue = CCue::Instance) {
    if (!std::isfinite(cue->Angle) || !std::isfinite(cue->AngleTarget)) Fail("cue angle not finite", -1, cue->Angle, cue->AngleTarget);
    if (!std::isfinite(cue->Charge) || !std::isfinite(cue->ChargeTarget)) Fail("cue force not finite", -1, cue->Charge, cue->ChargeTarget);
  }
  match::PoolTable* table = match::PoolTable::Instance;
  if (!table) return;
  const geometry_checks::Polygon& outline = Outline();
  for (const CBall& b : table->Pool().BallList) {
    const CVector3& p = b.Position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) Fail("ball position not finite", b.Id, p.x, p.y);
    if (b.State != BallState::Alive) continue;
    if (!outline.Contains({p.x, p.y})) Fail("ball in play outside the table", b.Id, p.x, p.y);
    if (outline.Distance({p.x, p.y}) < CBall::Radius - kRailSlack) Fail("ball in play through a rail", b.Id, p.x, p.y);
  }
}

float SpecialCoordinate(std::uint8_t k) {
  constexpr float kValues[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               1e9f,
                               -1e9f,
                               -1.0f,
                               0.0f,
                               1280.0f,
                               720.0f,
                               1281.0f,
                               std::numeric_limits<float>::denorm_min()};
  return kValues[k % (sizeof(kValues) / sizeof(kValues[0]))];
}

const char* const kButtons[] = {
    match::paths::kButtonBack,    match::paths::kSpinButton,      match::paths::kSpinPanel,
    match::paths::kForceBar,      match::paths::kButtonRack,      match::paths::kButtonRematch,
    match::paths::kButtonResultBack, match::paths::kButtonTutorialOk, match::paths::kPlayer1,
    match::paths::kPlayer2,       match::paths::kTable,           match::paths::kCue,
};

// A screen position: on the screen, at a point of the table, near a button, raw bits or a special.
host::Vec2 Position(FuzzedDataProvider& in, host::Engine& engine) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return {in.ConsumeFloatingPointInRange<float>(-40, 1320), in.ConsumeFloatingPointInRange<float>(-40, 760)};
    case 1: {
      const float x = in.ConsumeFloatingPointInRange<float>(-17, 17), y = in.ConsumeFloatingPointInRange<float>(-11, 8);
      host::Scene* s = engine.ActiveScene();
      return s ? s->Camera().WorldToScreen({x, y}) : host::Vec2{x, y};
    }
    case 2: {
      const char* path = kButtons[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kButtons) - 1)];
      host::Vec2 at{640, 360};
      if (host::Object* o = engine.FindObject(path)) at = engine.ScreenPositionOf(*o);
      at.x += in.ConsumeFloatingPointInRange<float>(-200, 200);
      at.y += in.ConsumeFloatingPointInRange<float>(-400, 200);
      return at;
    }
    case 3:
      return {in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>()};
    default: {
      const std::uint8_t a = in.ConsumeIntegral<std::uint8_t>(), b = in.ConsumeIntegral<std::uint8_t>();
      return {(a & 0x80) ? SpecialCoordinate(a) : static_cast<float>(a) * 5, (b & 0x80) ? SpecialCoordinate(b) : static_cast<float>(b) * 3};
    }
  }
}

void RunActions(FuzzedDataProvider& in, host::Engine& engine) {
  float played = 0;
  for (int n = 0; n < kMaxActions && in.remaining_bytes() > 0; ++n) {
    const int pointer = in.ConsumeBool() ? 0 : 1;
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        engine.InputPress(Position(in, engine), pointer);
        break;
      case 1:
      case 2:
        engine.InputDrag(Position(in, engine), pointer);
        break;
      case 3:
        engine.InputRelease(Position(in, engine), pointer);
        break;
      case 4: {
        // Back leaves the table, so it comes less often than the aiming keys.
        constexpr host::Key kKeys[] = {host::Key::Left, host::Key::Right, host::Key::Up, host::Key::Down, host::Key::Back};
        const host::Key key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
        const bool shift = in.ConsumeBool();
        if (key != host::Key::Back || in.ConsumeBool()) engine.InputKey(key, shift);
        break;
      }
      case 6: {
        // A stroke: the power bar pulled down by some share of its travel (or past it) and let go.
        host::Object* bar = engine.FindObject(match::paths::kForceBar);
        if (!bar) break;
        host::Vec2 at = engine.ScreenPositionOf(*bar);
        at.y -= 30;
        engine.InputPress(at, pointer);
        engine.Frame(kFrame);
        const float pull = in.ConsumeFloatingPointInRange<float>(-50, 600);
        engine.InputDrag({at.x, at.y - pull / 2}, pointer);
        engine.Frame(kFrame);
        engine.InputDrag({at.x, at.y - pull}, pointer);
        engine.Frame(kFrame);
        engine.InputRelease({at.x, at.y - pull}, pointer);
        break;
      }
      case 7: {
        // A drag from the cue ball (ball in hand) or around it (aiming) to a point of the table.
        match::PoolTable* table = match::PoolTable::Instance;
        host::Scene* scene = engine.ActiveScene();
        if (!table || !scene) break;
        const CVector3& q = table->Pool().BallList[0].Position;
        const float r = in.ConsumeBool() ? 0.0f : 4.0f, a = in.ConsumeFloatingPointInRange<float>(0, 6.3f);
        const host::Vec2 from = scene->Camera().WorldToScreen(
            {static_cast<float>(q.x) + r * std::cos(a), static_cast<float>(q.y) + r * std::sin(a)});
        engine.InputPress(from, pointer);
        engine.Frame(kFrame);
        engine.InputDrag(Position(in, engine), pointer);
        engine.Frame(kFrame);
        engine.InputRelease(Position(in, engine), pointer);
        break;
      }
      case 5: {
        const char* path = kButtons[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kButtons) - 1)];
        if (host::Object* o = engine.FindObject(path)) engine.InputClick(engine.ScreenPositionOf(*o));
        break;
      }
      default: {
        // A wait: a frame or two, or a longer stretch in coarse frames (the fixed steps all run).
        const int kind = in.ConsumeIntegralInRange<int>(0, 3);
        float t = kind == 0 ? kFrame : kind == 1 ? 2 * kFrame : in.ConsumeFloatingPointInRange<float>(0.05f, 8.0f);
        if (played + t > kMaxGameTime) t = kFrame;
        played += t;
        if (t <= 2 * kFrame) {
          engine.Advance(t, kFrame);
        } else {
          for (float left = t; left > 0; left -= 0.1f) {
            engine.Frame(std::min(left, 0.1f));
            CheckInvariants(engine);
          }
        }
        break;
      }
    }
    engine.Frame(kFrame);
    CheckInvariants(engine);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const bool once = [] {
    host::SetLogToStderr(false);
    return true;
  }();
  (void)once;
  constexpr EPoolMode kModes[] = {EPoolMode::Training, EPoolMode::Single1, EPoolMode::Single2, EPoolMode::Tutorial};
  const EPoolMode mode = kModes[data[0] % 4];
  FuzzedDataProvider in(data + 1, size - 1);

  host::SeedRandom(data[0] >> 2);
  // A fresh store in memory: the tutorial starts over on every input.
  host::InstallSettings(std::make_unique<host::SettingsStore>());
  CGlobal::ResetToDefaults();
  CLobby::Instance() = CLobby();
  CLobby::Instance().Me.RealName = "Seat One";
  CGlobal::PoolMode = mode;
  if (mode == EPoolMode::Single1 || mode == EPoolMode::Single2) CPoolGame::CreateSingleGame(mode == EPoolMode::Single1);
  {
    host::Engine engine;
    engine.RegisterScene("Home", {{}, [](host::Scene&) {}});
    engine.RegisterScene("Map", {{}, [](host::Scene&) {}});
    match::GameSceneOptions options;
    options.TableLayoutPath = kLayoutPath;
    match::RegisterGameScene(engine, options);
    if (!engine.Start("Game")) std::abort();
    engine.Frame(kFrame);
    CheckInvariants(engine);
    RunActions(in, engine);
  }
  CGlobal::ResetToDefaults();
  CLobby::Instance() = CLobby();
  return 0;
}
