// What every handler can reach: the store, the game's data, the signed-in sessions, the counters, the
// social sign-in provider and the table directory. One instance per server, shared by all strands;
// each member is safe to use from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/config.h"
#include "server/metrics.h"
#include "server/store.h"

namespace rackmoor::server {

class RewardDesk;
class Cluster;

class Session;
class MatchService;

// The signed-in sessions by account, for presence, invitations and one session per account.
class SessionRegistry {
 public:
  // Binds the account to S and returns the session that had it before (to be closed), if any.
  std::shared_ptr<Session> Bind(AccountId Id, const std::shared_ptr<Session>& S);
  // Unbinds only when the account is still bound to S.
  void Unbind(AccountId Id, const Session* S);
  std::shared_ptr<Session> Find(AccountId Id) const;
  // Here or, in a cluster, on another node.
  bool IsOnline(AccountId Id) const { return Find(Id) != nullptr || (Elsewhere && Elsewhere(Id)); }
  int Count() const;
  std::vector<std::shared_ptr<Session>> All() const;

  // Set once before the server starts (a cluster node): told of every binding made and every one
  // removed, outside the lock; and asked whether an account is signed in on another node.
  std::function<void(AccountId, int ClientId, bool SignedIn)> Changed;
  std::function<bool(AccountId)> Elsewhere;

 private:
  mutable std::mutex M;
  std::unordered_map<AccountId, std::weak_ptr<Session>> Map;
};

// Social sign-in: turns an access token into the social network's user id and display name.
class SocialProvider {
 public:
  struct Identity {
    std::string SocialId;
    std::string Name;
  };
  virtual ~SocialProvider() = default;
  // nullopt for a token the provider does not vouch for. Called on a strand: must not block long.
  virtual std::optional<Identity> Verify(std::string_view Token) = 0;
};

// Accepts only tokens it issued itself (an HMAC over the id and name under a random key made at
// start-up), so tests and the load tool can sign in socially without a network.
class SimulatedSocialProvider final : public SocialProvider {
 public:
  SimulatedSocialProvider();
  std::string Issue(std::string_view SocialId, std::string_view Name) const;
  std::optional<Identity> Verify(std::string_view Token) override;

 private:
  std::string Key;
};

// A table as the lobby lists it. The match code keeps the tables; until it registers a directory
// the lobby has none.
struct TableSummary {
  struct Player {
    AccountId Account = 0;
    int ClientId = 0;
    std::string RealName;
    int AvatarId = 0;
    int FbAccount = 0;
    std::string FbId;
    int Elo = 0;
    std::string CountryCode;
  };
  int TableId = 0;
  int ChannelId = 0;
  int GameMode = 0;
  int Viewers = 0;
  int GoldBet = 0;
  std::vector<Player> Players;
};

class TableDirectory {
 public:
  virtual ~TableDirectory() = default;
  // Open tables of a channel (-1: every channel).
  virtual std::vector<TableSummary> OpenTables(int ChannelId) const = 0;
  // Tables worth watching on the home screen.
  virtual std::vector<TableSummary> FeaturedTables() const = 0;
  // The table the player sits at (an invitation names it), 0 when none.
  virtual int TableOf(AccountId Player) const = 0;
};

class EmptyTableDirectory final : public TableDirectory {
 public:
  std::vector<TableSummary> OpenTables(int) const override { return {}; }
  std::vector<TableSummary> FeaturedTables() const override { return {}; }
  int TableOf(AccountId) const override { return 0; }
};

struct Services {
  Store& Db;
  const GameConfig& Config;
  SessionRegistry& Online;
  Metrics& Stats;
  SocialProvider& Social;
  TableDirectory* Tables = nullptr;  // set by the match code; EmptyTableDirectory until then
  std::atomic<int> NextClientId{1};
  // Unix seconds; tests move it.
  std::function<std::int64_t()> Clock;
  // The tables (matchmaking, referee); null in a server built without them.
  MatchService* Matches = nullptr;
  // What gold claims may credit (handlers_rewards.cpp); shared by every connection.
  std::shared_ptr<RewardDesk> Rewards;
  // The other nodes (presence, notifications, relayed seats); null for a server on its own.
  Cluster* Nodes = nullptr;
};

}  // namespace rackmoor::server
