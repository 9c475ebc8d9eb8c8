// Request builders of every message family. Payloads are the message's fields in order; widths and
// encodings are part of the wire format (ASCII unless a field is UTF-8).
#include <string>

#include "host/log.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/account_store.h"
#include "net/net_links.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "net/text_codec.h"

using namespace CCommon;

// The builders in this file go out through here. When SendSink is set it takes the packet and the
// socket is not touched, so building a request needs no connection.
void CPacketHandler::Send(const CPacket& Packet) {
  if (SendSink) {
    SendSink(Packet);
  } else {
    CSocket::Instance().Send(Packet);
  }
}

void CPacketHandler::SendEmpty(int Id) { Send(CPacket(Id)); }

// Writes the values in list order, so the order inside the braces at each call is the field order
// on the wire: {AccountId, type} puts AccountId first.
void CPacketHandler::SendInts(int Id, std::initializer_list<std::int32_t> Values) {
  CPacket p(Id);
  for (const std::int32_t v : Values) p.WriteInt(v);
  Send(p);
}

namespace {

// Platform, CPID, version, device id, device name: the client identification of every sign-in.
void WriteClientIdentification(CPacket& p) {
  // RequestLogin, RequestAutoRegister and RequestLoginFB share this block, so a field added, moved
  // or resized here changes three messages at once.
  p.WriteString(PLATFORM, MAX_VERSION_LENGTH);
  p.WriteInt(CPID);
  p.WriteString(VERSION, MAX_VERSION_LENGTH);
  p.WriteString(CGlobal::DeviceId, MAX_SESSION_LENGTH);
  p.WriteString(CGlobal::DeviceName, MAX_SESSION_LENGTH);
}

}  // namespace

// ---- Sign-in ----

void CPacketHandler::RequestLogin(std::string_view UserName, std::string_view Password) {
  CPacket p(MT_LOGIN);
  p.WriteString(UserName, MAX_USERNAME_LENGTH);
  p.WriteString(Password, MAX_PASSWORD_LENGTH);
  WriteClientIdentification(p);
  Send(p);
}

// A stored account turns this into an ordinary login; MT_AUTO_REGISTER goes out only when no user
// name is stored. The name alone decides: an empty stored password is still sent with it.
void CPacketHandler::RequestAutoRegister() {
  const CStoredAccount account = AccountStore::Load();
  if (!account.UserName.empty()) {
    RequestLogin(account.UserName, account.Password);
    return;
  }
  CPacket p(MT_AUTO_REGISTER);
  WriteClientIdentification(p);
  Send(p);
}

// Only the token identifies the player; the user id and e-mail are accepted but not sent. APP_BIA
// follows the identification block, so it must stay after that call.
void CPacketHandler::RequestLoginFB(std::string_view /*UserID*/, std::string_view /*Email*/, std::string_view Token) {
  CPacket p(MT_LOGIN_FB2);
  p.WriteString(Token, MAX_TOKEN_LENGTH);
  WriteClientIdentification(p);
  p.WriteInt(APP_BIA);
  Send(p);
}

void CPacketHandler::RequestRegister(std::string_view /*UserName*/, std::string_view /*Password*/) {}

void CPacketHandler::RemoveAccountCache() { AccountStore::RemoveAccountCache(); }

// ---- Lobby ----

void CPacketHandler::RequestMessageChat(std::string_view Text) {
  const CLobbyClient& me = CLobby::Instance().Me;
  RequestMessageChat(me.ClientId, me.RealName, Text);
}

// The text is the one field without a fixed width, and it goes last, after the id and the name.
void CPacketHandler::RequestMessageChat(int ClientId, std::string_view RealName, std::string_view Text) {
  CPacket p(MT_LOBBY_CHAT);
  p.WriteInt(ClientId);
  p.WriteString(RealName, MAX_USERNAME_LENGTH);
  p.WriteStringVariable(Text);
  Send(p);
}

