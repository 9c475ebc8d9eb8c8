// A headless engine with a local match, a table in the aiming state, the two player panels, and
// recording stand-ins for the match controller and the sound manager.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "match/player_controller.h"
#include "model/app_links.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/pool_game.h"
#include "physics/pool.h"
#include "physics/table_layout.h"

namespace matchtest {

// Sets up a playable two-seat match without a window so tests can drive the player panels and read
// back what they did. SetUp builds the table, engine and links, starts a match, then builds one
// panel per seat and fills it from that seat. Tests then advance the engine, and the two fakes
// record the calls that reach them through the registered links. The global game state is shared
// between tests, so it is reset both before and after each one.
struct FakeController : match::IMatchController {
  int Timeouts = 0;
  std::vector<std::string> Chats;
  std::vector<int> Emos;
  std::vector<int> UserInfos;
  std::function<void()> OnTimeout;  // what the match controller does on a timeout
  void OnTurnTimeout() override {
    ++Timeouts;
    // The count goes up before the callback runs, so a callback that hands the turn on already
    // sees this timeout included; with no callback set, the timeout is only counted.
    if (OnTimeout) OnTimeout();
  }
  void OnChat(const std::string& Text) override { Chats.push_back(Text); }
  void OnEmo(int EmoId) override { Emos.push_back(EmoId); }
  void OnButtonUserInfo(int AccountId) override { UserInfos.push_back(AccountId); }
};

// Button clicks land in the same list as other effects, so Count sees both; volume and music calls
// leave no trace.
struct FakeSound : model::ISoundManager {
  int Vibrations = 0;
  std::vector<ESfx> Played;
  int Count(ESfx c) const {
    int n = 0;
    for (auto p : Played) n += p == c;
    return n;
  }
  void PlaySingle(ESfx Clip, double) override { Played.push_back(Clip); }
  void PlaySoundButton() override { Played.push_back(ESfx::SfxButton); }
  void PlayMusic(int) override {}
  void StopMusic() override {}
  void Vibrate() override { ++Vibrations; }
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetLogToStderr(false);
    CGlobal::ResetToDefaults();
    CLobby::Instance().Me = CLobbyClient{};
    CLobby::Instance().Me.RealName = "Ann";
    auto layout = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    ASSERT_TRUE(layout.Ok) << layout.Error;
    pool = std::make_unique<CPool>(layout.Layout);
    engine = std::make_unique<host::Engine>();
    controllerLink.Register(&controller);
    soundLink.Register(&sound);
    // Needs the pool, and must come before the panels are filled, because Seat reads the game
    // logic of the running match.
    StartMatch(EPoolMode::Single1);
    panel0 = &PlayerController::Build(engine->PersistentCanvas().AddChild("Player1"), 1);
    panel1 = &PlayerController::Build(engine->PersistentCanvas().AddChild("Player2"), -1);
    panel0->Pool = panel1->Pool = pool.get();
    panel0->UpdateInfo(Seat(0));
    panel1->UpdateInfo(Seat(1));
  }
  void TearDown() override {
    controllerLink.Reset();
    soundLink.Reset();
    host::SetImageDownloader({});
    engine.reset();
    CGlobal::ResetToDefaults();
    CLobby::Instance().Me = CLobbyClient{};
    host::SetLogToStderr(true);
  }

  // A local match in the given mode; Single2 seats a second player instead of the computer.
  void StartMatch(EPoolMode mode) {
    CGlobal::PoolMode = mode;
    // Only Single2 passes false here; every other mode gets the computer opponent.
    CPoolGame::CreateSingleGame(mode != EPoolMode::Single2);
    CPoolGame::Current()->StartGame();
    // The table holds its own copy of the mode, so a test can change this one or the global one
    // alone.
    pool->PoolMode = mode;
    pool->SetTableState(EPoolState::CueRotate);
  }
  // Looked up anew on each call and without a range check, so after another StartMatch the panels
  // need UpdateInfo again.
  CGameClient* Seat(int chair) { return &CGlobal::GameLogic->GameClientList[static_cast<std::size_t>(chair)]; }
  CPoolClient* PoolSeat(int chair) { return CPoolGame::Current()->FindPoolClient(Seat(chair)); }

  static float Fill(const PlayerController& p) { return p.Timer->GetPicture()->FillAmount; }
  static bool Red(const PlayerController& p) {
    const auto& c = p.Timer->GetPicture()->Tint;
    return c.r == 1 && c.g == 0 && c.b == 0 && c.a == 1;
  }
  static bool WarmWhite(const PlayerController& p) {
    const auto& c = p.Timer->GetPicture()->Tint;
    // Exact comparison, so a tint even slightly off, such as a blue of 0.88 instead of 225/255,
    // fails.
    return c.r == 1 && c.g == 1 && c.b == 225.0f / 255.0f && c.a == 1;
  }
  static std::string Text(const host::Object* o) { return o->GetLabel()->Text; }
  static std::string Picture(const host::Object* o) { return o->GetPicture()->Resource; }

  FakeController controller;
  FakeSound sound;
  // Declared after the fakes, so the registrations are destroyed before the objects they were
  // given.
  core::Registration<match::IMatchController> controllerLink;
  core::Registration<model::ISoundManager> soundLink;
  std::unique_ptr<CPool> pool;
  std::unique_ptr<host::Engine> engine;
  PlayerController* panel0 = nullptr;
  PlayerController* panel1 = nullptr;
};

}  // namespace matchtest
