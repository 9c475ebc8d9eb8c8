// Profile family: own and other users' profiles, friends, user search, rankings, match history,
// rename, avatar, lobby profile. Each answer replaces its part of the lobby model, then the popup
// that shows it opens or refreshes (if it exists).
#include <algorithm>
#include <string>

#include "host/log.h"
#include "model/lobby.h"
#include "net/cue_record.h"
#include "net/net_links.h"
#include "net/packet_handler.h"

using namespace CCommon;

namespace {

// The record of the friend list and of a user search.
constexpr int kFriendRecordBytes = 4 + 4 + MAX_USERNAME_LENGTH + MAX_USERNAME_LENGTH + MAX_URL_LENGTH + 4 + 8 + 4 +
                                   4 + 4 + 4 + MAX_PASSWORD_LENGTH + 4;
constexpr int kMaxFriends = 50;

enum class EPresence { FriendList, Search };

CLobbyClient ReadFriend(CPacket& p, EPresence presence) {
  CLobbyClient c;
  const int online = p.ReadInt();
  // In the friend list only -1 means offline; a search sends 1 for online.
  c.IsOnline = presence == EPresence::FriendList ? (online == -1 ? 0 : 1) : online;
  c.AccountId = p.ReadInt();
  c.UserName = p.ReadString(MAX_USERNAME_LENGTH);
  c.RealName = p.ReadString(MAX_USERNAME_LENGTH);
  p.ReadString(MAX_URL_LENGTH);
  c.AvatarId = p.ReadInt();
  c.Gold = p.ReadDouble();
  p.ReadInt();
  p.ReadInt();
  c.IsPlaying = p.ReadInt();
  c.Elo = p.ReadInt();
  c.FbId = p.ReadString(MAX_PASSWORD_LENGTH);
  c.SetAvatarByFbId(c.FbId);
  c.FbAccount = p.ReadInt();
  return c;
}

// Wins, losses, matches, Elo: lifetime, then the cue, then the current and the previous period,
// then the followers. Shared by the own detail info and another user's info.
void ReadStatistics(CPacket& p, CLobbyClient& c) {
  c.Win = p.ReadInt();
  c.Lost = p.ReadInt();
  c.Total = p.ReadInt();
  c.Elo = p.ReadInt();
  c.CueInfo = NetRecords::ReadCue(p, MAX_PASSWORD_LENGTH);
  c.WinNow = p.ReadInt();
  c.LostNow = p.ReadInt();
  c.TotalNow = p.ReadInt();
  c.EloNow = p.ReadInt();
  c.WinLast = p.ReadInt();
  c.LostLast = p.ReadInt();
  c.TotalLast = p.ReadInt();
  c.EloLast = p.ReadInt();
  c.Followers = p.ReadInt();
}

void RefreshOwnProfile() {
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->UpdateProfileInfo();
  if (net::IPopupProfile::Instance) net::IPopupProfile::Instance->UpdateInfo();
}

}  // namespace

void CPacketHandler::ProcessAddFriend(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadString(MAX_URL_LENGTH);
  Packet.ReadInt();
}

void CPacketHandler::ProcessAcceptFriend(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
}

// The followed users; at most 50 are kept, the rest of the message is ignored.
void CPacketHandler::ProcessFriendList(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  CLobby& lobby = CLobby::Instance();
  lobby.FriendList.clear();
  // The limit of 50 bounds the loop; records past the payload read as zeros.
  const int count = std::clamp(n, 0, kMaxFriends);
  for (int i = 0; i < count; ++i) lobby.FriendList.push_back(ReadFriend(Packet, EPresence::FriendList));
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupFriends(0);
}

// Ranking rows, then their avatar ids in row order.
void CPacketHandler::ProcessTopUsers(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  const int type = Packet.ReadInt();
  const int location = Packet.ReadInt();
  const int n = Packet.ReadInt();
  constexpr int kRow = 4 + MAX_USERNAME_LENGTH + MAX_USERNAME_LENGTH + 8 + 4 + 4 + MAX_VERSION_LENGTH + 4 +
                       MAX_USERNAME_LENGTH;
  CLobby& lobby = CLobby::Instance();
  lobby.RankingList.clear();
  const int count = Packet.ClampCount(n, kRow);
  for (int i = 0; i < count; ++i) {
    CLobbyClient c;
    c.AccountId = Packet.ReadInt();
    c.UserName = Packet.ReadString(MAX_USERNAME_LENGTH);
    c.RealName = Packet.ReadString(MAX_USERNAME_LENGTH);
    Packet.ReadDouble();
    Packet.ReadInt();
    c.Elo = Packet.ReadInt();
    c.CountryCode = Packet.ReadString(MAX_VERSION_LENGTH);
    c.FbAccount = Packet.ReadInt();
    c.FbId = Packet.ReadString(MAX_USERNAME_LENGTH);
    lobby.RankingList.push_back(std::move(c));
  }
  for (CLobbyClient& c : lobby.RankingList) c.AvatarId = Packet.ReadInt();
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupRanking(type, location);
}

