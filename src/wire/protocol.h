// Protocol constants shared by the client and the game server: port, frame size, field widths and message ids.
// Everything here is fixed by the wire format, so it is compile-time data. The 8-ball match ids live in
// rackmoor::wire::pool.
#pragma once
#include <cstdint>
#include <string>


namespace rackmoor::wire {

// Game kind of pool in every request that carries one (the client calls it APP_BIA).
inline constexpr int POOL_GAME_KIND = 9;

inline constexpr int SERVER_PORT = 2025;
// Largest frame, header included; also the size of a packet's payload buffer and of the receive buffer.
inline constexpr int MAX_BUFFER_LENGTH = 8192;
// Frame header: int32 length (whole frame) and int32 message id.
inline constexpr int PACKET_HEADER_LENGTH = 8;
// Largest payload that still fits in one frame.
inline constexpr int MAX_PAYLOAD_LENGTH = MAX_BUFFER_LENGTH - PACKET_HEADER_LENGTH;

// Field widths of fixed-width strings.
inline constexpr int MAX_VERSION_LENGTH = 10;
inline constexpr int MAX_MOBILE_NUMBER_LENGTH = 20;
inline constexpr int MAX_USERNAME_LENGTH = 30;
inline constexpr int MAX_SERVERNAME_LENGTH = 30;
inline constexpr int MAX_PASSWORD_LENGTH = 50;
inline constexpr int MAX_SESSION_LENGTH = 50;
inline constexpr int MAX_ADDRESS_LENGTH = 50;
inline constexpr int MAX_STATUS_LENGTH = 50;
inline constexpr int MAX_CHAT_MESSAGE_LENGTH = 100;
inline constexpr int MAX_MESSAGE_ERROR_LENGTH = 100;
inline constexpr int MAX_REASON_LENGTH = 100;
inline constexpr int MAX_GAMENAME_LENGTH = 100;
inline constexpr int MAX_MAIL_LENGTH = 200;
inline constexpr int MAX_URL_LENGTH = 256;
inline constexpr int MAX_MESSAGE_LENGTH = 500;
// Widths without a named constant on the server side.
inline constexpr int MAX_TOKEN_LENGTH = 512;           // social-network access token at social sign-in
inline constexpr int MAX_HISTORY_DETAIL_LENGTH = 4000;  // match-history detail text

// Client identification sent with every sign-in.
inline constexpr const char* PLATFORM = "iOS";
inline constexpr int CPID = 1;
inline constexpr const char* VERSION = "1.0";

// Message ids (both directions share one id space).
inline constexpr int MT_LOBBY_CHAT = 1;
inline constexpr int MT_GAME_CHAT = 2;
inline constexpr int MT_UPDATE_CHANNEL_INFO = 7;
inline constexpr int MT_PRIVATE_CHAT = 9;
inline constexpr int MT_LOBBY_INFO = 10;
inline constexpr int MT_ADD_FRIEND = 11;
inline constexpr int MT_ACCEPT_FRIEND = 12;
inline constexpr int MT_FRIEND_LIST = 13;
inline constexpr int MT_CHAMPION_LIST = 15;
inline constexpr int MT_BUY = 18;
inline constexpr int MT_EXCHANGE = 21;
inline constexpr int MT_REMOVE_FRIEND = 22;
inline constexpr int MT_DEVICE_INFO = 29;
inline constexpr int MT_CHARGING_INFO = 30;
inline constexpr int MT_TOP_USERS = 31;
inline constexpr int MT_UPDATE_GOLD = 32;
inline constexpr int MT_LOGIN_RESULT2 = 33;
inline constexpr int MT_GAME_DATA = 34;
inline constexpr int MT_LOGIN_FB2 = 35;
inline constexpr int MT_RENAME_INFO = 36;
inline constexpr int MT_CHANGE_PASSWORD = 37;
inline constexpr int MT_AUTO_REGISTER = 38;
inline constexpr int MT_READY = 39;
inline constexpr int MT_GAME_ORDER = 40;
inline constexpr int MT_EVENT_LIST = 41;
inline constexpr int MT_EVENT_CONTENT = 42;
inline constexpr int MT_CONFIG_INFO = 43;
inline constexpr int MT_GAME_HISTORY_LIST = 44;
inline constexpr int MT_GAME_HISTORY_DETAIL = 45;
inline constexpr int MT_RECENT_GAMES = 47;
inline constexpr int MT_FIND_USERS = 48;
inline constexpr int MT_UPDATE_USER_QUEST = 49;
inline constexpr int MT_LOGIN_RESULT = 50;
inline constexpr int MT_CREATE_GAME_RESULT = 55;
inline constexpr int MT_JOIN_GAME_RESULT = 56;
inline constexpr int MT_GAME_CLIENT_JOIN = 57;
inline constexpr int MT_GAME_CLIENT_LEFT = 58;
inline constexpr int MT_USER_QUEST_INFO = 59;
inline constexpr int MT_LINK_TO_FB = 60;
inline constexpr int MT_INVITE = 61;
inline constexpr int MT_SUB_CHANNEL_INFO = 62;
inline constexpr int MT_HOT_GAME = 63;
inline constexpr int MT_SET_HOST = 64;
inline constexpr int MT_SET_GAME_STAGE = 65;
inline constexpr int MT_USER_DETAIL_INFO = 77;
inline constexpr int MT_CONTINUE_GAME = 79;
inline constexpr int MT_CANCEL_PLAY = 80;
inline constexpr int MT_OPPONENT_INFO = 81;
inline constexpr int MT_QUEST_LIST = 82;
inline constexpr int MT_LOGIN = 100;
inline constexpr int MT_QUIT_GAME = 103;
inline constexpr int MT_JOIN_GAME = 104;
inline constexpr int MT_KICK = 105;
inline constexpr int MT_REPLACE_AVATAR = 111;
inline constexpr int MT_USER_LIST = 119;
inline constexpr int MT_REQUEST_REGISTER = 150;
inline constexpr int MT_UPDATE_USER_BASIC_INFO = 154;
inline constexpr int MT_DO_QUEST = 159;
inline constexpr int MT_INVITE2 = 161;
inline constexpr int MT_LOCK_TABLE = 162;
inline constexpr int MT_BROADCAST = 230;
inline constexpr int MT_NOTIFY_ERROR = 240;
inline constexpr int MT_REQUEST_AUTO_JOIN_GAME = 241;
inline constexpr int MT_USER_INFO = 245;
inline constexpr int MT_UPDATE_MONEY = 248;
inline constexpr int MT_RE_EMAIL = 250;
inline constexpr int MT_RE_PHONE = 251;
inline constexpr int MT_ARCHIEMENT_INFO = 252;
inline constexpr int MT_RE_SEX = 253;
inline constexpr int MT_RE_BIRTHDAY = 254;
inline constexpr int MT_NOTIFY_QUEST = 255;
inline constexpr int MT_CLAIM_QUEST = 256;
inline constexpr int MT_BIA_TABLES = 257;
inline constexpr int MT_BIA_BUY_TABLE = 258;
inline constexpr int MT_BIA_SELECT_TABLE = 259;
inline constexpr int MT_LOBBY_INFO_PROFILE = 280;
inline constexpr int MT_CARD_CHARGING = 281;
inline constexpr int MT_NOTIFY_CHARGING = 282;
inline constexpr int MT_FREE_XU = 283;
inline constexpr int MT_USER_LOBBY = 285;
inline constexpr int MT_NOTIFY_ERROR2 = 286;
inline constexpr int MT_RENAME = 287;
inline constexpr int MT_MESSAGE = 289;
inline constexpr int MT_NOTIFY_MESSAGE = 290;
inline constexpr int MT_GET_MESSAGE = 292;
inline constexpr int MT_PLAYING_QUIT = 295;
inline constexpr int MT_CHECK_NAME = 296;
inline constexpr int MT_SEND_XU = 297;
inline constexpr int MT_USER_BUY_LOG = 299;
inline constexpr int MT_ALL_USER_BUY_LOG = 300;
inline constexpr int MT_NEW_USER_BUY_LOG = 301;
inline constexpr int MT_BIA_SHOP = 302;
inline constexpr int MT_BIA_BUY_CUE = 303;
inline constexpr int MT_BIA_SELECT_CUE = 304;
inline constexpr int MT_GAME_EMOTION = 305;
inline constexpr int MT_GET_FRIENDS_BY_FB_ID = 306;
inline constexpr int MT_BIA_CUE_INFO = 307;
inline constexpr int MT_JOIN_GAME2 = 1040;
// This client's own request, outside the catalogue's ids: the store's signed receipt for a gold
// pack, sent before the pack's MT_UPDATE_GOLD claim (the server credits a pack only against a
// receipt it has verified). Request: string receipt (MAX_RECEIPT_LENGTH). No answer of its own: the
// claim's MT_UPDATE_GOLD answer says what was credited (0 and the current gold when nothing was).
inline constexpr int MT_STORE_RECEIPT = 5001;
inline constexpr int MAX_RECEIPT_LENGTH = 400;

// Lobby error codes of MT_NOTIFY_ERROR.
inline constexpr int ERROR_NOT_ENOUGH_BET_MONEY = 3;
inline constexpr int ERROR_TABLE_NOT_FOUND = 5;

// Name of a message id for the log: a few ids have names, every other id is its decimal number.
std::string GetPacketName(int Id);

}  // namespace rackmoor::wire

