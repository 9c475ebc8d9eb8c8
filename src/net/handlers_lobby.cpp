// Lobby family: channels, table lists, featured tables, invitations, lobby errors, lobby chat,
// matchmaking cancel, opponent info. A lobby error never closes the connection.
#include <string>

#include "host/log.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/net_links.h"
#include "net/packet_handler.h"

using namespace CCommon;

namespace {

// The table lists of MT_LOBBY_INFO and MT_HOT_GAME share the table record but order two fields of
// the player record differently.
enum class EPlayerLayout { Lobby, HotGame };

constexpr int kTableHeaderBytes = 4 + 1 + 1 + 1 + 4;

// Replaces CLobby.LobbyGameList with the n tables that follow. The player count is a byte (at most
// 255 records, each read bounded by the buffer), so the player loop needs no further bound.
void ReadTableList(CPacket& p, int n, EPlayerLayout layout) {
  CLobby& lobby = CLobby::Instance();
  lobby.ClearGameList();
  const int tables = p.ClampCount(n, kTableHeaderBytes);
  for (int t = 0; t < tables; ++t) {
    CLobbyGame game;
    game.TableId = p.ReadInt();
    game.GameMode = p.ReadByte();
    game.CountClient = p.ReadByte();
    game.CountViewer = p.ReadByte();
    game.GoldBet = p.ReadInt();
    for (int i = 0; i < game.CountClient; ++i) {
      CLobbyClient c;
      c.AccountId = p.ReadInt();
      c.ClientId = p.ReadInt();
      c.RealName = p.ReadString(MAX_USERNAME_LENGTH);
      c.AvatarId = p.ReadInt();
      if (layout == EPlayerLayout::Lobby) {
        c.FbAccount = p.ReadInt();
        c.FbId = p.ReadString(MAX_USERNAME_LENGTH);
        c.Elo = p.ReadInt();
      } else {
        c.Elo = p.ReadInt();
        c.FbAccount = p.ReadInt();
        c.FbId = p.ReadString(MAX_USERNAME_LENGTH);
      }
      c.CountryCode = p.ReadString(MAX_VERSION_LENGTH);
      game.ClientList.push_back(std::move(c));
    }
    lobby.AddLobbyGame(game);
  }
}

}  // namespace

// Sender id, sender name, then the text filling the rest of the payload; nothing is shown.
void CPacketHandler::ProcessMessageChat(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadStringVariable();
}

// The open tables of a channel: the home screen opens its table list.
void CPacketHandler::ProcessLobbyInfo(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadInt();
  const int n = Packet.ReadInt();
  host::LogDebug("Count = " + std::to_string(n));
  ReadTableList(Packet, n, EPlayerLayout::Lobby);
  NetLinks::HideAllPopups();
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupMatch();
}

// The channels (bet rooms); the client asks for the first channel's tables at once.
void CPacketHandler::ProcessChannelInfo(CPacket& Packet) {
  Packet.Pos = 0;
  const int appId = Packet.ReadInt();
  const int n = Packet.ReadInt();
  constexpr int kRecord = 4 + 4 + 4 + 8 + 8 + 8 + 4 + MAX_USERNAME_LENGTH;
  // A negative or zero count keeps the previous list and asks for nothing.
  const int count = Packet.ClampCount(n, kRecord);
  host::LogDebug("count = " + std::to_string(n));
  if (count <= 0) return;
  CLobby& lobby = CLobby::Instance();
  lobby.ClearChannelList();
  for (int i = 0; i < count; ++i) {
    CChannel c;
    c.Id = Packet.ReadInt();
    c.Type = Packet.ReadInt();
    c.ClientCount = Packet.ReadInt();
    c.MinGoldBet = Packet.ReadDouble();
    c.MaxGoldBet = Packet.ReadDouble();
    c.MinToPlay = Packet.ReadDouble();
    c.LevelUnlock = Packet.ReadInt();
    c.Name = Packet.ReadString(MAX_USERNAME_LENGTH);
    c.Index = i;
    c.IsTitle = false;
    lobby.AddChannel(c);
  }
  const int firstId = lobby.ChannelList.front().Id;
  host::LogDebug("countid = " + std::to_string(firstId));
  RequestLobbyInfo(firstId, appId);
}

// The featured tables shown on the home screen.
void CPacketHandler::ProcessHotGame(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  const int n = Packet.ReadInt();
  ReadTableList(Packet, n, EPlayerLayout::HotGame);
  NetLinks::HideAllPopups();
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->UpdateHotGame();
}

void CPacketHandler::ProcessCancelPlay(CPacket& /*Packet*/) { CGlobal::ClientStage = CS_LOBBY; }

// Only the avatar id is used, for the log.
void CPacketHandler::ProcessOpponentInfo(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadInt();
  Packet.ReadInt();
  Packet.ReadDouble();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  const int avatarId = Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadString(MAX_URL_LENGTH);
  for (int i = 0; i < 5; ++i) Packet.ReadInt();
  Packet.ReadString(MAX_VERSION_LENGTH);
  Packet.ReadString(MAX_USERNAME_LENGTH);
  host::LogDebug("ava bot id = " + std::to_string(avatarId));
}

// An invitation to a table; during a match (no home screen) it is dropped.
void CPacketHandler::ProcessInvite2(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  const int tableId = Packet.ReadInt();
  Packet.ReadDouble();
  const int accountId = Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  const std::string realName = Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadString(MAX_URL_LENGTH);
  Packet.ReadInt();
  Packet.ReadDouble();
  Packet.ReadInt();
  Packet.ReadInt();
  const std::string countryCode = Packet.ReadString(MAX_VERSION_LENGTH);
  const int fbAccount = Packet.ReadInt();
  const std::string fbId = Packet.ReadString(MAX_PASSWORD_LENGTH);
  if (net::IHomeScreen::Instance)
    net::IHomeScreen::Instance->ShowPopupInvitation(accountId, realName, tableId, countryCode, fbAccount, fbId);
}

void CPacketHandler::ProcessNotifyError(CPacket& Packet) {
  Packet.Pos = 0;
  const int code = Packet.ReadInt();
  host::LogDebug("Error = " + std::to_string(code));
  if (code == ERROR_NOT_ENOUGH_BET_MONEY) {
    Packet.ReadDouble();
    NetLinks::ShowPopupOk("Not enough chips to keep playing", "Gold");
  } else if (code == ERROR_TABLE_NOT_FOUND) {
    if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupGoldOut();
  }
}

void CPacketHandler::ProcessNotifyError2(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_MAIL_LENGTH);
}
