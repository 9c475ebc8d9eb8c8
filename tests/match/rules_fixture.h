// A local two-player match on the shipped table with recording screens, and helpers that put the
// table into the state the physics leaves at the end of a shot.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "match/shot_rules.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/pool_game.h"
#include "physics/pool.h"

inline const TableLayout& ShippedLayout() {
  static const TableLayout layout = [] {
    std::ifstream f(std::string(RACKMOOR_DATA_DIR) + "/table_layout.txt");
    std::ostringstream s;
    s << f.rdbuf();
    const TableLayoutResult r = ParseTableLayout(s.str(), "table_layout.txt");
    if (!r.Ok) ADD_FAILURE() << r.Error;
    return r.Layout;
  }();
  return layout;
}

// Everything the rules asked of the screen, in call order.
class RecordingView : public IShotRulesView {
 public:
  std::vector<std::string> Calls;
  std::vector<std::string> Notices;
  std::vector<std::string> BotPlans;  // RealName of the planned player
  std::vector<std::string> TurnsShown;
  std::vector<std::pair<bool, bool>> Results;
  std::vector<ESfx> Sounds;
  std::vector<CCueInfo> Cues;

  void UpdatePlayersInfo() override { Calls.push_back("players"); }
  void UpdatePlayerInfo(CGameClient& Client) override { Calls.push_back("player:" + Client.RealName); }
  void SetPanelsTurn(CGameClient& Player, int TimeTurn) override {
    TurnsShown.push_back(Player.RealName);
    Calls.push_back("turn:" + Player.RealName + ":" + std::to_string(TimeTurn));
  }
  void UpdateCue(int ClientId, const CCueInfo& Cue) override {
    Cues.push_back(Cue);
    Calls.push_back("cue:" + std::to_string(ClientId));
  }
  void ResetShotControls() override { Calls.push_back("controls"); }
  void CalculateBotShoot(CPoolClient& Player) override {
    BotPlans.push_back(Player.GameClient ? Player.GameClient->RealName : "?");
    Calls.push_back("bot");
  }
  void ShowPopupNotice(const std::string& Content, float Timeout) override {
    Notices.push_back(Content);
    Calls.push_back("notice:" + Content + ":" + std::to_string(static_cast<int>(Timeout)));
  }
  void ShowPopupResult(bool IsWin, bool IsExit) override {
    Results.emplace_back(IsWin, IsExit);
    Calls.push_back(IsWin ? "result:win" : "result:lose");
  }
  void PlaySingle(ESfx Clip, double /*Volume*/) override { Sounds.push_back(Clip); }

  void Clear() { *this = RecordingView(); }
};

// The table's text effects.
class RecordingPoolView : public IPoolView {
 public:
  struct Fx {
    EPoolTextFx Kind;
    std::string Text;
    double x, y;
  };
  std::vector<Fx> Effects;
  void ShowHand(const CVector3&) override {}
  void HideHand() override {}
  void SetGuideVisible(bool) override {}
  void ShowTextFx(EPoolTextFx fx, const std::string& text, double x, double y) override {
    Effects.push_back({fx, text, x, y});
  }
  void AppendDebugText(const std::string&) override {}
  void SetTableImages(const std::string&, const std::string&) override {}
};

class RulesTest : public ::testing::Test {
 protected:
  static constexpr const char* kMe = "Alice";
  static constexpr const char* kOther = "Player Two";

  CPool pool{ShippedLayout()};
  RecordingView view;
  RecordingPoolView poolView;
  CShotRules rules;
  CPoolGame* game = nullptr;

  void SetUp() override {
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
    CLobby::Instance().Me.RealName = kMe;
    CLobby::Instance().Me.ClientId = 7;
    StartMatch(EPoolMode::Single2);
  }
  void TearDown() override {
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
  }

