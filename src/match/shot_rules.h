// The offline 8-ball rules applied to a match: what a finished shot means for groups, ball lists,
// the turn, ball in hand and the end of the game, plus the instant feedback on first contact and
// on every drop. The judgement itself is rules/eight_ball (shared with the server's referee); the
// screen side (panels, notices, cue, sounds, the computer opponent) is reached through
// IShotRulesView, which the match controller implements.
#pragma once

#include <string>
#include <vector>

#include "model/app_links.h"
#include "model/shop_items.h"
#include "online/game_client.h"
#include "online/pool_client.h"
#include "online/pool_game.h"
#include "physics/pool.h"
#include "rules/eight_ball.h"

using EShootFoul = rules::EShootFoul;
using rules::ShootFoulName;

// What the rules need shown or done on screen. Every call is made synchronously from the rules.
class IShotRulesView {
 public:
  virtual ~IShotRulesView() = default;
  // Both player panels show their player again (panel 0 the own seat, panel 1 the other).
  virtual void UpdatePlayersInfo() = 0;
  // The panel showing this player shows it again.
  virtual void UpdatePlayerInfo(CGameClient& Client) = 0;
  // Turn start on the panels: Player's panel on turn with TimeTurn seconds and its game clock
  // running, the other panel off turn with its clock stopped.
  virtual void SetPanelsTurn(CGameClient& Player, int TimeTurn) = 0;
  // The cue of the player on turn is installed (CueController.UpdateCue).
  virtual void UpdateCue(int ClientId, const CCueInfo& Cue) = 0;
  // Spin control hidden, power bar released and at 0, cue reset.
  virtual void ResetShotControls() = 0;
  // The computer opponent plans the shot of this player.
  virtual void CalculateBotShoot(CPoolClient& Player) = 0;
  virtual void ShowPopupNotice(const std::string& Content, float Timeout) = 0;
  // The result popup opens (not an exit) and shows its rematch and back buttons.
  virtual void ShowPopupResult(bool IsWin, bool IsExit) = 0;
  // One-shot sound; by default the process-wide sound manager, when one is alive.
  virtual void PlaySingle(ESfx Clip, double Volume) {
    if (model::ISoundManager::Instance != nullptr) model::ISoundManager::Instance->PlaySingle(Clip, Volume);
  }
};

// The record of one decision: what was judged and what was applied.
struct CShotOutcome {
  bool Decided = false;  // false: nothing was judged (no table, match logic or player on turn)
  EShootFoul Foul = EShootFoul::None;
  bool Nice = false;                  // the shooter keeps the turn
  int AssignedGroup = -1;             // group code the shooter received on this shot, -1 none
  bool BallInHand = false;            // the table's IsShootFoul after the decision
  bool Ball8Respotted = false;        // the 8-ball dropped on the break and was put back
  bool GameOver = false;
  CGameClient* Shooter = nullptr;     // on turn when the shot was taken
  CGameClient* Next = nullptr;        // on turn after the decision
  CGameClient* Winner = nullptr;      // set when GameOver
  std::string Notice;                 // the notice shown, empty when none
};

// The rules half of the match controller. The owner points it at the current table, match logic
// and screen before calling it; any of them may be null, and then the call does nothing (the
// cue-ball drop feedback needs only the table).
class CShotRules {
 public:
  static constexpr int TURN_TIME = 30;

  CPool* Pool = nullptr;
  CPoolGame* GameLogic = nullptr;
  IShotRulesView* View = nullptr;
  int TimeTurn = TURN_TIME;
  // Single1 lets the computer plan for the other seat only; the headless runner lets it plan for
  // both.
  bool BotPlaysEverySeat = false;

  // Notice texts.
  static constexpr const char* NOTICE_TURN = "'s turn";
  static constexpr const char* NOTICE_BALL0_FALL = "The cue ball falls down";
  static constexpr const char* NOTICE_DONT_TOUCH_BALL = "The cue ball did not strike another ball";
  static constexpr const char* NOTICE_DONT_TOUCH_CUSHION = "No ball hit the rail";
  static constexpr const char* NOTICE_TOUCH_WRONG_BALL = "The cue ball strikes wrong ball";
  static constexpr const char* NOTICE_ILLEGAL_BREAK = "Illegal break: fewer than four balls hit the rail";
  static constexpr float NOTICE_TIME = 3.0f;

  // A new game starts: no game over pending, no ball in hand left over from the last game.
  void OnGameStart();
  bool IsGameFinished() const { return GameFinished; }

  // The end-of-shot decision of the offline two-player modes, in its fixed order. Runs once per
  // shot and only in Single1 and Single2; after the game has ended it does nothing.
  CShotOutcome OfflineDecision();

  EShootFoul CheckShootFoul();
  bool CheckShootNice();

  // Offline assignment: the player's group becomes StartIndex, its list the group's balls still
  // on the table.
  void InitPlayerBallList(CGameClient& GameClient, int StartIndex);
  // Assignment from the server: the list is exactly the given balls.
  void InitPlayerBallList(CGameClient& GameClient, int StartIndex, const std::vector<int>& BallList);
  // Offline: the player's list loses every ball that dropped during the shot.
  void RemovePlayerBallFall(CGameClient& GameClient);
  // Removal from the server.
  void RemovePlayerBallFall(CGameClient& GameClient, const std::vector<int>& BallList, bool AddBall8);

  void GameOver();

  // Prepares the turn of the player on turn.
  void UpdateTurn(int TimeTurn, int CueId, int LevelForce, int LevelAim, int LevelSpin);
  // The player on turn ran out of time: the turn passes. Returns what was done (Decided false
  // when the timeout was ignored: no aiming turn in an offline two-player game).
  CShotOutcome OnTurnTimeout();

  // Feedback only, from inside the fixed step.
  void OnFirstTouchBall(const CBall& Ball);
  void OnBallFall(const CBall& Ball, const CHole& Hole);

  // The player's per-game record, or null.
  CPoolClient* FindPoolClient(const CGameClient* GameClient) const;
  // The group code of the player on turn, or nothing (false) without a match logic, a player on
  // turn or its per-game record.
  bool GetShooterGroup(int& Group) const;

 private:
  // The per-game record of the player on turn, or null.
  const CPoolClient* ShooterRecord() const;
  void PassTurn(CShotOutcome& Outcome, CGameClient* Next, const std::string& Notice);
  void ShowNotice(const std::string& Text);
  void PlaySingle(ESfx Clip, double Volume);

  bool GameFinished = false;
};
