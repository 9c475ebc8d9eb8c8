// The client's memory of the server-side world outside a match. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "model/lobby_client.h"
#include "model/lobby_records.h"
#include "model/shop_items.h"

class CLobby {
 public:
  // The process-wide lobby, created on first use and kept for the whole process.
  static CLobby& Instance();

  CLobbyClient Me;      // the signed-in user
  CLobbyClient Client;  // the user whose profile is open
  int NumClient = 0;
  int CCU = 0;  // users online
  std::vector<CChannel> ChannelList;
  std::vector<CCueInfo> CueList;
  std::vector<CTableInfo> TableList;
  std::vector<CLobbyClient> RankingList;
  std::vector<CLobbyClient> FriendList;
  std::vector<CHistory> HistoryList;
  std::vector<CLobbyGame> LobbyGameList;
  std::vector<CQuestInfo> QuestList;
  std::vector<CMailInfo> MailList;
  int NumNewMail = 0;
  int NumNewQuest = 0;

  // Every list answer empties its list and refills it, so a list holds exactly the last answer.
  void ClearChannelList() { ChannelList.clear(); }
  void AddChannel(const CChannel& Channel) { ChannelList.push_back(Channel); }
  void ClearHistoryList() { HistoryList.clear(); }
  // goldAdd arrives with each row but is not kept.
  void AddHistory(int type, int opponentId, const std::string& opponentName,
                  const std::string& gameId, int elo, int appId, const std::string& time,
                  double goldAdd, double EloAdd, int FbAccount, const std::string& FbId,
                  const std::string& CountryCode, int AvatarId);
  void ClearGameList() { LobbyGameList.clear(); }
  void AddLobbyGame(const CLobbyGame& LobbyGame) { LobbyGameList.push_back(LobbyGame); }
  void ClearQuestList() { QuestList.clear(); }
  void AddQuest(int Type, const std::string& Id, const std::string& Name, const std::string& Desc,
                double Bonus, int Total, int Count, int Done);
  void ResetData() {}
};
