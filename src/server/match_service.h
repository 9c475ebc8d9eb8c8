// The server's 8-ball tables: the matchmaking queue by stake, joins by table and by invitation,
// the house player, and the tables themselves (referee::CMatch), which judge every shot. One lock
// guards all tables: a handler or the tick takes it, feeds the table, and the table's answers are
// handed to the sessions' strands. Results are committed in one store unit before they go out.
#pragma once
#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "physics/table_layout.h"
#include "referee/match.h"
#include "server/cluster.h"
#include "server/services.h"
#include "wire/packet.h"

namespace rackmoor::server {

class Session;

struct MatchOptions {
  bool HousePlayers = true;      // seat the server's bot when nobody comes
  double HouseWaitSeconds = 15;  // how long a lone player waits for a person first
  double HouseThinkSeconds = 2;  // the house player's pause before a strike
  double TickSeconds = 0.1;
  double DefaultStake = 100;     // when the configuration has no channel
  std::string TableLayoutPath;   // empty: the shipped layout
  referee::CMatchConfig Table;
  // Running games are checkpointed in the store at every turn; when a server is gone (no heartbeat
  // for LeaseSeconds) another one takes its games over as their players sign in there.
  std::string Node = "node";     // this server's name in a cluster
  double LeaseSeconds = 2;
  double HeartbeatSeconds = 0.5;
  double ClaimRetrySeconds = 0.5;  // a player whose game's server may still be alive asks again
};

// Totals over every table, for the metrics, the tests and the load tool.
struct MatchTotals {
  int Tables = 0;
  int Playing = 0;
  long Shots = 0;
  long Desyncs = 0;
  long Refused = 0;
  long Games = 0;
  double RefereeSeconds = 0;
  long TakenOver = 0;  // games this server took over from another
  long Lost = 0;       // games another server took over from this one
};

class MatchService final : public TableDirectory, public IClusterTables {
 public:
  // Throws std::runtime_error when the table layout cannot be read.
  MatchService(asio::io_context& Io, Services& Core, MatchOptions Options);
  ~MatchService() override;

  void Start();
  void Stop();

  // Handlers (on the session's strand).
  void AutoJoin(Session& S);
  void JoinTable(Session& S, int TableId);
  void Message(Session& S, wire::CPacket& Packet);
  // Session events: a seat kept for a dropped player is handed back on sign-in. OpenMatch: what the
  // sign-in's read found (HasOpenMatch), or unknown.
  void SignedIn(Session& S, std::optional<bool> OpenMatch = std::nullopt);
  // Checkpoints older than this (unix ms) belong to games that are void: nobody resumes them.
  std::int64_t FreshAfter(std::int64_t NowMs) const;
  void Closed(Session& S);

  MatchTotals Totals();
  // The totals as metrics lines (Prometheus text).
  std::string MetricsText();

  // IClusterTables (match_relay.cpp): a seat whose player is connected to another node.
  void OnBusMessage(const bus::Message& M) override;
  void OnRemoteSignIn(const std::string& Node, AccountId Account, int ClientId) override;
  void OnNodeLost(const std::string& Node) override;
  void OnResync(const std::string& Node) override;

  // TableDirectory
  std::vector<TableSummary> OpenTables(int ChannelId) const override;
  std::vector<TableSummary> FeaturedTables() const override;
  int TableOf(AccountId Player) const override;

 private:
  class Host;
  struct Table {
    std::unique_ptr<referee::CMatch> Match;
    double CreatedAt = 0;
    double HouseStrikeAt = -1;  // the house player's strike is due then
    std::int64_t Epoch = 1;     // this server's hold on the running game (raised by a takeover)
    std::int64_t Seq = 0;       // checkpoints written
    bool DropWhenReplayed = false;  // dropped while its strike was re-played: the next tick drops it
  };

  double Now() const;
  double StakeFor(double Gold) const;
  void Seat(std::shared_ptr<Session> S, const AccountRecord& A, int TableId, bool MayJoinElsewhere = true);
  referee::CPlayerInfo PlayerOf(const Session& S, const AccountRecord& A) const;
  referee::CPlayerInfo PlayerOf(int ClientId, const AccountRecord& A) const;
  void Tick();
  void ArmTick();
  void Drop(int TableId);
  // Message under the lock; strikes it queued are re-played by Message once the lock is let go.
  void MessageLocked(Session& S, wire::CPacket& Packet);
  // One message of a seated client at its table (the lock is held). Fault reports a refusal.
  void AtTable(int ClientId, wire::CPacket& Packet, const std::function<void(const std::string&)>& Fault);

