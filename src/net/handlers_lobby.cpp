// Lobby family: channels, table lists, featured tables, invitations, lobby errors, lobby chat,
// matchmaking cancel, opponent info. Handlers that store into the lobby model are filled in with it.
#include <string>

#include "host/log.h"
#include "net/packet_handler.h"

using namespace CCommon;

// Sender id, sender name, then the text filling the rest of the payload; nothing is shown.
void CPacketHandler::ProcessMessageChat(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadStringVariable();
}

void CPacketHandler::ProcessLobbyInfo(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessChannelInfo(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessHotGame(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessCancelPlay(CPacket& /*Packet*/) {}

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
  host::Log("ava bot id = " + std::to_string(avatarId));
}

void CPacketHandler::ProcessInvite2(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessNotifyError(CPacket& /*Packet*/) {}

void CPacketHandler::ProcessNotifyError2(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_MAIL_LENGTH);
}
