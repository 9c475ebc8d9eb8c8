/*
 * Keeps the chairs of a match and the pointers that refer to them. Create builds a fixed list of
 * records, so a player who joins or leaves only changes a record in place and never moves the
 * others. Client ids are matched against seats in use only, while ChairOf goes by address and
 * finds free chairs too. Both walking directions share WalkSeats.
 */
#include "online/game_logic.h"

void CGameLogic::Create(int appId, int gameMode, double goldBet) {
  AppId = appId;
  // Pool is the only kind this client plays; it has two chairs.
  MaxClient = 2;
  GameId = -1;
  GameMode = gameMode;
  GoldBet = goldBet;
  ChickenBet = 0;
  NumChicken = 0;
  GameClientCount = 0;
  GameStage = 0;
  TimeStage = 0;
  GameClientList.assign(static_cast<std::size_t>(MaxClient), CGameClient());
  ChairStage.assign(static_cast<std::size_t>(MaxClient), CHAIR_EMPTY);
  Turn = nullptr;
  Me = nullptr;
  Owner = nullptr;
  // The old records are gone; a winner from before would point at nothing.
  LastWinner = nullptr;
}

void CGameLogic::ResetData() {
  TimeStage = 0;
  for (CGameClient& c : GameClientList) {
    if (c.InUse) c.ResetData();
  }
  Turn = nullptr;
}

int CGameLogic::AddGameClient(int Chair) {
  if (Chair < 0 || Chair >= MaxClient || static_cast<std::size_t>(Chair) >= GameClientList.size() ||
      static_cast<std::size_t>(Chair) >= ChairStage.size()) {
    return -1;
  }
  CGameClient& c = GameClientList[static_cast<std::size_t>(Chair)];
  if (!c.InUse) {
    ++GameClientCount;
    // Nothing of a previous occupant (score, bot flag, clock) carries over to a new player.
    c = CGameClient();
  }
  c.InUse = true;
  c.Chair = Chair;
  ChairStage[static_cast<std::size_t>(Chair)] = CHAIR_ACTIVE;
  return Chair;
}

// Leaves Me, Owner, Turn and LastWinner untouched. A caller that frees a seat one of them points
// at has to clear that pointer itself.
void CGameLogic::RemoveGameClient(int ClientId) {
  for (std::size_t i = 0; i < GameClientList.size(); ++i) {
    CGameClient& c = GameClientList[i];
    if (c.InUse && c.ClientId == ClientId) {
      c.InUse = false;
      if (i < ChairStage.size()) ChairStage[i] = CHAIR_EMPTY;
      --GameClientCount;
      return;
    }
  }
}

CGameClient* CGameLogic::GetGameClientById(int ClientId) {
  for (CGameClient& c : GameClientList) {
    if (c.InUse && c.ClientId == ClientId) return &c;
  }
  return nullptr;
}

// Compares addresses, not fields, so a copy of a seat gives -1 even when it holds the same values.
int CGameLogic::ChairOf(const CGameClient* GameClient) const {
  if (GameClient == nullptr) return -1;
  for (std::size_t i = 0; i < GameClientList.size(); ++i) {
    if (&GameClientList[i] == GameClient) return static_cast<int>(i);
  }
  return -1;
}

int CGameLogic::GetSeatByChair(int Chair) const {
  if (Me == nullptr || MaxClient <= 0) return Chair;
  int own = ChairOf(Me);
  if (own < 0) own = Me->Chair;
  // 64-bit and a non-negative remainder: a chair from outside can be any int.
  long long n = MaxClient;
  // With two chairs and the own chair 1, chair 1 gives (1 + 2 - 1) % 2 = 0 and chair 0 gives (0 +
  // 2 - 1) % 2 = 1.
  long long p = (static_cast<long long>(Chair) + n - static_cast<long long>(own)) % n;
  if (p < 0) p += n;
  return static_cast<int>(p);
}

int CGameLogic::GetNumPlayer() const {
  int n = 0;
  for (const CGameClient& c : GameClientList) {
    if (!c.InUse) continue;
    if (IsViewer && &c == Me) continue;
    ++n;
  }
  return n;
}

int CGameLogic::StartChair(const CGameClient* GameClient) const {
  if (GameClient == nullptr) return -1;
  int chair = ChairOf(GameClient);
  if (chair >= 0) return chair;
  // A record from elsewhere: go by the chair it names, if that chair exists.
  if (GameClient->Chair >= 0 && static_cast<std::size_t>(GameClient->Chair) < GameClientList.size())
    return GameClient->Chair;
  return -1;
}

CGameClient* CGameLogic::WalkSeats(const CGameClient* GameClient, int Step, bool SkipOwnSeatWhileWatching) {
  int n = static_cast<int>(GameClientList.size());
  if (MaxClient < n) n = MaxClient;
  if (n <= 1) return nullptr;
  int start = StartChair(GameClient);
  if (start < 0 || start >= n) return nullptr;
  // k stops before n, so the starting chair itself is never returned, even when it is the only one
  // in use.
  for (int k = 1; k < n; ++k) {
    // Adding n once is enough to keep the sum from going negative, because k is below n: start 0,
    // Step -1 and k 1 with two chairs give (0 - 1 + 2) % 2 = 1.
    CGameClient& c = GameClientList[static_cast<std::size_t>((start + Step * k + n) % n)];
    if (!c.InUse) continue;
    if (SkipOwnSeatWhileWatching && IsViewer && &c == Me) continue;
    return &c;
  }
  return nullptr;
}

CGameClient* CGameLogic::GetNextClient(const CGameClient* GameClient) { return WalkSeats(GameClient, 1, true); }

CGameClient* CGameLogic::GetPrevClient(const CGameClient* GameClient) { return WalkSeats(GameClient, -1, false); }

void CGameLogic::SetTurn(CGameClient* GameClient) {
  if (GameClient != nullptr && ChairOf(GameClient) < 0) return;
  Turn = GameClient;
}
