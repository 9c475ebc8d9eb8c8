// A match, online or local: its chairs with the players in them, the mover, the stake and the
// stage. The base is game-independent; the client only ever creates its 8-ball subclass.
#pragma once

#include <vector>

#include "online/game_client.h"

namespace rackmoor::wire {
class CPacket;  // one protocol message (wire/packet.h)
}  // namespace rackmoor::wire
using CPacket = rackmoor::wire::CPacket;

// Seat references. Me, Owner, LastWinner and Turn point into GameClientList or are null ("none").
// The list is only ever rebuilt by Create, which also sets all four to null, so they never dangle;
// a freed chair keeps its record (InUse false), so a reference to it stays valid. For the same
// reason a match logic cannot be copied or moved.
class CGameLogic {
 public:
  CGameLogic() = default;
  CGameLogic(const CGameLogic&) = delete;
  CGameLogic& operator=(const CGameLogic&) = delete;
  virtual ~CGameLogic() = default;

  int AppId = 0;     // game kind; 9 for pool
  int GameId = 0;    // table id on the server; -1 after Create, 0 for a local match
  int GameMode = 0;  // the server's mode of the table
  double GoldBet = 0;
  std::vector<CGameClient> GameClientList;  // index = chair; never resized outside Create
  CGameClient* Me = nullptr;                // own seat
  CGameClient* Owner = nullptr;             // the table's host
  CGameClient* LastWinner = nullptr;        // winner of the previous game here
  int GameClientCount = 0;                  // chairs in use
  int GameStage = 0;
  int TimeStage = 0;
  CGameClient* Turn = nullptr;  // the player to move
  int TurnMode = 0;
  int FirstCall = 0;
  int Result = 0;
  int ChickenBet = 0;
  int NumChicken = 0;
  bool IsViewer = false;  // the own client watches instead of playing
  int MaxClient = 0;      // number of chairs
  std::vector<int> ChairStage;
  const int CHAIR_EMPTY = 0;
  const int CHAIR_LOCK = -1;
  const int CHAIR_ACTIVE = 1;
  int IsLock = 0;

  // Sets up an empty table of the kind: every chair free, no seat references, GameId -1.
  virtual void Create(int appId, int gameMode, double goldBet);
  // Clears the per-game sums of every seat in use and the mover.
  virtual void ResetData();
  virtual void StartGame() {}
  virtual void OnReceive(CPacket& /*Packet*/) {}
  virtual void SetGameStage(int /*gameStage*/, int /*timeStage*/) {}
  void Destroy() {}
  int GetNumChicken() const { return NumChicken; }

  // Takes chair Chair (0..MaxClient-1) and returns it, or -1 for any other chair. A free chair
  // gets a fresh record; a chair already in use keeps its record and the count.
  int AddGameClient(int Chair);
  // Frees the first seat in use with that id; an unknown id changes nothing.
  void RemoveGameClient(int ClientId);
  // The seat in use with that id, or null.
  CGameClient* GetGameClientById(int ClientId);
  // Screen position of a chair: the own seat is always 0. Without an own seat, the chair itself.
  int GetSeatByChair(int Chair) const;
  // Seats in use, not counting the own seat while only watching.
  int GetNumPlayer() const;
  // The next seat in use after GameClient's chair, wrapping around, skipping the own seat while
  // only watching; null when there is none (or GameClient is null).
  CGameClient* GetNextClient(const CGameClient* GameClient);
  // The same walking backwards, without the spectator rule.
  CGameClient* GetPrevClient(const CGameClient* GameClient);
  // Turn = GameClient. Only a seat of this match or null is taken; anything else is ignored.
  void SetTurn(CGameClient* GameClient);

  // Chair of a seat of this match, or -1 if the pointer is not one of its seats.
  int ChairOf(const CGameClient* GameClient) const;

 private:
  int StartChair(const CGameClient* GameClient) const;
  // The first seat in use walking from GameClient's chair Step (+1 or -1) chairs at a time,
  // passing over the own seat while only watching where asked.
  CGameClient* WalkSeats(const CGameClient* GameClient, int Step, bool SkipOwnSeatWhileWatching);
};
