// The 8-ball match logic: seats from the base, plus each player's pool state.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/link.h"
#include "wire/match_codec.h"
#include "online/game_logic.h"
#include "online/pool_client.h"
#include "online/pool_records.h"

namespace online {

// What the 8-ball match logic asks of the screens above it. The screen side registers an
// implementation in Instance while it exists and clears it when it goes; null means no screen is
// alive and the call is skipped.
class IPoolGameScreens {
 public:
  static inline core::Slot<IPoolGameScreens> Instance;

  // The result popup shows its rematch and back buttons.
  virtual void ShowResultButtons() = 0;

  // The match messages, decoded and checked; the seat records are already updated. Each names the
  // seat it concerns, which is always a seat of the current match.
  virtual void OnSetTurn(CGameClient& /*Mover*/, const matchwire::CTurn& /*Turn*/) {}
  // Clocks of the known players as (screen position, seconds); then a new game starts.
  virtual void OnGameStart(const std::vector<std::pair<int, int>>& /*Clocks*/) {}
  virtual void OnInitBalls(const std::vector<matchwire::CBallRecord>& /*Balls*/) {}
  // A strike relayed by the server; Own is true for the echo of the own strike.
  virtual void OnPush(const matchwire::CStrike& /*Strike*/, bool /*Own*/) {}
  virtual void OnPushEnd(const matchwire::CTableState& /*Table*/) {}
  virtual void OnInitPlayerBalls(CGameClient& /*Player*/, int /*StartIndex*/, const std::vector<int>& /*Balls*/) {}
  virtual void OnRemovePlayerBalls(CGameClient& /*Player*/, const std::vector<int>& /*Balls*/, bool /*AddBall8*/) {}
  virtual void OnShootFoul(const matchwire::CFoul& /*Foul*/) {}
  virtual void OnSetBall8() {}
  virtual void OnNoResponse(int /*Seconds*/) {}
  virtual void OnGameResult(bool /*IsWin*/, bool /*IsExit*/) {}
  virtual void OnGameData(const matchwire::CGameData& /*Data*/) {}
  // 712 to 715: the opponent's aim (Id is the message id).
  virtual void OnAim(int /*Id*/, const matchwire::CAim& /*Aim*/) {}

 protected:
  virtual ~IPoolGameScreens() = default;
};

}  // namespace online

class CPoolGame : public CGameLogic {
 public:
  static constexpr int BIA_TURN_TIME = 30;

  // Per-player pool state, index = chair; rebuilt by StartGame. Each entry's GameClient points at
  // that chair's seat of this match.
  std::vector<CPoolClient> PoolClientList;
  std::vector<pool_records::CAction> ActionList;  // emptied at every game start, never filled
  // A running game's data that came before the match screen existed (a player brought back into
  // a game while the "Game" scene was still loading); the screen applies it when it starts.
  std::optional<matchwire::CGameData> PendingGameData;

  // Also drops the per-player state: it refers to the seats Create replaces.
  void Create(int appId, int gameMode, double goldBet) override;
  // A new game: fresh per-player state for every chair, and the last winner (or the own seat for
  // the first game) on turn.
  void StartGame() override;
  // The 8-ball messages of a running game (34, 700 to 704, 707, 712 to 720); other ids are ignored.
  // Seats are updated here; the table and the screens through online::IPoolGameScreens.
  void OnReceive(CPacket& Packet) override;
  // Keeps the stage, logs it, and offers rematch and back once the table has waited more than
  // 5 seconds.
  void SetGameStage(int gameStage, int timeStage) override;

  // Index in PoolClientList of the entry for that seat, or -1.
  int GetPoolClient(const CGameClient* GameClient) const;
  // The entry for that seat, or null.
  CPoolClient* FindPoolClient(const CGameClient* GameClient);

  // The current match (CGlobal::GameLogic) as an 8-ball logic, or null outside a match.
  static CPoolGame* Current();

  // A new match logic for a game kind: an 8-ball logic for 9 (CCommon::APP_BIA), none otherwise.
  static std::shared_ptr<CGameLogic> CreateLogic(int AppId);
  // Sets up a local two-player match in CGlobal::GameLogic: chair 0 is the signed-in user (own
  // seat, owner and first mover), chair 1 the computer ("Bot") or a second player ("Player Two").
  // The caller sets CGlobal::PoolMode.
  static void CreateSingleGame(bool Bot);
};
