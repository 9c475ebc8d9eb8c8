// Sign-in family: automatic registration, login result, social-account link.
// These store into the account model and the settings store; they are filled in with the model.
#include "net/packet_handler.h"

void CPacketHandler::ProcessAutoRegister(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessLoginResult(CPacket& /*Packet*/) {}
void CPacketHandler::ProcessUpdateFacebook(CPacket& /*Packet*/) {}