  // ---- Cluster (match_relay.cpp; the lock is held unless said otherwise) ----
  // The owning node's side: frames for a client connected elsewhere go over the bus.
  bool SendRemote(int ClientId, const wire::CPacket& Packet);
  // The relaying node's side: a client seated at another node's table has its frames forwarded.
  bool RelayIfSeatedElsewhere(Session& S, wire::CPacket& Packet);
  // Asks another node's open table at Stake to seat the player; false when there is none.
  bool JoinElsewhere(const std::shared_ptr<Session>& S, const AccountRecord& A, double Stake);
  void RelayClosed(Session& S);
  void AdvertiseOpenTables();
  void ExpirePendingJoins(double Now);
  void LeftTable(int ClientId);
  void SeatRemote(const bus::Message& M, const AccountRecord& A);  // the lock is not held
  // A game taken over here: the other player, still connected (here or on another node), is
  // handed the seat now instead of waiting for a sign-in that will not come.
  void BringBackOpponent(int TableId, AccountId Adopter);
  void HandSeatTo(int TableId, const std::string& Node, AccountId Account, int ClientId);
  void Commit(const referee::CMatchResult& Result, std::function<void(bool, double, double)> Done);
  void SaveCheckpoint(int TableId);
  // The game went to another server: the table goes, unless it moved on to another game meanwhile.
  void LostGame(int TableId, const referee::CMatch* Match, const std::string& GameKey);
  void Heartbeat(double Now);
  // A player signed in who sits at no table here: a game of theirs held by a server that is gone is
  // taken over (Attempt counts the tries while its holder might still be alive).
  void TryTakeover(const std::shared_ptr<Session>& S, int Attempt);
  void Adopt(Session& S, const MatchRecord& Game, const std::string& From);
  // The claim is over: a match asked for meanwhile is seated now unless the old game came back.
  void ClaimDone(Session& S, bool Resumed);
  // Back into this server's table of the account (of that game, when GameKey is given).
  bool RejoinLocal(Session& S, const std::string& GameKey = "");

  asio::io_context& Io;
  Services& Core;
  MatchOptions Opt;
  TableLayout Layout;
  std::unique_ptr<Host> HostImpl;
  asio::steady_timer Timer;
  std::chrono::steady_clock::time_point Epoch = std::chrono::steady_clock::now();
  bool Stopped = false;

  mutable std::mutex M;
  std::map<int, Table> Tables;
  std::unordered_map<int, std::weak_ptr<Session>> Clients;  // session id -> session
  std::unordered_map<int, int> TableOfClient;
  int NextTable = 1;
  int NextHouseId = -1;
  std::uint64_t Seed;
  std::string Run;    // this run's nonce: match keys are unique over every server and restart
  std::string Owner;  // Node/Run, the holder the store knows
  double LastBeat = -1e9;
  long TakenOver = 0, LostGames = 0;
  // Accounts whose earlier game is being looked for in the store; a match they ask for meanwhile
  // waits (table id asked for, -1: none), so they do not sit at two tables. Client is the connection
  // whose sign-in looks: it ends the claim, or its closing does (the store's answer then never
  // comes back to it).
  struct Claim {
    int Asked = -1;
    int Client = 0;
  };
  std::unordered_map<AccountId, Claim> Claiming;
  MatchTotals Retired;  // counters of tables already closed
  // Strike relay on the server: from the strike's handler being entered (lock wait included) to
  // the relay handed to the sessions. The latest samples, a bounded ring.
  std::chrono::steady_clock::time_point StrikeIn{};
  std::vector<float> RelayMs;
  std::size_t RelayNext = 0;

  // Seats here whose player is connected to another node: client id -> that node and account.
  struct RemoteSeat {
    std::string Node;
    AccountId Account = 0;
  };
  std::unordered_map<int, RemoteSeat> RemoteClients;
  // Players connected here who sit at another node's table: client id -> that node.
  std::unordered_map<int, std::string> SeatedElsewhere;
  // Players waiting for another node's answer to a join (else they are seated here).
  struct PendingJoin {
    std::string Node;
    AccountRecord Account;
    double Deadline = 0;
  };
  std::unordered_map<int, PendingJoin> PendingJoins;
};

}  // namespace rackmoor::server
