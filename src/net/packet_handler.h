// The protocol dispatcher and every request builder.
//
// OnReceive (main thread, one packet per fixed step from CSocket::ProcessQueue) looks the message id up
// in one table: a Process... method of this class, an id that is accepted and ignored, or (any other
// id) the current match logic through net::IMatchLink (net_links.h).
//
// The Process... methods are grouped by message family, one source file each:
//   handlers_signin.cpp   sign-in: automatic registration, login result, social-account link
//   handlers_lobby.cpp    lobby: channels, table lists, featured tables, invitations, lobby errors,
//                         lobby chat, matchmaking cancel, opponent info
//   handlers_profile.cpp  profile: own and other users' profiles, friends, user search, rankings,
//                         match history, rename, avatar, lobby profile
//   handlers_shop.cpp     economy: cue and table shop, gold updates, free gold, quests, mail
//   handlers_match.cpp    table seats: join result, players joining and leaving, stage, in-match chat
//                         and emotes, ready handshake, a player's cue in the match
// Handlers store into the model (CLobby, CGlobal) and the stores directly; the match logic, the
// popups and the screens above net are reached through the links of net_links.h, each only if alive.
// Request builders live in requests.cpp (all families): each creates a fresh CPacket, fills it in the
// message's field order and hands it to CSocket::Send (or to the send sink set for tests).
// Handlers read their payload from position 0; reads never leave the packet's buffer (CPacket) and
// loops over counts are bounded with CPacket::ClampCount.
// Passwords and access tokens are never logged: the log shows message names and lengths only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/packet.h"
#include "net/protocol.h"

// One entry of the social SDK's friend list.
struct CSocialFriend {
  std::string Id;
  std::string Name;
};

class CPacketHandler {
 public:
  enum class EDispatch { Absent, Handled, Ignored, ToMatchLogic, Dropped };
  using Handler = void (CPacketHandler::*)(CPacket&);

  static CPacketHandler& Instance();

  // Called when a connection opens; the dispatcher has no state to reset.
  void Clear() {}

  void OnReceive(CPacket* Packet);
  void OnReceive(CPacket& Packet) { OnReceive(&Packet); }
  // OnReceive without the log line, telling where the packet went (tests).
  EDispatch Dispatch(CPacket& Packet);

  // Table lookups: the handler of an id (null if none) and whether an id is on the ignore list.
  static Handler HandlerFor(int Id);
  static bool IsIgnored(int Id);
  // Every id the table names (handled and ignored), ascending.
  static std::vector<int> KnownIds();

  // Where builders hand their packets; empty = CSocket::Instance().Send. For tests and fuzzing.
  void SetSendSink(std::function<void(const CPacket&)> Sink) { SendSink = std::move(Sink); }

  // ---- Sign-in ----
  void RequestLogin(std::string_view UserName, std::string_view Password);
  void RequestAutoRegister();
  void RequestLoginFB(std::string_view UserID, std::string_view Email, std::string_view Token);
  void RequestRegister(std::string_view UserName, std::string_view Password);  // sends nothing
  // Forgets the stored account: the next start registers a new device account.
  void RemoveAccountCache();

  // ---- Lobby ----
  void RequestMessageChat(std::string_view Text);
  void RequestMessageChat(int ClientId, std::string_view RealName, std::string_view Text);
  void RequestLobbyInfo(int ChannelId, int AppId);
  void RequestHotGame(int AppId);
  void RequestAutoJoinGame(int AppId);
  void RequestJoinGame2(int TableId, int AccountID);
  void RequestInvite2(int AccountId, int AppId);
  void RequestInvite(int AccountId, int AppId);
  void RequestJoinGame(int TableId);
  void RequestChannelInfo(int appId);
  void RequestCancelPlay();
  void RequestContinueGame();

  // ---- Profile, friends, ranking, history ----
  void RequestUserInfo(int AccountId);
  void RequestUserDetailInfo();
  void RequestFriendList();
  void RequestFindUser(std::string_view text);
  void RequestAddFriend(int AccountId, int type);
  void RequestAcceptFriend(int FriendId, int Accept);
  void RequestRemoveFriend(int AccountId);
  void RequestTopUsers(int AppId, int Type, int Location);
  void RequestGameHistory(int APP_ID, int AccountID);
  void RequestGameHistory();
  void RequestHistoryDetail(std::string_view GameId);
  void RequestRecentGames();
  void RequestRename(std::string_view RealName);
  void RequestRenameInfo();
  void RequestReplaceAvatar(int AvatarId);
  void RequestGetFriendsByFbId(const std::vector<CSocialFriend>& Friends);

  // ---- Shop, gold, quests, mail ----
  void RequestBiaShop();
  void RequestBiaTables();
  void RequestBiaBuyCue(int CueId);
  void RequestBiaSelectCue(int CueId);
  void RequestBiaBuyTable(int TableId);
  void RequestBiaSelectTable(int TableId);
  void RequestFreeXu();
  void RequestUpdateGold(double Gold);
  // The signed receipt of a store purchase (MT_STORE_RECEIPT), sent before the pack's gold claim.
  void RequestStoreReceipt(std::string_view Receipt);
  void RequestQuestList();
  void RequestDoQuest(std::string_view QuestId);
  void RequestClaimQuest(std::string_view QuestId);
  void RequestMessage();
  void RequestGetMessage(int Id);

