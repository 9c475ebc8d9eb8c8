// One user as the server describes them: the signed-in user, a viewed profile, a ranking, friend or
// table row. Each message fills only its own fields; the rest keep these defaults.
#pragma once

#include <memory>
#include <string>

#include "model/shop_items.h"

struct CLobbyClient {
  int ClientId = 0;   // id in the current server session; match messages use it
  int AccountId = 0;  // permanent account id
  std::string UserName;
  std::string RealName;
  double Gold = 0;
  int AvatarId = 0;  // built-in avatar; -1 when the social-network picture is used
  int Exp = 0;
  int Level = 0;
  double Xu = 0;
  int Ranking = 0;
  int ReceiveGift = 0;
  std::string FbId;
  int FbAccount = 0;  // 1 for a social-network account
  std::string Avatar;  // picture address, derived from FbId
  int Bonus = 0;
  double Coin = 0;
  std::string MobileNumber;
  std::string Email;
  std::string Address;
  int Round = 0;
  int TournamentStage = 0;
  int RenameCount = 0;
  int Sex = 0;
  std::string Birthday;
  int Day = 0;
  int Month = 0;
  int Year = 0;
  std::string CountryCode;
  int TitleId = 0;
  int ExpNext = 0;
  std::string TitleName;
  int ExpPre = 0;
  int Elo = 0;
  int CountMail = 0;
  int Win = 0;
  int Lost = 0;
  int Total = 0;
  int WinNow = 0;
  int LostNow = 0;
  int TotalNow = 0;
  int EloNow = 0;
  int WinLast = 0;
  int LostLast = 0;
  int TotalLast = 0;
  int EloLast = 0;
  int Followers = 0;
  int IsOnline = 0;
  int IsPlaying = 0;
  CCueInfo CueInfo;
  // The downloaded avatar picture, cached by the screens that load it. The model only keeps the
  // handle; what it points to is the screens' business.
  std::shared_ptr<void> AvatarSprite;
  int TableId = 0;  // selected table cloth

  // Avatar = the social network's picture address for FbId. An empty id changes nothing. The id
  // comes from the server, so anything but URL-safe characters is percent-encoded: it can only
  // ever name a user, never change the address's path or query.
  void SetAvatarByFbId(const std::string& FbId);
};
