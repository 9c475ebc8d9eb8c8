#include "online/pool_game.h"

#include <string>

#include "model/common.h"
#include "model/global.h"
#include "model/lobby.h"

void CPoolGame::Create(int appId, int gameMode, double goldBet) {
  PoolClientList.clear();
  ActionList.clear();
  CGameLogic::Create(appId, gameMode, goldBet);
}

void CPoolGame::StartGame() {
  PoolClientList.clear();
  std::size_t chairs = GameClientList.size();
  if (MaxClient >= 0 && static_cast<std::size_t>(MaxClient) < chairs)
    chairs = static_cast<std::size_t>(MaxClient);
  for (std::size_t chair = 0; chair < chairs; ++chair) {
    CPoolClient pc;
    pc.GameClient = &GameClientList[chair];
    pc.ResetData();
    PoolClientList.push_back(std::move(pc));
  }
  ActionList.clear();
  Turn = LastWinner != nullptr ? LastWinner : Me;
}

void CPoolGame::OnReceive(CPacket& /*Packet*/) {}

void CPoolGame::SetGameStage(int gameStage, int timeStage) {
  GameStage = gameStage;
  TimeStage = timeStage;
  CCommon::Log("Gamestage = " + std::to_string(gameStage));
  if (gameStage == CCommon::GS_WAITING_ROOM && timeStage > 5 && Screens != nullptr)
    Screens->ShowResultButtons();
}

int CPoolGame::GetPoolClient(const CGameClient* GameClient) const {
  if (GameClient == nullptr) return -1;
  for (std::size_t i = 0; i < PoolClientList.size(); ++i) {
    if (PoolClientList[i].GameClient == GameClient) return static_cast<int>(i);
  }
  return -1;
}

CPoolClient* CPoolGame::FindPoolClient(const CGameClient* GameClient) {
  int i = GetPoolClient(GameClient);
  return i < 0 ? nullptr : &PoolClientList[static_cast<std::size_t>(i)];
}

CPoolGame* CPoolGame::Current() { return dynamic_cast<CPoolGame*>(CGlobal::GameLogic.get()); }

std::shared_ptr<CGameLogic> CPoolGame::CreateLogic(int AppId) {
  if (AppId == CCommon::APP_BIA) return std::make_shared<CPoolGame>();
  return nullptr;
}

void CPoolGame::CreateSingleGame(bool Bot) {
  CGlobal::ClientStage = CCommon::CS_IN_GAME;
  std::shared_ptr<CGameLogic> logic = CreateLogic(CCommon::APP_BIA);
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
  CGameClient& own = logic->GameClientList[0];
  own.ClientId = me.ClientId;
  own.AvatarId = me.AvatarId;
  own.RealName = me.RealName;
  own.FbAccount = me.FbAccount;
  own.FbId = me.FbId;
  logic->Owner = &own;
  logic->Me = &own;
  logic->Turn = &own;

  CGameClient& other = logic->GameClientList[1];
  other.RealName = "Player Two";
  other.IsBot = Bot;
  if (Bot) other.RealName = "Bot";
}
