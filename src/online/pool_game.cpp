/*
 * Decodes match messages, stores what belongs to the seats (clock, turn, gold, rating, winner) and
 * passes the rest to the screen in online::IPoolGameScreens, which may be absent. Seats are found
 * by client id, and messages or entries for an unknown id leave the seats alone. PoolClientList
 * points into GameClientList, so Create empties it before the seats are rebuilt, and StartGame
 * fills it again. CreateSingleGame builds the same kind of match from local data.
 */
#include "online/pool_game.h"

#include <string>

#include "model/common.h"
#include "net/protocol.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/net_links.h"

void CPoolGame::Create(int appId, int gameMode, double goldBet) {
  PoolClientList.clear();
  ActionList.clear();
  CGameLogic::Create(appId, gameMode, goldBet);
}

void CPoolGame::StartGame() {
  PoolClientList.clear();
  std::size_t chairs = GameClientList.size();
  // Uses the smaller of MaxClient and the list size. Empty chairs get a record too, so an index in
  // PoolClientList equals the chair number.
  if (MaxClient >= 0 && static_cast<std::size_t>(MaxClient) < chairs)
    chairs = static_cast<std::size_t>(MaxClient);
  for (std::size_t chair = 0; chair < chairs; ++chair) {
    CPoolClient pc;
    pc.GameClient = &GameClientList[chair];
    pc.ResetData();
    PoolClientList.push_back(std::move(pc));
  }
  ActionList.clear();
  // The last winner opens the next game. Create clears LastWinner, so the first game at a table
  // starts with Me.
  Turn = LastWinner != nullptr ? LastWinner : Me;
}

namespace {

using namespace CPoolGameIds;

}  // namespace

void CPoolGame::OnReceive(CPacket& Packet) {
  online::IPoolGameScreens* screens = online::IPoolGameScreens::Instance;
  switch (Packet.Id) {
    case MT_BIA_SET_TURN: {
      const matchwire::CTurn t = matchwire::ReadTurn(Packet);
      CGameClient* mover = GetGameClientById(t.ClientId);
      if (mover == nullptr) return;  // no seat: no turn change
      // Stored before the screen is called, so OnSetTurn already sees the new clock and the new
      // Turn.
      mover->GameTime = t.GameTime;
      SetTurn(mover);
      if (screens) screens->OnSetTurn(*mover, t);
      return;
    }
    case MT_BIA_GAME_START: {
      std::vector<std::pair<int, int>> clocks;
      for (const matchwire::CClock& c : matchwire::ReadGameStart(Packet)) {
        CGameClient* seat = GetGameClientById(c.ClientId);
        if (seat == nullptr) continue;
        seat->GameTime = c.GameTime;
        // Side 0 is the own player and side 1 is anyone else. When Me is null, every entry gets
        // side 1.
        clocks.emplace_back(seat == Me ? 0 : 1, c.GameTime);
      }
      if (screens) screens->OnGameStart(clocks);
      return;
    }
    case MT_BIA_INIT_BALLS:
      if (screens) screens->OnInitBalls(matchwire::ReadInitBalls(Packet));
      return;
    case MT_BIA_PUSH: {
      const matchwire::CStrike s = matchwire::ReadStrikeRelay(Packet);
      // A strike that fails this check is dropped whole and never reaches the screen.
      if (!matchwire::IsFinite(s)) return;
      if (screens) screens->OnPush(s, Me != nullptr && s.ClientId == Me->ClientId);
      return;
    }
    case MT_BIA_PUSH_END:
      if (screens) screens->OnPushEnd(matchwire::ReadTableState(Packet));
      return;
    case MT_BIA_INIT_PLAYER_BALLS: {
      const matchwire::CPlayerBalls b = matchwire::ReadInitPlayerBalls(Packet);
      CGameClient* seat = GetGameClientById(b.ClientId);
      if (seat != nullptr && screens) screens->OnInitPlayerBalls(*seat, b.StartIndex, b.Balls);
      return;
    }
    case MT_BIA_REMOVE_PLAYER_BALLS: {
      const matchwire::CRemoveBalls r = matchwire::ReadRemovePlayerBalls(Packet);
      CGameClient* seat = GetGameClientById(r.ClientId);
      if (seat != nullptr && screens) screens->OnRemovePlayerBalls(*seat, r.Balls, r.AddBall8 == 1);
      return;
    }
    case MT_BIA_SHOOT_FOUL:
      if (screens) screens->OnShootFoul(matchwire::ReadShootFoul(Packet));
      return;
    case MT_BIA_SET_BALL_8:
      if (screens) screens->OnSetBall8();
      return;
    case MT_BIA_NO_RESPONSE: {
      const matchwire::CNoResponse n = matchwire::ReadNoResponse(Packet);
      if (screens) screens->OnNoResponse(n.Seconds);
      return;
    }
    case MT_BIA_GAME_RESULT: {
      const matchwire::CGameResult r = matchwire::ReadGameResult(Packet);
      bool isWin = false;
      // All seats are updated before OnGameResult runs, so the screen can read the new figures
      // from them. isWin stays false when no record belongs to Me, as for a watcher without a
      // seat.
      for (const matchwire::CResultRecord& rec : r.Players) {
        CGameClient* seat = GetGameClientById(rec.ClientId);
        if (seat == nullptr) continue;
        seat->Ranking = rec.Place;
        seat->Gold = rec.Gold;
        seat->GoldAdd = rec.GoldAdd;
        seat->Elo = rec.Elo;
        seat->EloAdd = rec.EloAdd;
        seat->Score = rec.Score;
        // StartGame reads this to choose who opens the next game.
        if (rec.Place == 1) LastWinner = seat;
        if (seat == Me) {
          // The lobby holds its own record of the player, separate from the seat, so gold and
          // rating have to be written to both.
          CLobby::Instance().Me.Gold = rec.Gold;
          CLobby::Instance().Me.Elo = rec.Elo;
          isWin = rec.Place == 1;
        }
      }
      if (screens) screens->OnGameResult(isWin, r.Exit == 1);
      // A result with Exit 1 is shown but not logged as a finished match.
      if (r.Exit != 1 && net::INetPlatform::Instance) net::INetPlatform::Instance->LogEvent("PoolMatchEnd", 1);
      return;
    }
    case CCommon::MT_GAME_DATA: {
      const matchwire::CGameData d = matchwire::ReadGameData(Packet);
      for (const matchwire::CGameDataPlayer& pl : d.Players)
        if (CGameClient* seat = GetGameClientById(pl.ClientId)) seat->GameTime = pl.GameTime;
      // The screen starts the game (which rebuilds the per-player state) before the groups apply.
      if (screens) screens->OnGameData(d);
      else PendingGameData = d;
      // Comes last because StartGame sets Turn to LastWinner or Me, which would overwrite the
      // server's mover. An unknown id leaves Turn as it is.
      if (CGameClient* mover = GetGameClientById(d.TurnClientId)) SetTurn(mover);
      return;
    }
    case MT_BIA_UPDATE_CUE:
    case MT_BIA_UPDATE_SPIN:
    case MT_BIA_UPDATE_FORCE:
    case MT_BIA_UPDATE_BALL0: {
      matchwire::CAim aim;
      // The four messages share one reader, so the packet id goes along to tell the screen which
      // of them arrived.
      if (matchwire::ReadAim(Packet, aim) && screens) screens->OnAim(Packet.Id, aim);
      return;
    }
    default:
      return;
  }
}

