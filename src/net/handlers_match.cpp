// Table-seat family: join result, players joining and leaving, stage, in-match chat and emotes, the
// ready handshake, a player's cue in the match. Handlers that store into the match logic are filled
// in with it.
#include "net/packet_handler.h"

using namespace CCommon;

void CPacketHandler::ProcessGameChat(CPacket& /*Packet*/) {}

void CPacketHandler::ProcessReady(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadInt();
}

void CPacketHandler::ProcessJoinGameResult(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessGameClientJoin(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessGameClientLeft(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessSetGameStage(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessGameEmotion(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessCueInfo(CPacket& /*Packet*/) {}
