// One seat (chair) of a match and the player sitting in it.
#pragma once

#include <string>
#include <vector>

#include "model/common.h"

class CGameClient {
 public:
  bool InUse = false;  // the chair is taken
  int ClientId = 0;    // session id; match messages name players by it
  int AccountId = 0;   // the chair number in a local match
  int AvatarId = 0;
  int Level = 0;
  double Gold = 0;
  double GoldBonus = 0;
  double GoldAdd = 0;  // gold won or lost in the last game
  double GoldShow = 0;
  std::string UserName;
  int Chair = 0;
  int Result = CCommon::CR_NONE;
  int ExpAdd = 0;
  int NewLevel = 0;
  int Ranking = 0;  // place in the last game: 1 winner, 2 loser
  int Score = 0;    // games won at this table in this session
  int Exp = 0;
  int HandAdd = 0;
  int HandChicken = 0;
  bool IsChickenBet = false;
  double GoldChicken = 0;
  std::string RealName;
  bool IsBot = false;  // played by the computer opponent
  int Win = 0;
  bool IsBanker = false;
  bool IsWantBanker = false;
  bool OpentCard = false;
  std::string Avatar;
  std::vector<int> BetList;
  double TotalGoldAdd = 0;
  double TotalBet = 0;
  int Sex = -1;
  int TitleId = 0;
  int ExpNext = 0;
  int ExpPrev = 0;
  std::string CountryCode;
  std::string Title;
  int Elo = 0;      // after a game: the new rating
  int EloAdd = 0;   // rating change of the last game
  std::string FbId;
  int FbAccount = 0;
  int GameTime = 0;  // remaining match clock in seconds

  // Clears the per-game sums.
  void ResetData();

  // +1 when the last game moved the player up a rank tier, -1 down, 0 same tier.
  int GetLevelUp() const;
};
