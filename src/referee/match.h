// One 8-ball table on the server: its seats, the ready handshake, and the referee of every game
// played at it. The clients are only the physics of their own screens; this table re-plays every
// strike on its own copy (rules::CShotTable), judges the shot with the shared rules and sends the
// outcome, which both clients adopt. Nothing a client reports changes the outcome: a report that
// differs from the re-play is a desync, counted and logged.
//
// Not thread-safe: the owner serialises every call (one lock or one strand per table). Time is
// given in by the owner (seconds on a monotonic clock), so tests drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wire/match_codec.h"
#include "wire/packet.h"
#include "physics/table_layout.h"
#include "rules/eight_ball.h"
#include "rules/shot_table.h"
#include "referee/sim_client.h"

namespace referee {

using CPacket = rackmoor::wire::CPacket;

// Cue ratings run from 0 to this.
constexpr int kMaxCueLevel = 10;

// A player as the table needs to know it (filled from the account at sign-in).
struct CPlayerInfo {
  int ClientId = 0;
  std::int64_t AccountId = 0;
  std::string UserName;
  std::string RealName;
  int AvatarId = 0;
  double Gold = 0;
  int Elo = 1000;
  int Level = 1;
  int Exp = 0;
  std::string CountryCode;
  int CueId = 1;
  int LevelForce = 5;
  int LevelAim = 5;
  int LevelSpin = 5;
  bool IsHouse = false;  // played by the server's own bot
};

struct CMatchConfig {
  int TurnTime = 30;             // seconds per turn
  int MatchClock = 600;          // seconds of match time per player
  int NoResponseWarning = 10;    // seconds before the turn's end when the opponent is told
  double ReportGrace = 5.0;      // seconds after the re-played shot's own length for the reports
  double ReconnectGrace = 60.0;  // seconds a dropped player keeps the seat in a running game
  double FeeRatio = 0.1;         // the house's share of the pot
  int EloK = 32;
  int MaxAimPerTurn = 2000;      // aim messages accepted per turn (flood guard)
  double AimInterval = 0.05;     // at most one relayed cue, power or spin update per interval
  int WaitingStageTime = 10;     // seconds of the waiting stage after a game (rematch or leave)
  int HouseLevel = 1;            // the house player's opponent level, 1 (the plain planner) to 5
};

// What a finished game changes, committed in one transaction before the result goes out.
struct CMatchResult {
  std::string GameId;
  int TableId = 0;
  double Stake = 0;
  double Fee = 0;  // to the house ledger
  bool Exit = false;
  struct Side {
    std::int64_t AccountId = 0;
    bool IsHouse = false;
    int Place = 0;  // 1 winner
    double GoldAdd = 0;
    int EloBefore = 0;
    int EloAdd = 0;
  };
  Side Players[2];
};

// What a table needs from the server around it.
class IMatchHost {
 public:
  virtual ~IMatchHost() = default;
  virtual void Send(int ClientId, const CPacket& Packet) = 0;
  virtual void Log(const std::string& Line) = 0;
  // Runs the result's store transaction; Done(ok, gold after for each side) once it is durable.
  virtual void CommitResult(const CMatchResult& Result, std::function<void(bool Ok, double Gold0, double Gold1)> Done) = 0;
  // The house player of this table has a turn: the host plans it (with the bot) and strikes.
  virtual void HouseTurn(int /*TableId*/) {}
  // A turn began: the table is at rest and Checkpoint() holds the whole game (the host stores it so
  // that another server can take the game over).
  virtual void TurnBegan(int /*TableId*/) {}
  // A strike's re-play. Run touches nothing but the table's own physics, so a host whose tables
  // are guarded by a lock may run it after letting go of that lock (other tables go on meanwhile);
  // Finish must then run under the lock again, once Run has returned. The table refuses to be
  // dropped in between (Simulating()). By default both run at once.
  virtual void Simulate(std::function<void()> Run, std::function<void()> Finish) {
    Run();
    Finish();
  }
};

// Trust counters, per table (the load tool and the tests read them).
struct CMatchStats {
  int Shots = 0;
  int Desyncs = 0;
  int Refused = 0;
  int Games = 0;
  double RefereeSeconds = 0;  // time spent re-playing strikes
};

// MT_GAME_CLIENT_JOIN for one client: a seated player (Chair 0 or 1) or a spectator (Chair -1).
CPacket WriteClientJoin(const CPlayerInfo& Player, int Chair, bool Owner, bool Viewer);

class CMatch {
 public:
  enum class EStage { Waiting, Playing, Judging, Committing, Result };