// Message ids of the 8-ball match exchange.
namespace rackmoor::wire::pool {

inline constexpr int MT_BIA_SET_TURN = 700;
inline constexpr int MT_BIA_GAME_START = 701;
inline constexpr int MT_BIA_PUSH = 702;
inline constexpr int MT_BIA_PUSH_END = 703;
inline constexpr int MT_BIA_INIT_BALLS = 704;
inline constexpr int MT_BIA_PUSH_RESULT = 705;
inline constexpr int MT_BIA_SET_BALL_0 = 706;
inline constexpr int MT_BIA_GAME_RESULT = 707;
inline constexpr int MT_BIA_ERROR_SYNC = 711;
inline constexpr int MT_BIA_UPDATE_CUE = 712;
inline constexpr int MT_BIA_UPDATE_SPIN = 713;
inline constexpr int MT_BIA_UPDATE_FORCE = 714;
inline constexpr int MT_BIA_UPDATE_BALL0 = 715;
inline constexpr int MT_BIA_INIT_PLAYER_BALLS = 716;
inline constexpr int MT_BIA_REMOVE_PLAYER_BALLS = 717;
inline constexpr int MT_BIA_SHOOT_FOUL = 718;
inline constexpr int MT_BIA_SET_BALL_8 = 719;
inline constexpr int MT_BIA_NO_RESPONSE = 720;

inline constexpr int BIA_TURN_TIME = 30;

}  // namespace rackmoor::wire::pool
