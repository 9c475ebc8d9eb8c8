// Table-seat family: join result, players joining and leaving, stage, in-match chat and emotes, the
// ready handshake, a player's cue in the match. The match logic lives above net and is reached
// through net::IMatchLink; without a match logic, seat messages (stale ones after leaving) change nothing.
#include <string>

#include "host/log.h"
#include "host/settings.h"
#include "model/app_links.h"
#include "model/global.h"
#include "net/cue_record.h"
#include "net/net_links.h"
#include "net/packet_handler.h"

using namespace CCommon;

namespace {

inline constexpr const char* KEY_IS_SHOW_RATING = "IsShowRating";

std::optional<int> SeatPosition(int ClientId) {
  if (!net::IMatchLink::Instance) return std::nullopt;
  return net::IMatchLink::Instance->SeatPosition(ClientId);
}

void LoadScene(const char* Name) {
  if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadScene(Name);
}

}  // namespace

// Sender, then the chat text filling the rest of the payload.
void CPacketHandler::ProcessGameChat(CPacket& Packet) {
  Packet.Pos = 0;
  const int clientId = Packet.ReadInt();
  const std::string text = Packet.ReadStringVariable();
  const std::optional<int> position = SeatPosition(clientId);
  if (!position) return;  // not seated: ignored
  if (net::IPlayerPanels::Instance) net::IPlayerPanels::Instance->ShowChat(*position, text);
  if (net::IPopupResult::Instance) net::IPopupResult::Instance->ShowChat(*position, text);
}

void CPacketHandler::ProcessReady(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadInt();
}

// The answer to a join: a new match logic, then the "Game" scene with the matchmaking overlay.
void CPacketHandler::ProcessJoinGameResult(CPacket& Packet) {
  Packet.Pos = 0;
  net::CJoinGameInfo info;
  info.AppId = Packet.ReadInt();
  Packet.ReadInt();
  info.TableId = Packet.ReadInt();
  info.GameMode = Packet.ReadInt();
  info.GameStage = Packet.ReadInt();
  info.GoldBet = Packet.ReadDouble();
  const int timeMatching = Packet.ReadInt();

  CGlobal::PoolMode = EPoolMode::Online;
  CGlobal::ClientStage = CS_IN_GAME;
  CGlobal::TimeMatching = timeMatching;
  const bool started = net::IMatchLink::Instance && net::IMatchLink::Instance->StartMatch(info);
  if (!started) {
    CGlobal::GameLogic.reset();  // a kind without a match logic: no match, no scene
    return;
  }
  LoadScene("Game");
}

void CPacketHandler::ProcessGameClientJoin(CPacket& Packet) {
  Packet.Pos = 0;
  net::CSeatJoinInfo s;
  s.ClientId = Packet.ReadInt();
  s.AccountId = Packet.ReadInt();
  s.Chair = Packet.ReadInt();
  s.Owner = Packet.ReadInt();
  s.Viewer = Packet.ReadInt();
  s.Banker = Packet.ReadInt();
  s.Exp = Packet.ReadInt();
  s.Gold = Packet.ReadDouble();
  s.UserName = Packet.ReadString(MAX_USERNAME_LENGTH);
  s.AvatarId = Packet.ReadInt();
  s.RealName = Packet.ReadString(MAX_USERNAME_LENGTH);
  s.Avatar = Packet.ReadString(MAX_URL_LENGTH);
  s.Sex = Packet.ReadInt();
  s.Level = Packet.ReadInt();
  s.TitleId = Packet.ReadInt();
  s.ExpNext = Packet.ReadInt();
  s.ExpPrev = Packet.ReadInt();
  s.CountryCode = Packet.ReadString(MAX_VERSION_LENGTH);
  s.FbAccount = Packet.ReadInt();
  s.Title = Packet.ReadString(MAX_USERNAME_LENGTH);
  s.Elo = Packet.ReadInt();
  Packet.ReadInt();
  s.FbId = Packet.ReadString(MAX_USERNAME_LENGTH);
  if (net::IMatchLink::Instance) net::IMatchLink::Instance->SeatJoin(s);
}

void CPacketHandler::ProcessGameClientLeft(CPacket& Packet) {
  Packet.Pos = 0;
  const int clientId = Packet.ReadInt();
  if (!net::IMatchLink::Instance) return;
  const net::IMatchLink::ELeft left = net::IMatchLink::Instance->SeatLeft(clientId);
  if (left != net::IMatchLink::ELeft::Own && left != net::IMatchLink::ELeft::OwnViewer) return;
  CGlobal::ClientStage = CS_LOBBY;
  CGlobal::GameLogic.reset();
  if (left == net::IMatchLink::ELeft::OwnViewer) return;
  LoadScene("Home");
  // Once per installation the player is asked for a store rating; afterwards an interstitial.
  host::SettingsStore& settings = host::Settings();
  if (settings.GetInt(KEY_IS_SHOW_RATING, 0) == 0) {
    settings.SetInt(KEY_IS_SHOW_RATING, 1);
    if (net::INetPlatform::Instance) net::INetPlatform::Instance->ShowRate();
  } else if (net::INetPlatform::Instance) {
    net::INetPlatform::Instance->ShowInterAds(false);
  }
}

void CPacketHandler::ProcessSetGameStage(CPacket& Packet) {
  Packet.Pos = 0;
  const int stage = Packet.ReadInt();
  const int time = Packet.ReadInt();
  if (net::IMatchLink::Instance) net::IMatchLink::Instance->SetGameStage(stage, time);
  NetLinks::HideAllPopups();
}

void CPacketHandler::ProcessGameEmotion(CPacket& Packet) {
  Packet.Pos = 0;
  const int clientId = Packet.ReadInt();
  const int emoId = Packet.ReadInt();
  const std::optional<int> position = SeatPosition(clientId);
  if (position && net::IPlayerPanels::Instance) net::IPlayerPanels::Instance->ShowEmo(*position, emoId);
}

// A player's cue in the match; ignored outside a match.
void CPacketHandler::ProcessCueInfo(CPacket& Packet) {
  Packet.Pos = 0;
  const int clientId = Packet.ReadInt();
  const CCueInfo cue = NetRecords::ReadCue(Packet, MAX_PASSWORD_LENGTH);
  if (!net::IMatchLink::Instance || !net::IMatchLink::Instance->SetPlayerCue(clientId, cue)) return;
  host::LogDebug("select cue");
  if (net::ICueControl::Instance) net::ICueControl::Instance->UpdateCue(clientId, cue);
}