  CMatch(const CMatchConfig& Config, const TableLayout& Layout, int TableId, double Stake, std::uint64_t Seed,
         IMatchHost& Host);

  int TableId() const { return tableId_; }
  double Stake() const { return stake_; }
  EStage Stage() const { return stage_; }
  int PlayerCount() const;
  bool HasClient(int ClientId) const { return SeatOf(ClientId) >= 0; }
  bool HasAccount(std::int64_t AccountId) const;
  bool HasHouse() const;
  bool IsFull() const { return PlayerCount() == 2; }
  // A game is running or being settled: leaving now forfeits it.
  bool InGame() const { return stage_ == EStage::Playing || stage_ == EStage::Judging; }
  // A strike is being re-played (see IMatchHost::Simulate): the table must not be destroyed.
  bool Simulating() const { return simulating_; }
  const CMatchStats& Stats() const { return stats_; }
  const rules::CShotTable& Table() const { return table_; }
  // Spectators: they get every message the table sends to all, never a seat, and what they send
  // is refused (spectators.cpp).
  std::vector<int> Viewers;
  static constexpr int MAX_VIEWERS = 255;  // the lobby counts them in one byte
  // The client watches: the join answer, the seats, its own spectator join and, while a game runs,
  // the running table (MT_GAME_DATA). False for a seated client, one already watching, or a full
  // gallery.
  bool Watch(const CPlayerInfo& Viewer, double Now);
  // The spectator goes (quit or dropped): it is told, and nothing more reaches it.
  void StopWatching(int ClientId);
  bool IsViewer(int ClientId) const;
  int CountViewer() const { return static_cast<int>(Viewers.size()); }
  // The player in a chair (0 or 1), or null when it is free: what the lobby lists show.
  const CPlayerInfo* PlayerAt(int Chair) const;

  // Seats a player: the join answer and the seat messages go out. -1 when the table is full.
  int Seat(const CPlayerInfo& Player, double Now);
  // A match message from a seated client (39, 103, 2, 305, 702, 703, 712 to 715). Messages
  // from anyone else, or at the wrong time, are refused and logged.
  void OnMessage(int ClientId, CPacket& Packet, double Now);
  // The player leaves (quit or the grace period ran out): a running game is forfeited.
  void Leave(int ClientId, double Now);
  // The connection dropped: the seat is kept for the grace period while a game runs.
  void Dropped(int ClientId, double Now);
  // The same account signed in again: the seat takes the new client id, and the client gets the
  // join answer, the seats and the running game.
  bool Rejoin(const CPlayerInfo& Player, double Now);
  // Turn time-outs, late reports, reconnect grace; call a few times per second.
  void Tick(double Now);
  // The house player's strike (planned by the host).
  void HouseStrike(const matchwire::CStrike& Strike, double Now);
  // For the host's planning: the house seat's group.
  int HouseGroup() const;
  // The house player's stroke on the table as it stands, planned by the project's bot.
  matchwire::CStrike PlanHouseStrike();
  // True while it is the house player's turn to strike.
  bool HouseOnTurn() const;