// The game kind goes first although it is the second parameter.
void CPacketHandler::RequestLobbyInfo(int ChannelId, int AppId) { SendInts(MT_LOBBY_INFO, {AppId, ChannelId}); }
void CPacketHandler::RequestHotGame(int AppId) { SendInts(MT_HOT_GAME, {AppId}); }
void CPacketHandler::RequestAutoJoinGame(int AppId) { SendInts(MT_REQUEST_AUTO_JOIN_GAME, {AppId}); }
void CPacketHandler::RequestJoinGame2(int TableId, int AccountID) { SendInts(MT_JOIN_GAME2, {TableId, AccountID}); }
void CPacketHandler::RequestInvite2(int AccountId, int AppId) { SendInts(MT_INVITE2, {AccountId, AppId}); }
// Sends the same MT_INVITE2 message with the same fields as RequestInvite2.
void CPacketHandler::RequestInvite(int AccountId, int AppId) { SendInts(MT_INVITE2, {AccountId, AppId}); }
void CPacketHandler::RequestJoinGame(int TableId) { SendInts(MT_JOIN_GAME, {TableId}); }
void CPacketHandler::RequestChannelInfo(int appId) { SendInts(MT_SUB_CHANNEL_INFO, {appId}); }
void CPacketHandler::RequestCancelPlay() { SendEmpty(MT_CANCEL_PLAY); }
void CPacketHandler::RequestContinueGame() { SendEmpty(MT_CONTINUE_GAME); }

// ---- Profile, friends, ranking, history ----

void CPacketHandler::RequestUserInfo(int AccountId) { SendInts(MT_USER_INFO, {AccountId}); }
// The one field is the game kind, fixed to APP_BIA; unlike RequestUserInfo, no account id is sent.
void CPacketHandler::RequestUserDetailInfo() { SendInts(MT_USER_DETAIL_INFO, {APP_BIA}); }
void CPacketHandler::RequestFriendList() { SendEmpty(MT_FRIEND_LIST); }

void CPacketHandler::RequestFindUser(std::string_view text) {
  CPacket p(MT_FIND_USERS);
  // The search text takes the password width, not the user-name width. The width is part of the
  // message, so it cannot be changed on this side alone.
  p.WriteString(text, MAX_PASSWORD_LENGTH);
  Send(p);
}

void CPacketHandler::RequestAddFriend(int AccountId, int type) { SendInts(MT_ADD_FRIEND, {AccountId, type}); }
void CPacketHandler::RequestAcceptFriend(int FriendId, int Accept) { SendInts(MT_ACCEPT_FRIEND, {FriendId, Accept}); }
void CPacketHandler::RequestRemoveFriend(int AccountId) { SendInts(MT_REMOVE_FRIEND, {AccountId}); }

void CPacketHandler::RequestTopUsers(int AppId, int Type, int Location) {
  SendInts(MT_TOP_USERS, {AppId, Type, Location});
}

void CPacketHandler::RequestGameHistory(int APP_ID, int AccountID) {
  SendInts(MT_GAME_HISTORY_LIST, {APP_ID, AccountID});
}

// Sends a single field, where the overload above sends two.
void CPacketHandler::RequestGameHistory() { SendInts(MT_GAME_HISTORY_LIST, {25}); }

void CPacketHandler::RequestHistoryDetail(std::string_view GameId) {
  CPacket p(MT_GAME_HISTORY_DETAIL);
  p.WriteString(GameId, MAX_USERNAME_LENGTH);
  Send(p);
}

void CPacketHandler::RequestRecentGames() { SendInts(MT_RECENT_GAMES, {7}); }

void CPacketHandler::RequestRename(std::string_view RealName) {
  CPacket p(MT_RENAME);
  // The new name goes out as UTF-8, unlike the login name, which RequestLogin writes with
  // WriteString.
  p.WriteStringUTF(RealName, MAX_USERNAME_LENGTH);
  Send(p);
}

void CPacketHandler::RequestRenameInfo() { SendEmpty(MT_RENAME_INFO); }
void CPacketHandler::RequestReplaceAvatar(int AvatarId) { SendInts(MT_REPLACE_AVATAR, {AvatarId}); }

