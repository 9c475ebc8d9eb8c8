// The game server: a fixed pool of threads running one Asio event loop, the listening socket, the
// sessions, the store and the metrics endpoint. Stop() drains: no new connections or requests, every
// answer already due (and its commit) goes out, then the loop ends.
#pragma once
#include <asio.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/cluster.h"
#include "server/config.h"
#include "server/dispatch.h"
#include "server/match_service.h"
#include "server/metrics.h"
#include "server/services.h"
#include "server/store.h"
#include "server/tls.h"

namespace rackmoor::server {

class Session;

struct ServerOptions {
  std::string ListenHost = "127.0.0.1";
  int ListenPort = 2025;  // 0: any free port (tests); -1: no plain listener (TLS only)
  TlsOptions Tls;         // a TLS listener beside (or instead of) the plain one
  std::string MetricsHost;
  int MetricsPort = -1;  // -1: no metrics endpoint
  StoreOptions Store;
  GameConfig Config = DefaultConfig();
  MatchOptions Match;
  // A cluster node: the bus URL (nats://HOST:PORT) and this node's name. Empty: one server alone.
  std::string BusUrl;
  ClusterOptions Cluster;
  // Tests: join this in-process bus instead of NATS (BusUrl is then ignored).
  std::shared_ptr<LocalBusHub> LocalBus;
};

class Server {
 public:
  // Opens the store; throws std::runtime_error with the reason when it cannot.
  explicit Server(ServerOptions Options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts the threads; throws when the address cannot be bound.
  void Start();
  // SIGTERM and SIGINT call Stop().
  void HandleSignals();
  // Drains and stops; any thread, any number of times.
  void Stop();
  // Blocks until the server has stopped.
  void Wait();

  int Port() const { return BoundPort; }  // -1: no plain listener
  int TlsPort() const { return BoundTlsPort; }  // -1: no TLS listener
  int MetricsPort() const { return BoundMetricsPort; }
  Services& Core() { return *Svc; }
  DispatchTable& Table() { return Handlers; }
  asio::io_context& Io() { return Loop; }
  MatchService& MatchTables() { return *Matches; }
  // Null unless the server is a cluster node.
  Cluster* Nodes() { return Peers.get(); }

 private:
  void Accept(asio::ip::tcp::acceptor& From, asio::ssl::context* Tls);
  void AcceptMetrics();
  void DrainAndStop();
  void JoinCluster();

  ServerOptions Opt;
  asio::io_context Loop;
  asio::executor_work_guard<asio::io_context::executor_type> Work;
  asio::ip::tcp::acceptor Acceptor;
  asio::ip::tcp::acceptor TlsAcceptor;
  asio::ip::tcp::acceptor MetricsAcceptor;
  std::unique_ptr<asio::ssl::context> TlsContext;
  asio::signal_set Signals;
  std::unique_ptr<Store> Db;
  Metrics Stats;
  SessionRegistry Online;
  SimulatedSocialProvider Social;
  EmptyTableDirectory NoTables;
  std::unique_ptr<Services> Svc;
  std::unique_ptr<MatchService> Matches;
  std::unique_ptr<Cluster> Peers;
  DispatchTable Handlers;
  std::vector<std::thread> Threads;
  std::thread Stopper;
  std::mutex M;
  std::vector<std::weak_ptr<Session>> Sessions;
  std::atomic<bool> Stopping{false};
  std::atomic<bool> Stopped{false};
  bool Waited = false;  // under M
  int BoundPort = -1;
  int BoundTlsPort = -1;
  int BoundMetricsPort = -1;
};

}  // namespace rackmoor::server