  // ---- Table seats, chat ----
  void RequestReady();
  void RequestQuitGame();
  void RequestGameChat(std::string_view Text);
  void RequestGameChat(int ClientId, std::string_view Text);
  void RequestGameEmotion(int EmoId);
  // A message built elsewhere (the match messages' codec), sent like every request.
  void SendPacket(const CPacket& Packet) { Send(Packet); }

  // ---- Builders of messages this client does not use: they send nothing ----
  void RequestCheckUserName() {}
  void RequestBuy() {}
  void RequestUserBuyLog() {}
  void RequestAllUserBuyLog() {}
  void RequestUserLobby() {}
  void RequestArchiementInfo() {}
  void RequestSexEdit() {}
  void RequestLockTable() {}
  void RequestKick() {}
  void RequestUserList() {}
  void RequestCardCharging() {}
  void RequestExchange() {}
  void RequestCreateGame() {}
  void RequestChargingInfo() {}
  void RequestSign() {}
  void RequestOnlineList() {}
  void RequestEventList() {}
  void RequestEventContent() {}
  void RequestRankingList() {}
  void RequestSendXu() {}
  void RequestReBirthday() {}
  void RequestReEmail() {}
  void RequestRePhone() {}
  void RequestChangePassword() {}
  void RequestUpdateUserInfo() {}
  // List helpers without lists in this client.
  void ClearTopListXu() {}
  void ClearTopListExp() {}
  void ClearFriendList() {}
  void ClearListUserOnline() {}

  // ---- Handlers: sign-in (handlers_signin.cpp) ----
  void ProcessAutoRegister(CPacket& Packet);
  void ProcessLoginResult(CPacket& Packet);
  void ProcessUpdateFacebook(CPacket& Packet);

  // ---- Handlers: lobby (handlers_lobby.cpp) ----
  void ProcessMessageChat(CPacket& Packet);
  void ProcessLobbyInfo(CPacket& Packet);
  void ProcessChannelInfo(CPacket& Packet);
  void ProcessHotGame(CPacket& Packet);
  void ProcessCancelPlay(CPacket& Packet);
  void ProcessOpponentInfo(CPacket& Packet);
  void ProcessInvite2(CPacket& Packet);
  void ProcessNotifyError(CPacket& Packet);
  void ProcessNotifyError2(CPacket& Packet);

  // ---- Handlers: profile (handlers_profile.cpp) ----
  void ProcessAddFriend(CPacket& Packet);
  void ProcessAcceptFriend(CPacket& Packet);
  void ProcessFriendList(CPacket& Packet);
  void ProcessTopUsers(CPacket& Packet);
  void ProcessGameHistory(CPacket& Packet);
  void ProcessHistoryDetail(CPacket& Packet);
  void ProcessRecentGames(CPacket& Packet);
  void ProcessFindUser(CPacket& Packet);
  void ProcessUserDetailInfo(CPacket& Packet);
  void ProcessReplaceAvatar(CPacket& Packet);
  void ProcessUserInfo(CPacket& Packet);
  void ProcessLobbyInfoProfile(CPacket& Packet);
  void ProcessRename(CPacket& Packet);

  // ---- Handlers: shop, gold, quests, mail (handlers_shop.cpp) ----
  void ProcessUpdateGold(CPacket& Packet);
  void ProcessUpdateUserQuest(CPacket& Packet);
  void ProcessUserQuestInfo(CPacket& Packet);
  void ProcessQuestList(CPacket& Packet);
  void ProcessNotifyQuest(CPacket& Packet);
  void ProcessClaimQuest(CPacket& Packet);
  void ProcessBiaTables(CPacket& Packet);
  void ProcessBiaBuyTable(CPacket& Packet);
  void ProcessBiaSelectTable(CPacket& Packet);
  void ProcessNotifyCharging(CPacket& Packet);
  void ProcessFreeXu(CPacket& Packet);
  void ProcessMessage(CPacket& Packet);
  void ProcessNotifyMessage(CPacket& Packet);
  void ProcessGetMessage(CPacket& Packet);
  void ProcessBiaShop(CPacket& Packet);
  void ProcessBiaBuyCue(CPacket& Packet);
  void ProcessBiaSelectCue(CPacket& Packet);

  // ---- Handlers: table seats and chat (handlers_match.cpp) ----
  void ProcessGameChat(CPacket& Packet);
  void ProcessReady(CPacket& Packet);
  void ProcessJoinGameResult(CPacket& Packet);
  void ProcessGameClientJoin(CPacket& Packet);
  void ProcessGameClientLeft(CPacket& Packet);
  void ProcessSetGameStage(CPacket& Packet);
  void ProcessGameEmotion(CPacket& Packet);
  void ProcessCueInfo(CPacket& Packet);

 private:
  void Send(const CPacket& Packet);
  void SendEmpty(int Id);
  void SendInts(int Id, std::initializer_list<std::int32_t> Values);

  std::function<void(const CPacket&)> SendSink;
};
