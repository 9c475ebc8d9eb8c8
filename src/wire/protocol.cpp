/*
 * A stateless switch gives eleven ids the spelling of their constants, so an id added to the
 * header keeps logging as a number until it gets a case here.
 */
#include "wire/protocol.h"

namespace rackmoor::wire {

std::string GetPacketName(int Id) {
  switch (Id) {
    case MT_LOBBY_INFO: return "MT_LOBBY_INFO";
    case MT_LOGIN_RESULT: return "MT_LOGIN_RESULT";
    case MT_JOIN_GAME_RESULT: return "MT_JOIN_GAME_RESULT";
    case MT_GAME_CLIENT_JOIN: return "MT_GAME_CLIENT_JOIN";
    case MT_USER_QUEST_INFO: return "MT_USER_QUEST_INFO";
    case MT_SUB_CHANNEL_INFO: return "MT_SUB_CHANNEL_INFO";
    case MT_HOT_GAME: return "MT_HOT_GAME";
    case MT_SET_GAME_STAGE: return "MT_SET_GAME_STAGE";
    case MT_USER_DETAIL_INFO: return "MT_USER_DETAIL_INFO";
    case MT_QUEST_LIST: return "MT_QUEST_LIST";
    case MT_NOTIFY_MESSAGE: return "MT_NOTIFY_MESSAGE";
    // MT_LOGIN has no case, for example, and comes out as "100".
    default: return std::to_string(Id);
  }
}

}  // namespace rackmoor::wire
