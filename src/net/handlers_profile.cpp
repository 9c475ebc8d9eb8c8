// Profile family: own and other users' profiles, friends, user search, rankings, match history,
// rename, avatar, lobby profile. Handlers that store into the lobby model are filled in with it.
#include <string>

#include "host/log.h"
#include "net/packet_handler.h"

using namespace CCommon;

void CPacketHandler::ProcessAddFriend(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadString(MAX_URL_LENGTH);
  Packet.ReadInt();
}

void CPacketHandler::ProcessAcceptFriend(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
}

void CPacketHandler::ProcessFriendList(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessTopUsers(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessGameHistory(CPacket& /*Packet*/) {}

void CPacketHandler::ProcessHistoryDetail(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_USERNAME_LENGTH);
  const std::string detail = Packet.ReadString(MAX_HISTORY_DETAIL_LENGTH);
  host::Log("history = " + detail);
}

// Only the count is used; the rows are read and dropped.
void CPacketHandler::ProcessRecentGames(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  if (n == 0) return;
  host::Log("Numgame = " + std::to_string(n));
  constexpr int kRecord = MAX_MOBILE_NUMBER_LENGTH + 4 + 4 + MAX_USERNAME_LENGTH + 8;
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    Packet.ReadString(MAX_MOBILE_NUMBER_LENGTH);
    Packet.ReadInt();
    Packet.ReadInt();
    Packet.ReadString(MAX_USERNAME_LENGTH);
    Packet.ReadDouble();
  }
}

void CPacketHandler::ProcessFindUser(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessUserDetailInfo(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessReplaceAvatar(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessUserInfo(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessLobbyInfoProfile(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessRename(CPacket& /*Packet*/) {}
