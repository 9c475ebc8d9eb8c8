// One server node's place in a cluster: who is signed in where (presence), frames for players on
// other nodes (invitations, friend and mail notifications), and the plumbing the tables use to seat
// and relay a player whose connection is on another node.
//
// Threads: the bus calls in on its own threads; every message is posted into the event loop (on one
// strand, so the order of the bus is kept) through a bounded count, and a message past the bound is
// dropped and counted. Presence is read from any strand under a mutex.
//
// Local sign-ins and sign-outs are not sent one by one: they wait in a list that goes out as one
// Presence message after PresenceFlushSeconds (or at once when it is full). Everything this node
// publishes goes through one lock that sends that list first, so a peer never gets a message about
// a player (a seat's Join, a relayed frame) before the sign-in it depends on.
#pragma once
#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/bus.h"
#include "server/bus_message.h"
#include "server/store.h"
#include "wire/packet.h"

namespace rackmoor::server {

struct Services;

struct ClusterOptions {
  std::string Node;
  double BeatSeconds = 1.0;    // how often a node says it is alive
  double ExpireSeconds = 3.5;  // a node not heard from this long is gone, with its players
  int SnapshotEveryBeats = 15;  // a full presence also goes out now and then, in case one was lost
  int MaxQueued = 100000;       // bus messages waiting for the event loop
  // Sign-ins and sign-outs wait at most this long to go out together (0: each at once), and a
  // list this long goes out at once (it also bounds the message: 21 bytes an entry).
  double PresenceFlushSeconds = 0.015;
  int PresenceBatchMax = 2000;
};

// The tables' side of the cluster (the match service implements it). Called on the cluster's strand.
class IClusterTables {
 public:
  virtual ~IClusterTables() = default;
  virtual void OnBusMessage(const bus::Message& M) = 0;
  // A player signed in on another node (or was seen again after that node's link came back).
  virtual void OnRemoteSignIn(const std::string& Node, AccountId Account, int ClientId) = 0;
  virtual void OnNodeLost(const std::string& Node) = 0;
  // Node's link to the bus came back (empty: this node's own): frames relayed through it meanwhile
  // may be lost, so its seats are handed over again with the whole game.
  virtual void OnResync(const std::string& Node) = 0;
};

struct ClusterCounters {
  long Received = 0;
  long Published = 0;
  long PublishFailed = 0;
  long Malformed = 0;
  long Overflowed = 0;
  int Peers = 0;
  int RemotePlayers = 0;
  int RemoteOpenTables = 0;
  bool Linked = false;
};

class Cluster {
 public:
  Cluster(asio::io_context& Io, Services& Core, std::unique_ptr<Bus> B, ClusterOptions Options);
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  // Each node hands out client ids from its own block, so a seat relayed to another node's table
  // cannot collide with that node's own players.
  static int ClientIdBase(std::string_view Node);

  void Start();
  void Stop();
  const std::string& Node() const { return Opt.Node; }
  void SetTables(IClusterTables* T);

  // ---- Presence (any thread) ----
  // The other node that holds the account's connection, if any.
  std::optional<std::string> NodeOf(AccountId Account) const;
  bool OnlineElsewhere(AccountId Account) const { return NodeOf(Account).has_value(); }
  // The other node and the client id there, if any.
  std::optional<std::pair<std::string, int>> Locate(AccountId Account) const;
  std::vector<std::string> Peers() const;
  // The session registry reports local sign-ins and sign-outs here.
  void LocalSignedIn(AccountId Account, int ClientId);
  void LocalSignedOut(AccountId Account, int ClientId);

  // ---- Reaching players on other nodes (any thread) ----
  // Hands the frame to the node holding the account; false when it is online nowhere else.
  bool DeliverTo(AccountId Account, const wire::CPacket& Packet);
  // New mail for the account: its connection, here or on another node, gets the unread count.
  void NotifyMail(AccountId Account);

  // ---- For the tables (any thread) ----
  bool SendTo(const std::string& Node, bus::Message M);
  bool Broadcast(bus::Message M);
  // The open tables this node advertises; sent at once and with every beat.
  void AdvertiseTables(std::vector<bus::OpenTable> Tables);
  // Open tables of the other nodes at Stake, oldest advert first.
  std::vector<std::pair<std::string, int>> RemoteOpenTables(double Stake) const;

  ClusterCounters Counters() const;
  std::string MetricsText() const;

 private:
  struct Remote {
    std::string Node;
    int ClientId = 0;
    double Stamp = 0;
  };
  struct Peer {
    std::chrono::steady_clock::time_point LastSeen;
    int ClientBase = 0;
    std::vector<bus::OpenTable> Tables;
    // A snapshot being received in parts.
    int PendingGen = -1;
    std::vector<bus::PresenceEntry> Pending;
  };

  void OnMessage(std::string_view Payload);
  void Handle(const bus::Message& M);
  void OnLink(bool Up);
  void Beat();
  void ArmBeat();
  void PublishSnapshot();
  void ApplySnapshot(const std::string& Node, std::vector<bus::PresenceEntry> Entries);
  void ApplyOn(const std::string& Node, AccountId Account, int ClientId, double Stamp);
  void ApplyOff(const std::string& Node, AccountId Account, int ClientId);
  void ForgetNode(const std::string& Node);
  void SeenNode(const std::string& Node, std::chrono::steady_clock::time_point Now);
  static double WallNow();
  bool Publish(const std::string& Subject, const bus::Message& M);
  // The rest hold PubM.
  bool SendLocked(const std::string& Subject, const bus::Message& M);
  void QueuePresenceLocked(const bus::PresenceChange& Change);
  void FlushPresenceLocked();
  void FlushPresence();

  Services& Core;
  std::unique_ptr<Bus> Link;
  ClusterOptions Opt;
  asio::strand<asio::io_context::executor_type> Exec;
  asio::steady_timer Timer;
  asio::steady_timer FlushTimer;  // on the strand
  std::shared_ptr<std::atomic<bool>> Alive = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<int>> Queued = std::make_shared<std::atomic<int>>(0);
  IClusterTables* Tables = nullptr;  // on the strand
  int Beats = 0;
  int SnapshotGen = 0;
  bool Stopped = false;
  bool SameNameLogged = false;

  // Held across every publish (taken before M, never while holding it): the order of the bus is
  // the order of this lock.
  std::mutex PubM;
  std::vector<bus::PresenceChange> PendingPresence;
  bool FlushArmed = false;

  mutable std::mutex M;  // presence, peers, local stamps, adverts, counters below
  std::unordered_map<AccountId, Remote> Where;
  std::unordered_map<AccountId, std::pair<int, double>> Local;  // account -> client id, sign-in stamp
  std::unordered_map<std::string, Peer> PeerNodes;
  std::vector<bus::OpenTable> OwnTables;
  std::atomic<long> Received{0}, Published{0}, PublishFailed{0}, Malformed{0};
  std::shared_ptr<std::atomic<long>> Overflowed = std::make_shared<std::atomic<long>>(0);
  bool DuplicateBlockLogged = false;
};

// New mail was stored for the account: its connection, on this node or (in a cluster) another one,
// gets the unread count. Any thread.
void NotifyNewMail(Services& Core, AccountId Account);

}  // namespace rackmoor::server
