/*
 * Clears a seat's per-game sums and works out its rank movement from the current rating and its
 * last change; identity, balance and table score stay as they are.
 */
#include "online/game_client.h"

#include <algorithm>
#include <climits>

void CGameClient::ResetData() {
  GoldAdd = 0;
  ExpAdd = 0;
  HandAdd = 0;
  GoldShow = 0;
  TotalGoldAdd = 0;
  TotalBet = 0;
  HandChicken = 0;
  BetList.clear();
  OpentCard = false;
  Sex = -1;
  Result = CCommon::CR_NONE;
}

int CGameClient::GetLevelUp() const {
  // Both values come from the server; the difference must not overflow.
  long long before = static_cast<long long>(Elo) - static_cast<long long>(EloAdd);
  before = std::clamp<long long>(before, INT_MIN, INT_MAX);
  // Elo 1200 with EloAdd 30 compares the tiers of 1200 and 1170.
  int now = CCommon::GetLevelByElo(Elo);
  int was = CCommon::GetLevelByElo(static_cast<int>(before));
  return now > was ? 1 : (now < was ? -1 : 0);
}
