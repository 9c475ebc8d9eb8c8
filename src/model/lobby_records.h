// The records of the lobby lists: open tables, bet rooms, match history, mail and quests.
#pragma once

#include <string>
#include <vector>

#include "model/lobby_client.h"

// One open table of a channel list or the featured list.
struct CLobbyGame {
  int AppId = 0;
  int ChannelId = 0;
  int TableId = 0;
  int GameMode = 0;
  int CountClient = 0;  // seated players
  int CountViewer = 0;  // spectators
  int GoldBet = 0;      // the stake
  std::vector<CLobbyClient> ClientList;  // the seated players

  void ClearClientList() { ClientList.clear(); }
};

// One bet room.
struct CChannel {
  int Id = 0;
  bool IsTitle = false;
  int Type = 0;
  int ClientCount = 0;  // users in the room
  double MinGoldBet = 0;
  double MaxGoldBet = 0;
  int Index = 0;  // position in the received list, from 0
  double MinToPlay = 0;  // least gold needed to enter
  int AppId = 0;
  int LevelUnlock = 0;
  std::string Name;
};

// One past match; the last four fields describe the opponent.
struct CHistory {
  int WinType = 0;
  int OpponentId = 0;
  std::string OpponentName;
  std::string GameId;
  int Elo = 0;
  int AppId = 0;
  double EloAdd = 0;
  std::string Time;  // as the server formats it
  int FbAccount = 0;
  std::string FbId;
  std::string CountryCode;
  int AvatarId = 0;
};

// One mail header; the body is fetched on its own.
struct CMailInfo {
  int Id = 0;
  std::string Title;
  std::string Content;
  std::string ReceivedTime;
  bool IsRead = false;
};

// One quest.
struct CQuestInfo {
  std::string Id;  // the server's quest key
  std::string Name;
  std::string Desc;
  double Bonus = 0;  // gold reward
  int Total = 0;     // target count
  int Count = 0;     // progress
  int Received = 0;  // the server's done or claimed state
  int Type = 0;
};
