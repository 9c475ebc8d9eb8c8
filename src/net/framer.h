// The client's name for the shared framer (wire/); each connection owns one.
#pragma once
#include "net/packet.h"
#include "wire/framer.h"

using CPacketFramer = rackmoor::wire::CPacketFramer;
