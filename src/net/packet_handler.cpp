/*
 * Routes each received message by its id. OnReceive logs the message and passes it to Dispatch,
 * which tries the handler table, then the ignore list, then the current match logic, and otherwise
 * drops the packet. The handler table is a plain array that is turned into a hash map on the first
 * lookup. Standard exceptions from a handler or from the match logic are logged and stopped here,
 * so they do not reach the code that delivers packets.
 */
#include "net/packet_handler.h"

#include <algorithm>
#include <array>
#include <exception>
#include <unordered_map>

#include "host/log.h"
#include "net/net_links.h"

using namespace CCommon;

namespace {

// Pairs a message id with the member function that processes it; Dispatch calls that function on
// its own instance.
struct HandlerEntry {
  int Id;
  CPacketHandler::Handler Fn;
};

// The size must follow the number of rows. Too many rows do not compile, but too few would leave
// trailing entries with id 0 and a null handler, which KnownIds would then list.
const std::array<HandlerEntry, 50> kHandlers = {{
    {MT_LOBBY_CHAT, &CPacketHandler::ProcessMessageChat},
    {MT_GAME_CHAT, &CPacketHandler::ProcessGameChat},
    {MT_LOBBY_INFO, &CPacketHandler::ProcessLobbyInfo},
    {MT_ADD_FRIEND, &CPacketHandler::ProcessAddFriend},
    {MT_ACCEPT_FRIEND, &CPacketHandler::ProcessAcceptFriend},
    {MT_FRIEND_LIST, &CPacketHandler::ProcessFriendList},
    {MT_TOP_USERS, &CPacketHandler::ProcessTopUsers},
    {MT_UPDATE_GOLD, &CPacketHandler::ProcessUpdateGold},
    {MT_AUTO_REGISTER, &CPacketHandler::ProcessAutoRegister},
    {MT_READY, &CPacketHandler::ProcessReady},
    {MT_GAME_HISTORY_LIST, &CPacketHandler::ProcessGameHistory},
    {MT_GAME_HISTORY_DETAIL, &CPacketHandler::ProcessHistoryDetail},
    {MT_RECENT_GAMES, &CPacketHandler::ProcessRecentGames},
    {MT_FIND_USERS, &CPacketHandler::ProcessFindUser},
    {MT_UPDATE_USER_QUEST, &CPacketHandler::ProcessUpdateUserQuest},
    {MT_LOGIN_RESULT, &CPacketHandler::ProcessLoginResult},
    {MT_JOIN_GAME_RESULT, &CPacketHandler::ProcessJoinGameResult},
    {MT_GAME_CLIENT_JOIN, &CPacketHandler::ProcessGameClientJoin},
    {MT_GAME_CLIENT_LEFT, &CPacketHandler::ProcessGameClientLeft},
    {MT_USER_QUEST_INFO, &CPacketHandler::ProcessUserQuestInfo},
    {MT_LINK_TO_FB, &CPacketHandler::ProcessUpdateFacebook},
    {MT_SUB_CHANNEL_INFO, &CPacketHandler::ProcessChannelInfo},
    {MT_HOT_GAME, &CPacketHandler::ProcessHotGame},
    {MT_SET_GAME_STAGE, &CPacketHandler::ProcessSetGameStage},
    {MT_USER_DETAIL_INFO, &CPacketHandler::ProcessUserDetailInfo},
    {MT_CANCEL_PLAY, &CPacketHandler::ProcessCancelPlay},
    {MT_OPPONENT_INFO, &CPacketHandler::ProcessOpponentInfo},
    {MT_QUEST_LIST, &CPacketHandler::ProcessQuestList},
    {MT_REPLACE_AVATAR, &CPacketHandler::ProcessReplaceAvatar},
    {MT_INVITE2, &CPacketHandler::ProcessInvite2},
    {MT_NOTIFY_ERROR, &CPacketHandler::ProcessNotifyError},
    {MT_USER_INFO, &CPacketHandler::ProcessUserInfo},
    {MT_NOTIFY_QUEST, &CPacketHandler::ProcessNotifyQuest},
    {MT_CLAIM_QUEST, &CPacketHandler::ProcessClaimQuest},
    {MT_BIA_TABLES, &CPacketHandler::ProcessBiaTables},
    {MT_BIA_BUY_TABLE, &CPacketHandler::ProcessBiaBuyTable},
    {MT_BIA_SELECT_TABLE, &CPacketHandler::ProcessBiaSelectTable},
    {MT_LOBBY_INFO_PROFILE, &CPacketHandler::ProcessLobbyInfoProfile},
    {MT_NOTIFY_CHARGING, &CPacketHandler::ProcessNotifyCharging},
    {MT_FREE_XU, &CPacketHandler::ProcessFreeXu},
    {MT_NOTIFY_ERROR2, &CPacketHandler::ProcessNotifyError2},
    {MT_RENAME, &CPacketHandler::ProcessRename},
    {MT_MESSAGE, &CPacketHandler::ProcessMessage},
    {MT_NOTIFY_MESSAGE, &CPacketHandler::ProcessNotifyMessage},
    {MT_GET_MESSAGE, &CPacketHandler::ProcessGetMessage},
    {MT_BIA_SHOP, &CPacketHandler::ProcessBiaShop},
    {MT_BIA_BUY_CUE, &CPacketHandler::ProcessBiaBuyCue},
    {MT_BIA_SELECT_CUE, &CPacketHandler::ProcessBiaSelectCue},
    {MT_GAME_EMOTION, &CPacketHandler::ProcessGameEmotion},
    {MT_BIA_CUE_INFO, &CPacketHandler::ProcessCueInfo},
}};

// Accepted and ignored: messages of the shared server that this client does not use. They never reach
// the match logic.
constexpr std::array<int, 37> kIgnored = {
    MT_UPDATE_CHANNEL_INFO, MT_PRIVATE_CHAT,     MT_CHAMPION_LIST,      MT_BUY,
    MT_EXCHANGE,            MT_DEVICE_INFO,      MT_CHARGING_INFO,      MT_LOGIN_RESULT2,
    MT_RENAME_INFO,         MT_CHANGE_PASSWORD,  MT_GAME_ORDER,         MT_EVENT_LIST,
    MT_EVENT_CONTENT,       MT_CONFIG_INFO,      MT_CREATE_GAME_RESULT, MT_INVITE,
    MT_SET_HOST,            MT_KICK,             MT_USER_LIST,          MT_REQUEST_REGISTER,
    MT_UPDATE_USER_BASIC_INFO, MT_LOCK_TABLE,    MT_BROADCAST,          MT_UPDATE_MONEY,
    MT_RE_EMAIL,            MT_RE_PHONE,         MT_ARCHIEMENT_INFO,    MT_RE_SEX,
    MT_RE_BIRTHDAY,         MT_CARD_CHARGING,    MT_USER_LOBBY,         MT_PLAYING_QUIT,
    MT_CHECK_NAME,          MT_SEND_XU,          MT_USER_BUY_LOG,       MT_ALL_USER_BUY_LOG,
    MT_NEW_USER_BUY_LOG,
};

// Built once, on the first call, and only read afterwards. emplace does not overwrite, so if an id
// stood in the table twice the first row would win.
const std::unordered_map<int, CPacketHandler::Handler>& HandlerMap() {
  static const std::unordered_map<int, CPacketHandler::Handler> map = [] {
    std::unordered_map<int, CPacketHandler::Handler> m;
    for (const auto& e : kHandlers) m.emplace(e.Id, e.Fn);
    return m;
  }();
  return map;
}

}  // namespace

