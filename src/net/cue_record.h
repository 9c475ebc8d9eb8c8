// The cue record shared by the shop list, the profiles and a player's cue in a match: id, name,
// then the four ratings. Only the name's width differs between the messages.
#pragma once

#include "model/shop_items.h"
#include "net/packet.h"

namespace NetRecords {

inline CCueInfo ReadCue(CPacket& Packet, int NameWidth) {
  CCueInfo c;
  c.Id = Packet.ReadInt();
  c.Name = Packet.ReadString(NameWidth);
  c.LevelForce = Packet.ReadInt();
  c.LevelAim = Packet.ReadInt();
  c.LevelSpin = Packet.ReadInt();
  c.LevelTime = Packet.ReadInt();
  return c;
}

}  // namespace NetRecords