// Writes the count first and then that many ids of one width: three friends give 3 and three ids,
// and an empty list gives just 0. The names are logged but not sent.
void CPacketHandler::RequestGetFriendsByFbId(const std::vector<CSocialFriend>& Friends) {
  CPacket p(MT_GET_FRIENDS_BY_FB_ID);
  p.WriteInt(static_cast<std::int32_t>(Friends.size()));
  for (const CSocialFriend& f : Friends) {
    host::LogDebug("Friend ==> " + f.Id + "|" + f.Name);
    p.WriteString(f.Id, MAX_MOBILE_NUMBER_LENGTH);
  }
  Send(p);
}

// ---- Shop, gold, quests, mail ----

void CPacketHandler::RequestBiaShop() { SendEmpty(MT_BIA_SHOP); }
void CPacketHandler::RequestBiaTables() { SendEmpty(MT_BIA_TABLES); }
void CPacketHandler::RequestBiaBuyCue(int CueId) { SendInts(MT_BIA_BUY_CUE, {CueId}); }
void CPacketHandler::RequestBiaSelectCue(int CueId) { SendInts(MT_BIA_SELECT_CUE, {CueId}); }
void CPacketHandler::RequestBiaBuyTable(int TableId) { SendInts(MT_BIA_BUY_TABLE, {TableId}); }
void CPacketHandler::RequestBiaSelectTable(int TableId) { SendInts(MT_BIA_SELECT_TABLE, {TableId}); }
void CPacketHandler::RequestFreeXu() { SendEmpty(MT_FREE_XU); }

void CPacketHandler::RequestUpdateGold(double Gold) {
  CPacket p(MT_UPDATE_GOLD);
  p.WriteDouble(Gold);
  Send(p);
}

void CPacketHandler::RequestStoreReceipt(std::string_view Receipt) {
  CPacket p(MT_STORE_RECEIPT);
  p.WriteString(Receipt, MAX_RECEIPT_LENGTH);
  Send(p);
}

void CPacketHandler::RequestQuestList() { SendEmpty(MT_QUEST_LIST); }

void CPacketHandler::RequestDoQuest(std::string_view QuestId) {
  CPacket p(MT_DO_QUEST);
  p.WriteString(QuestId, MAX_USERNAME_LENGTH);
  Send(p);
}

void CPacketHandler::RequestClaimQuest(std::string_view QuestId) {
  CPacket p(MT_CLAIM_QUEST);
  // The quest id has a different width constant here than in RequestDoQuest, so the two messages
  // cannot share one writer as they stand.
  p.WriteString(QuestId, MAX_PASSWORD_LENGTH);
  Send(p);
}

void CPacketHandler::RequestMessage() { SendEmpty(MT_MESSAGE); }
void CPacketHandler::RequestGetMessage(int Id) { SendInts(MT_GET_MESSAGE, {Id}); }

// ---- Table seats, chat ----

void CPacketHandler::RequestReady() { SendEmpty(MT_READY); }
void CPacketHandler::RequestQuitGame() { SendEmpty(MT_QUIT_GAME); }

// Looks up the player's own client id in the running match and passes it to the overload below.
// Without an id the text is dropped with a log line and the caller is not told.
void CPacketHandler::RequestGameChat(std::string_view Text) {
  // A missing match link and a link that has no id both end as nullopt, so the one check below
  // covers both.
  const std::optional<int> clientId =
      net::IMatchLink::Instance ? net::IMatchLink::Instance->OwnClientId() : std::nullopt;
  if (!clientId) {
    host::LogDebug("Game chat outside a match: not sent");
    return;
  }
  RequestGameChat(*clientId, Text);
}

void CPacketHandler::RequestGameChat(int ClientId, std::string_view Text) {
  CPacket p(MT_GAME_CHAT);
  p.WriteInt(ClientId);
  // The text is UTF-8 here, while lobby chat uses the plain variable-length writer.
  p.WriteStringUTFVariable(Text);
  Send(p);
}

void CPacketHandler::RequestGameEmotion(int EmoId) { SendInts(MT_GAME_EMOTION, {EmoId}); }
