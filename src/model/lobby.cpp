/*
 * Keeps the single lobby object and turns loose history and quest values into records appended to
 * its lists. Neither add method clears its list or looks for duplicates, so the matching clear
 * call must come before a refill.
 */
#include "model/lobby.h"

CLobby& CLobby::Instance() {
  static CLobby lobby;
  return lobby;
}

void CLobby::AddHistory(int type, int opponentId, const std::string& opponentName,
                        const std::string& gameId, int elo, int appId, const std::string& time,
                        double /*goldAdd*/, double EloAdd, int FbAccount, const std::string& FbId,
                        const std::string& CountryCode, int AvatarId) {
  CHistory h;
  h.WinType = type;
  h.OpponentId = opponentId;
  h.OpponentName = opponentName;
  h.GameId = gameId;
  h.Elo = elo;
  h.AppId = appId;
  h.EloAdd = EloAdd;
  h.Time = time;
  h.FbAccount = FbAccount;
  h.FbId = FbId;
  h.CountryCode = CountryCode;
  h.AvatarId = AvatarId;
  HistoryList.push_back(std::move(h));
}

void CLobby::AddQuest(int Type, const std::string& Id, const std::string& Name,
                      const std::string& Desc, double Bonus, int Total, int Count, int Done) {
  CQuestInfo q;
  q.Id = Id;
  q.Name = Name;
  q.Desc = Desc;
  q.Bonus = Bonus;
  q.Total = Total;
  q.Count = Count;
  // Done is stored as given; it is not checked against Count and Total, so the two can disagree.
  q.Received = Done;
  q.Type = Type;
  QuestList.push_back(std::move(q));
}