  // The match's name over every server; a game's id (the result's GameId) is "<key>-<game>".
  void SetMatchKey(std::string Key) { matchKey_ = std::move(Key); }
  const std::string& MatchKey() const { return matchKey_; }
  std::string GameKey() const;
  // Account ids in the two chairs (0 for a free chair or the house player).
  std::int64_t AccountAt(int Chair) const;
  // The running game at the start of its turn, as bytes: the whole table (every ball's state,
  // the tray, the shot and frame records), seats, groups, clocks, turn, break and ball in hand.
  // Empty outside a running turn.
  std::string Checkpoint() const;
  // Takes over a game from a checkpoint (this table must be new, built from the same layout): the
  // seats are kept for players who have to sign in again (Rejoin) within the reconnect grace from
  // Now, and the turn restarts with its full time. The next strike re-plays exactly as it would
  // have on the table that wrote the checkpoint. False (nothing changed) for bytes that are not a
  // checkpoint.
  bool Restore(std::string_view Bytes, double Now);

 private:
  struct Seat_ {
    bool InUse = false;
    CPlayerInfo Player;
    bool Ready = false;
    bool Connected = true;
    double DroppedAt = 0;
    double GameTime = 0;  // seconds left on the match clock (the wire carries whole seconds)
    int Score = 0;      // games won at this table
    rules::CSeat Balls;
    bool Reported = false;
    int AimCount = 0;
    double LastAim = -1e9;
  };

  int SeatOf(int ClientId) const;
  int Other(int Chair) const { return 1 - Chair; }
  void SendTo(int Chair, const CPacket& Packet);
  void SendAll(const CPacket& Packet);
  void Refuse(int ClientId, const std::string& Why);
  CPacket JoinPacket(int Chair) const;
  CPacket JoinResult() const;
  CPacket StagePacket(int Stage, int Time) const;

  void StartGame(double Now);
  void BeginTurn(int Chair, bool Foul, double Now);
  void OnStrike(int Chair, const matchwire::CStrike& Strike, double Now);
  void FinishStrike(std::uint64_t Shot, bool Rested, double Seconds, bool NobodyReports, double Now);
  void OnReport(int Chair, CPacket& Packet);
  void CheckReport(int Chair, const matchwire::CShotReport& Report);
  void OnAim(int Chair, CPacket& Packet, double Now);
  void Judge(double Now);
  void TurnTimeout(double Now);
  // The mover's match clock ran out: the frame is lost.
  void ClockOut(double Now);
  // The mover's clock less the time this turn has taken so far.
  double ClockLeft(double Now) const;
  // Whole seconds for the clients: a clock that shows 00:00 has run out.
  static int ClockSeconds(double Seconds);
  // Someone asked for a rematch: a player who can no longer pay the stake is told so and let go.
  bool RefuseBrokeRematch(double Now);
  void EndGame(int Winner, bool Exit, double Now);
  matchwire::CTableState TableState() const;
  matchwire::CGameData GameData() const;
  std::vector<matchwire::CBallRecord> Balls() const;

  CMatchConfig config_;
  int tableId_;
  double stake_;
  std::uint64_t seed_;
  IMatchHost& host_;
  rules::CShotTable table_;
  Seat_ seats_[2];
  int owner_ = -1;
  EStage stage_ = EStage::Waiting;
  double stageSince_ = 0;
  int games_ = 0;
  std::string matchKey_;
  bool foul_ = false;       // the running turn began after a foul

  // The running game.
  int turn_ = -1;           // chair on turn
  double turnStart_ = 0;
  bool warned_ = false;
  bool ballInHand_ = false;
  bool break_ = false;
  bool struck_ = false;
  double judgeAt_ = 0;      // latest time to judge the struck shot
  bool waitForShot_ = false;  // no client reports this shot: judge when it has run its time
  matchwire::CShotReport expected_;
  CMatchStats stats_;
  // While a strike is re-played the table is the re-play's alone: reports wait for its result,
  // and a player who comes back meanwhile is shown the balls as they stood before the strike.
  bool simulating_ = false;
  std::uint64_t shot_ = 0;  // the strike being re-played; a game that ended meanwhile changes it
  matchwire::CShotReport early_[2];
  bool hasEarly_[2] = {false, false};
  std::vector<matchwire::CBallRecord> ballsBefore_;
  std::vector<int> killedBefore_;
};

// The Elo change of the winner against the loser (the loser loses as much).
int EloGain(int WinnerElo, int LoserElo, int K);

}  // namespace referee