  // A fresh local match and game as the match screen starts it: rack, aiming state, first turn.
  void StartMatch(EPoolMode mode) {
    CGlobal::PoolMode = mode;
    CPoolGame::CreateSingleGame(mode == EPoolMode::Single1);
    game = CPoolGame::Current();
    ASSERT_NE(game, nullptr);
    StartGame();
  }
  void StartGame() {
    game->StartGame();
    pool.PoolMode = CGlobal::PoolMode;
    pool.View = &poolView;
    pool.Reset();
    rules.Pool = &pool;
    rules.GameLogic = game;
    rules.View = &view;
    rules.OnGameStart();
    rules.UpdateTurn(rules.TimeTurn, 0, 0, 0, 0);
    view.Clear();
    poolView.Effects.clear();
  }

  CGameClient& Me() { return *game->Me; }
  CGameClient& Other() { return *game->GetNextClient(game->Me); }
  CPoolClient& PoolClient(CGameClient& c) { return *game->FindPoolClient(&c); }
  int Group(CGameClient& c) { return PoolClient(c).TargetId; }
  std::vector<int> List(CGameClient& c) {
    std::vector<int> ids;
    for (const auto& b : PoolClient(c).BallList) ids.push_back(b.Id);
    return ids;
  }

  // Balls pocketed in earlier shots of this game.
  void AlreadyDown(const std::vector<int>& ids) {
    for (int id : ids) {
      pool.KillBall(id);
      pool.BallsInPocket.push_back(id);
    }
  }
  // Gives a player a group as an earlier assigning shot would have: the group's balls still up.
  void GiveGroup(CGameClient& c, int group) {
    CPoolClient& pc = PoolClient(c);
    pc.TargetId = group;
    pc.BallList.clear();
    if (group == 8) pc.BallList.emplace_back(8);
    if (group == 1 || group == 9)
      for (int id = group; id < group + 7; ++id)
        if (!pool.CheckBallInPocket(id)) pc.BallList.emplace_back(id);
  }
  // The player on turn, with the table's group copied as a turn start does.
  void SetShooter(CGameClient& c) {
    game->SetTurn(&c);
    rules.UpdateTurn(rules.TimeTurn, 0, 0, 0, 0);
    view.Clear();
  }

  // The shot as the collision pass records it, then the end of the shot as the fixed step
  // leaves it (state none) just before the match controller is told.
  struct Shot {
    int FirstTouch = -1;
    std::vector<int> Falls;
    bool Cushion = true;
    int CushionBalls = 0;
  };
  static Shot Hit(int firstTouch, std::vector<int> falls = {}, bool cushion = true, int cushionBalls = 0) {
    return Shot{firstTouch, std::move(falls), cushion, cushionBalls};
  }
  void Play(const Shot& s) {
    pool.SetTableState(EPoolState::Moving);
    pool.BallsFall.clear();
    pool.TouchCushionBalls.clear();
    pool.FirstTouchId = s.FirstTouch;
    pool.IsTouchBall = s.FirstTouch != -1;
    pool.IsTouchCushion = s.Cushion || s.CushionBalls > 0;
    for (int i = 0; i < s.CushionBalls; ++i) pool.TouchCushionBalls.insert(1 + i);
    for (int id : s.Falls) Drop(id);
    pool.SetTableState(EPoolState::None);
  }
  // A ball captured by a pocket, with the records the capture writes.
  void Drop(int id) {
    pool.KillBall(id);
    pool.BallsFall.push_back(id);
    if (id != 0) {
      if (pool.TargetId == -1 && !pool.IsFirstShoot) pool.IsFirstFall = true;
      pool.BallsInPocket.push_back(id);
    }
  }
  // What the fixed step does after telling the match controller.
  void EndOfShotCleanup() {
    pool.IsFirstShoot = false;
    pool.IsFirstFall = false;
  }
  CShotOutcome PlayAndDecide(const Shot& s) {
    Play(s);
    CShotOutcome o = rules.OfflineDecision();
    EndOfShotCleanup();
    return o;
  }
  // Leaves the break behind: the breaker's legal break passed the turn back and forth.
  void AfterBreak() { pool.IsFirstShoot = false; }
};

inline std::vector<int> Range(int from, int to, const std::vector<int>& without = {}) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i)
    if (std::find(without.begin(), without.end(), i) == without.end()) v.push_back(i);
  return v;
}
