// The 8-ball match messages as records, written and read in one place for both ends of the
// connection: the client's match logic and the server's referee build and parse the same bytes.
// Readers never trust the payload: counts are clamped to what the buffer can hold, and a ball record
// with an id outside the table's balls or a position that is not a finite number is dropped (the
// rest of the message still applies).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/packet.h"

namespace rackmoor::wire::match {

constexpr int BALL_COUNT = 16;
constexpr int FOUL_TEXT_LENGTH = 200;
constexpr double OFF_TABLE = -100.0;  // the coordinates reported for a pocketed ball

struct CBallRecord {
  int Id = 0;
  double X = 0.0;
  double Y = 0.0;
  int Alive = 0;  // 1 on the table
  bool operator==(const CBallRecord&) const = default;
};

// A ball record that can be applied: id 0..15 and finite coordinates.
bool IsValidBall(const CBallRecord& b);

// 700: the player to move.
struct CTurn {
  int ClientId = 0;
  int TurnTime = 0;
  int Break = 0;
  int Foul = 0;
  int CueId = 0;
  int LevelForce = 0;
  int LevelAim = 0;
  int LevelSpin = 0;
  int GameTime = 0;
};
CPacket WriteTurn(const CTurn& t);
CTurn ReadTurn(CPacket& p);

// 701: each player's match clock.
struct CClock {
  int ClientId = 0;
  int GameTime = 0;
};
CPacket WriteGameStart(const std::vector<CClock>& clocks);
std::vector<CClock> ReadGameStart(CPacket& p);

// 704: the rack.
CPacket WriteInitBalls(const std::vector<CBallRecord>& balls);
std::vector<CBallRecord> ReadInitBalls(CPacket& p);

// 702: the strike. From the client without the shooter, from the server with it in front.
struct CStrike {
  int ClientId = 0;  // server to client only
  double ForceX = 0.0;
  double ForceY = 0.0;
  double SpinX = 0.0;
  double SpinY = 0.0;
};
CPacket WriteStrikeRequest(const CStrike& s);
CStrike ReadStrikeRequest(CPacket& p);
CPacket WriteStrikeRelay(const CStrike& s);
CStrike ReadStrikeRelay(CPacket& p);
// All four doubles finite.
bool IsFinite(const CStrike& s);

// 703 from a client: the table it ended the shot with.
struct CShotReport {
  std::vector<CBallRecord> Balls;
  std::vector<int> Fallen;
  std::vector<int> Pocketed;
  int FirstFall = 0;
  int FirstTouchedBall = -1;
  int TouchedBall = 0;
  int TouchedCushion = 0;
  int BallsAtCushions = 0;
  int BallCount = 0;          // the count as sent, before invalid records were dropped
  bool operator==(const CShotReport&) const = default;
};
CPacket WriteShotReport(const CShotReport& r);
// The report of a table at rest. A template over the table type, so this codec needs no physics:
// the client and the referee build their reports with this one function.
template <class PoolT>
CShotReport ReportOfTable(const PoolT& pool) {
  CShotReport r;
  for (const auto& b : pool.BallList) {
    const bool on = b.IsAlive();
    r.Balls.push_back({b.Id, on ? b.Position.x : OFF_TABLE, on ? b.Position.y : OFF_TABLE, on ? 1 : 0});
  }
  r.BallCount = static_cast<int>(r.Balls.size());
  r.Fallen.assign(pool.BallsFall.begin(), pool.BallsFall.end());
  r.Pocketed.assign(pool.BallsInPocket.begin(), pool.BallsInPocket.end());
  r.FirstFall = pool.IsFirstFall ? 1 : 0;
  r.FirstTouchedBall = pool.FirstTouchId;
  r.TouchedBall = pool.IsTouchBall ? 1 : 0;
  r.TouchedCushion = pool.IsTouchCushion ? 1 : 0;
  for (int id : pool.TouchCushionBalls) r.BallsAtCushions += (id >= 1 && id < BALL_COUNT) ? 1 : 0;
  return r;
}
CShotReport ReadShotReport(CPacket& p);

// 703 from the server: the authoritative table, and whether the cue ball comes back (ball in hand).
struct CTableState {
  std::vector<CBallRecord> Balls;
  int RestoreBall0 = 0;
};
CPacket WriteTableState(const CTableState& t);
CTableState ReadTableState(CPacket& p);

// 716: a player's group and balls.
struct CPlayerBalls {
  int ClientId = 0;
  int StartIndex = 0;
  std::vector<int> Balls;
};
CPacket WriteInitPlayerBalls(const CPlayerBalls& b);
CPlayerBalls ReadInitPlayerBalls(CPacket& p);

// 717: balls that leave a player's list; AddBall8 puts the player on the 8-ball.
struct CRemoveBalls {
  int ClientId = 0;
  int AddBall8 = 0;
  std::vector<int> Balls;
};
CPacket WriteRemovePlayerBalls(const CRemoveBalls& r);
CRemoveBalls ReadRemovePlayerBalls(CPacket& p);

// 718: the foul flag and its text.
struct CFoul {
  int Flag = 0;
  std::string Text;
};
CPacket WriteShootFoul(const CFoul& f);
CFoul ReadShootFoul(CPacket& p);

// 720: a player who does not act.
struct CNoResponse {
  int ClientId = 0;
  int Seconds = 0;
};
CPacket WriteNoResponse(const CNoResponse& n);
CNoResponse ReadNoResponse(CPacket& p);

// 707: the result, one record per player, and whether a player left.
struct CResultRecord {
  int ClientId = 0;
  int Place = 0;
  double Gold = 0.0;
  double GoldAdd = 0.0;
  int Elo = 0;
  int EloAdd = 0;
  int Score = 0;
};
struct CGameResult {
  std::vector<CResultRecord> Players;
  int Exit = 0;
};
CPacket WriteGameResult(const CGameResult& r);
CGameResult ReadGameResult(CPacket& p);

// 34: a running game in one message.
struct CGameDataPlayer {
  int ClientId = 0;
  int StartIndex = -1;
  int GameTime = 0;
  std::vector<int> Balls;
};
struct CGameData {
  std::vector<CBallRecord> Balls;
  int RestoreBall0 = 0;
  std::vector<int> Dropped;  // read and dropped by the client
  std::vector<int> Killed;   // balls off the table
  std::vector<CGameDataPlayer> Players;  // two
  int TurnClientId = 0;
  int TurnTime = 0;
  int CueId = 0;
  int LevelForce = 0;
  int LevelAim = 0;
  int LevelSpin = 0;
};
CPacket WriteGameData(const CGameData& d);
CGameData ReadGameData(CPacket& p);

// 712 to 715: the aim mirrors (no sender: the server relays them to the opponent only).
CPacket WriteUpdateCue(double r);
CPacket WriteUpdateSpin(double x, double y);
CPacket WriteUpdateForce(double d);
CPacket WriteUpdateBall0(double x, double y, int finished);
struct CAim {
  double A = 0.0;
  double B = 0.0;
  int Finished = 0;
};
// Reads any of 712 to 715 by the packet's id; false when a value is not finite.
bool ReadAim(CPacket& p, CAim& out);

}  // namespace rackmoor::wire::match

// The client and the referee call it by this name.
namespace matchwire = rackmoor::wire::match;