void CPacketHandler::ProcessGameHistory(CPacket& Packet) {
  Packet.Pos = 0;
  CLobby& lobby = CLobby::Instance();
  lobby.ClearHistoryList();
  const int n = Packet.ReadInt();
  host::LogDebug("History count = " + std::to_string(n));
  constexpr int kRecord = MAX_USERNAME_LENGTH + 4 + 4 + 8 + 4 + MAX_USERNAME_LENGTH + MAX_PASSWORD_LENGTH + 4 + 4 +
                          4 + MAX_PASSWORD_LENGTH + MAX_VERSION_LENGTH + 4;
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    const std::string gameId = Packet.ReadString(MAX_USERNAME_LENGTH);
    const int winType = Packet.ReadInt();
    const int appId = Packet.ReadInt();
    const double goldAdd = Packet.ReadDouble();
    const int opponentId = Packet.ReadInt();
    const std::string opponentName = Packet.ReadString(MAX_USERNAME_LENGTH);
    const std::string time = Packet.ReadString(MAX_PASSWORD_LENGTH);
    const int elo = Packet.ReadInt();
    const int eloAdd = Packet.ReadInt();
    const int fbAccount = Packet.ReadInt();
    const std::string fbId = Packet.ReadString(MAX_PASSWORD_LENGTH);
    const std::string countryCode = Packet.ReadString(MAX_VERSION_LENGTH);
    const int avatarId = Packet.ReadInt();
    lobby.AddHistory(winType, opponentId, opponentName, gameId, elo, appId, time, goldAdd, eloAdd, fbAccount, fbId,
                     countryCode, avatarId);
  }
  NetLinks::HideAllPopups();
  if (net::IPopupProfile::Instance) net::IPopupProfile::Instance->UpdateHistory();
  if (net::IPopupUserInfo::Instance) net::IPopupUserInfo::Instance->UpdateInfo(1);
}

void CPacketHandler::ProcessHistoryDetail(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_USERNAME_LENGTH);
  const std::string detail = Packet.ReadString(MAX_HISTORY_DETAIL_LENGTH);
  host::LogDebug("history = " + detail);
}

// Only the count is used; the rows are read and dropped.
void CPacketHandler::ProcessRecentGames(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  if (n == 0) return;
  host::LogDebug("Numgame = " + std::to_string(n));
  constexpr int kRecord = MAX_MOBILE_NUMBER_LENGTH + 4 + 4 + MAX_USERNAME_LENGTH + 8;
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    Packet.ReadString(MAX_MOBILE_NUMBER_LENGTH);
    Packet.ReadInt();
    Packet.ReadInt();
    Packet.ReadString(MAX_USERNAME_LENGTH);
    Packet.ReadDouble();
  }
}

// Users found by a search; they replace the friend list, without the limit of 50.
void CPacketHandler::ProcessFindUser(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  CLobby& lobby = CLobby::Instance();
  lobby.FriendList.clear();
  const int count = Packet.ClampCount(n, kFriendRecordBytes);
  for (int i = 0; i < count; ++i) lobby.FriendList.push_back(ReadFriend(Packet, EPresence::Search));
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupFriends(1);
}

// The own statistics and cue.
void CPacketHandler::ProcessUserDetailInfo(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  ReadStatistics(Packet, CLobby::Instance().Me);
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowProfileInfo(0);
}

void CPacketHandler::ProcessReplaceAvatar(CPacket& Packet) {
  Packet.Pos = 0;
  const int avatarId = Packet.ReadInt();
  host::LogDebug("AvatarId = " + std::to_string(avatarId));
  CLobby::Instance().Me.AvatarId = avatarId;
  NetLinks::HideAllPopups();
  RefreshOwnProfile();
}

// Another user's profile; shown by the match if one is open, else by the home screen.
void CPacketHandler::ProcessUserInfo(CPacket& Packet) {
  Packet.Pos = 0;
  CLobbyClient c;
  c.AccountId = Packet.ReadInt();
  c.UserName = Packet.ReadString(MAX_USERNAME_LENGTH);
  c.RealName = Packet.ReadString(MAX_USERNAME_LENGTH);
  c.AvatarId = Packet.ReadInt();
  c.FbAccount = Packet.ReadInt();
  c.FbId = Packet.ReadString(MAX_PASSWORD_LENGTH);
  c.CountryCode = Packet.ReadString(MAX_VERSION_LENGTH);
  c.Gold = Packet.ReadDouble();
  Packet.ReadInt();
  ReadStatistics(Packet, c);
  CLobby::Instance().Client = std::move(c);
  if (net::IGameScreen::Instance) {
    net::IGameScreen::Instance->ShowPopupUserInfo(0);
  } else if (net::IHomeScreen::Instance) {
    net::IHomeScreen::Instance->ShowPopupUserInfo(0);
  }
}

// Own progress; no screen is called.
void CPacketHandler::ProcessLobbyInfoProfile(CPacket& Packet) {
  Packet.Pos = 0;
  CLobbyClient& me = CLobby::Instance().Me;
  me.Gold = Packet.ReadDouble();
  me.Exp = Packet.ReadInt();
  me.Level = Packet.ReadInt();
  me.ExpNext = Packet.ReadInt();
  me.ExpPre = Packet.ReadInt();
  me.TitleId = Packet.ReadInt();
  me.TitleName = Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadDouble();
  Packet.ReadDouble();
  Packet.ReadString(MAX_PASSWORD_LENGTH);
  Packet.ReadDouble();
}

void CPacketHandler::ProcessRename(CPacket& Packet) {
  Packet.Pos = 0;
  NetLinks::HideAllPopups();
  const int result = Packet.ReadInt();
  const std::string name = Packet.ReadString(MAX_USERNAME_LENGTH);
  std::string text;
  switch (result) {
    case 1: text = "You have not permission to change your name"; break;
    case 2: text = "This name is exist. Choose another name"; break;
    case 3: text = "Invalid name"; break;
    default:
      CLobby::Instance().Me.RealName = name;
      RefreshOwnProfile();
      text = "The name has been changed";
      break;
  }
  NetLinks::ShowPopupOk(text, "CHANGE NAME");
}