void CPoolGame::SetGameStage(int gameStage, int timeStage) {
  GameStage = gameStage;
  TimeStage = timeStage;
  CCommon::Log("Gamestage = " + std::to_string(gameStage));
  // In the waiting room a timeStage of 6 brings up the buttons, while 5 does not.
  if (gameStage == CCommon::GS_WAITING_ROOM && timeStage > 5 && online::IPoolGameScreens::Instance)
    online::IPoolGameScreens::Instance->ShowResultButtons();
}

// Matches the seat's address, not its id, so it needs a pointer into GameClientList; a copied seat
// gives -1.
int CPoolGame::GetPoolClient(const CGameClient* GameClient) const {
  if (GameClient == nullptr) return -1;
  for (std::size_t i = 0; i < PoolClientList.size(); ++i) {
    if (PoolClientList[i].GameClient == GameClient) return static_cast<int>(i);
  }
  return -1;
}

CPoolClient* CPoolGame::FindPoolClient(const CGameClient* GameClient) {
  int i = GetPoolClient(GameClient);
  // The pointer is good only until StartGame or Create clears PoolClientList, so look it up again
  // after either.
  return i < 0 ? nullptr : &PoolClientList[static_cast<std::size_t>(i)];
}

// Null both when there is no match and when the match is of another kind. The plain pointer does
// not keep the match alive.
CPoolGame* CPoolGame::Current() { return dynamic_cast<CPoolGame*>(CGlobal::GameLogic.get()); }

std::shared_ptr<CGameLogic> CPoolGame::CreateLogic(int AppId) {
  if (AppId == CCommon::APP_BIA) return std::make_shared<CPoolGame>();
  return nullptr;
}

// Leaves PoolClientList empty, so StartGame still has to run before FindPoolClient returns a
// player.
void CPoolGame::CreateSingleGame(bool Bot) {
  CGlobal::ClientStage = CCommon::CS_IN_GAME;
  std::shared_ptr<CGameLogic> logic = CreateLogic(CCommon::APP_BIA);
  // Drops this reference to the former match. It is destroyed here unless someone else still holds
  // it, as the net link does while a message is being handled.
  CGlobal::GameLogic = logic;
  logic->Create(CCommon::APP_BIA, 0, 0);
  logic->GameId = 0;
  logic->GameStage = CCommon::GS_PLAYING;

  for (int chair = 0; chair < 2; ++chair) {
    if (logic->AddGameClient(chair) < 0) continue;
    CGameClient& c = logic->GameClientList[static_cast<std::size_t>(chair)];
    c.AccountId = chair;
    c.Exp = 0;
    c.Gold = 0;
    c.GoldAdd = 0;
    c.UserName = "Player" + std::to_string(chair + 1);
    c.IsChickenBet = false;
    c.Level = 1;
    c.Elo = 0;
    c.Avatar.clear();
    c.CountryCode.clear();
    c.Title.clear();
    c.Sex = 1;
    c.TitleId = 0;
    c.ExpNext = 0;
    c.ExpPrev = 0;
    c.Chair = chair;
    c.IsWantBanker = false;
  }

  const CLobbyClient& me = CLobby::Instance().Me;
  // Create made two chairs, so indexes 0 and 1 exist, and these references stay valid because the
  // list is not resized afterwards.
  CGameClient& own = logic->GameClientList[0];
  own.ClientId = me.ClientId;
  own.AvatarId = me.AvatarId;
  own.RealName = me.RealName;
  own.FbAccount = me.FbAccount;
  own.FbId = me.FbId;
  logic->Owner = &own;
  logic->Me = &own;
  // StartGame arrives at the same mover, since LastWinner is still null after Create and it falls
  // back to Me.
  logic->Turn = &own;

  CGameClient& other = logic->GameClientList[1];
  other.RealName = "Player Two";
  // Both variants share the setup above; only this flag and the shown name tell a computer
  // opponent from a second person.
  other.IsBot = Bot;
  if (Bot) other.RealName = "Bot";
}
