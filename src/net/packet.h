// The client's names for the shared packet codec (wire/): CPacket is the one message type of both
// the client and the game server.
#pragma once
#include "net/protocol.h"
#include "wire/packet.h"

using CPacket = rackmoor::wire::CPacket;
