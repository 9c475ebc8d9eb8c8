// Economy family: cue and table shop, gold updates, free gold, quests, mail. Handlers that store into
// the lobby model are filled in with it.
#include "net/packet_handler.h"

using namespace CCommon;

void CPacketHandler::ProcessUpdateGold(CPacket& /*Packet*/) {}

void CPacketHandler::ProcessUpdateUserQuest(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadInt();
  Packet.ReadInt();
}

void CPacketHandler::ProcessUserQuestInfo(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadInt();
  Packet.ReadInt();
}

void CPacketHandler::ProcessQuestList(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessNotifyQuest(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessClaimQuest(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessBiaTables(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessBiaBuyTable(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessBiaSelectTable(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessNotifyCharging(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessFreeXu(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessMessage(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessNotifyMessage(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessGetMessage(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessBiaShop(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessBiaBuyCue(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessBiaSelectCue(CPacket& /*Packet*/) {}
