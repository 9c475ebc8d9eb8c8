// Reading requests as outside input and writing the records several answers share.
#pragma once
#include <string>
#include <string_view>

#include "server/config.h"
#include "server/store.h"
#include "wire/packet.h"
#include "wire/protocol.h"

namespace rackmoor::server {

using wire::CPacket;

// The raw bytes of a fixed-width text field at the read cursor, up to the first zero (the cursor
// moves by Width). No decoding: callers that need valid UTF-8 check it with IsValidUtf8.
std::string ReadRawText(CPacket& Packet, int Width);
bool IsValidUtf8(std::string_view Text);
// A display name a player may choose: valid UTF-8, 1..30 bytes, no control characters, not only
// spaces.
bool IsAcceptableName(std::string_view Name);

// MT_LOGIN_RESULT with its whole record (accepted), or the refusal with Result and an empty record.
CPacket LoginResult(const AccountRecord& A, const GameConfig& Config, int ClientId, int UsersOnline);
CPacket LoginRefused(int Result);

// MT_NOTIFY_MESSAGE / MT_NOTIFY_QUEST badges.
CPacket CountMessage(int Id, int Count);

}  // namespace rackmoor::server