CPacketHandler& CPacketHandler::Instance() {
  static CPacketHandler instance;
  return instance;
}

// Returns null for an id without a handler, which Dispatch takes as the sign to try the next
// route.
CPacketHandler::Handler CPacketHandler::HandlerFor(int Id) {
  const auto& m = HandlerMap();
  const auto it = m.find(Id);
  return it == m.end() ? nullptr : it->second;
}

// A linear scan over a short list. Dispatch asks only after the handler lookup has failed, so an
// id present in both tables would be handled, not ignored.
bool CPacketHandler::IsIgnored(int Id) { return std::find(kIgnored.begin(), kIgnored.end(), Id) != kIgnored.end(); }

// Joins both tables and sorts the result. Duplicates are not removed, so an id named in both would
// appear twice.
std::vector<int> CPacketHandler::KnownIds() {
  std::vector<int> ids;
  for (const auto& e : kHandlers) ids.push_back(e.Id);
  ids.insert(ids.end(), kIgnored.begin(), kIgnored.end());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The order of the checks decides who gets a message: a handler wins over the ignore list, and
// both win over the match logic. The return value tells which route was taken, not whether the
// processing succeeded.
CPacketHandler::EDispatch CPacketHandler::Dispatch(CPacket& Packet) {
  if (const Handler fn = HandlerFor(Packet.Id)) {
    try {
      (this->*fn)(Packet);
    } catch (const std::exception& e) {
      // The packet has already left the queue; the next one is dispatched normally.
      host::LogDebug("Handler of " + GetPacketName(Packet.Id) + " failed: " + e.what());
    }
    // Also reached after a handler has thrown, so a failed message still counts as handled and is
    // not offered to the match logic. Whatever the handler had stored before the exception stays
    // stored.
    return EDispatch::Handled;
  }
  if (IsIgnored(Packet.Id)) return EDispatch::Ignored;
  // The link is read once into a local pointer, so the null test and the call below use the same
  // object.
  if (net::IMatchLink* match = net::IMatchLink::Instance) {
    bool taken = false;
    try {
      // False means that the link is alive but there is no current match logic, and the packet
      // then falls through to Dropped.
      taken = match->Receive(Packet);
    } catch (const std::exception& e) {
      host::LogDebug("Match logic failed on " + GetPacketName(Packet.Id) + ": " + e.what());
      // An exception means that the match logic did get the packet, so it is reported as
      // ToMatchLogic and not as Dropped.
      taken = true;
    }
    if (taken) return EDispatch::ToMatchLogic;
  }
  return EDispatch::Dropped;
}

// Accepts null and does nothing with it. The route returned by Dispatch is not used here, so a
// dropped packet leaves no log line beyond this one.
void CPacketHandler::OnReceive(CPacket* Packet) {
  if (Packet == nullptr) return;
  host::LogDebug("Receive " + GetPacketName(Packet->Id) + " - Length = " + std::to_string(Packet->Length));
  Dispatch(*Packet);
}
