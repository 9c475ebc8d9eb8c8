/*
 * Wires the store, services, matches and optional cluster together and serves plain, TLS and
 * metrics connections from one event loop run by several threads. The expected order is
 * construction, Start, Stop, Wait. Stop merely launches a thread that drains the sessions, closes
 * the store and ends the loop; Wait blocks until that has happened and joins the threads. M guards
 * Sessions, Stopper and Waited, which the loop threads, the stopping thread and outside callers
 * share.
 */
#include "server/server.h"

#include "server/rewards.h"

#include <chrono>
#include <stdexcept>

#include "server/log.h"
#include "server/passwords.h"
#include "server/session.h"

namespace rackmoor::server {

namespace {

// Whole seconds of wall-clock time, handed to the services as their clock.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One scrape of the metrics endpoint: read the request head (bounded), answer, close.
class MetricsExchange : public std::enable_shared_from_this<MetricsExchange> {
 public:
  // The 4096-byte cap on Buf bounds the request head: a longer one ends the read with an error,
  // and the exchange is dropped without an answer.
  MetricsExchange(asio::ip::tcp::socket S, std::string Body) : Socket(std::move(S)), Text(std::move(Body)), Buf(4096) {}
  // Needs an object owned by a shared_ptr. Each handler captures self, which keeps the socket and
  // buffers alive until the write completes; Reply is a member because async_write does not copy
  // the bytes.
  void Start() {
    asio::async_read_until(Socket, Buf, "\r\n\r\n", [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
      if (ec) return;
      self->Reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4\r\nContent-Length: " +
                    std::to_string(self->Text.size()) + "\r\nConnection: close\r\n\r\n" + self->Text;
      asio::async_write(self->Socket, asio::buffer(self->Reply), [self](const asio::error_code&, std::size_t) {
        asio::error_code ignored;
        self->Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      });
    });
  }

 private:
  asio::ip::tcp::socket Socket;
  std::string Text;
  asio::streambuf Buf;
  std::string Reply;
};

}  // namespace

Server::Server(ServerOptions Options)
    : Opt(std::move(Options)),
      Work(asio::make_work_guard(Loop)),
      Acceptor(Loop),
      TlsAcceptor(Loop),
      MetricsAcceptor(Loop),
      Signals(Loop) {
  if (!InitCrypto()) throw std::runtime_error("libsodium cannot start (no random source)");
  Db = OpenStore(Opt.Store);
  // Services and MatchService refer to each other, so Services is built first with placeholders
  // and its pointers are filled in once Matches exists.
  Svc = std::unique_ptr<Services>(new Services{*Db, Opt.Config, Online, Stats, Social, &NoTables, {}, UnixNow, nullptr, nullptr});
  Svc->NextClientId = 1;
  Matches = std::make_unique<MatchService>(Loop, *Svc, Opt.Match);
  Svc->Matches = Matches.get();
  Svc->Tables = Matches.get();
  Svc->Rewards = std::make_shared<RewardDesk>(Opt.Config.Rewards);
  if (Opt.LocalBus || !Opt.BusUrl.empty()) JoinCluster();
  RegisterAllFamilies(Handlers);
}

Server::~Server() {
  Stop();
  Wait();
  // Sessions still held somewhere must not report to a cluster that is about to go.
  Online.Changed = nullptr;
  Online.Elsewhere = nullptr;
}

// Runs before any session exists, so client ids start from this node's base instead of 1. A local
// bus takes precedence over a bus URL.
void Server::JoinCluster() {
  if (!bus::ValidNodeName(Opt.Cluster.Node))
    throw std::runtime_error("a cluster node needs a name of 1 to 32 letters, digits, '_' or '-' (--node)");
  std::unique_ptr<Bus> link;
  if (Opt.LocalBus) {
    link = Opt.LocalBus->Join();
  } else {
    std::string error;
    link = ConnectNats(Opt.BusUrl, Opt.Cluster.Node, error);
    if (!link) throw std::runtime_error(error);
  }
  Peers = std::make_unique<Cluster>(Loop, *Svc, std::move(link), Opt.Cluster);
  Svc->Nodes = Peers.get();
  Svc->NextClientId = Cluster::ClientIdBase(Opt.Cluster.Node);
  Cluster* c = Peers.get();
  // Both callbacks hold a raw pointer to the cluster, which is why the destructor clears them
  // before the members go away.
  Online.Changed = [c](AccountId Id, int ClientId, bool SignedIn) {
    if (SignedIn) c->LocalSignedIn(Id, ClientId);
    else c->LocalSignedOut(Id, ClientId);
  };
  Online.Elsewhere = [c](AccountId Id) { return c->OnlineElsewhere(Id); };
}

void Server::Start() {
  // Returns the port really bound, so asking for port 0 yields the one the system picked. The host
  // must be a numeric address, as make_address resolves no names.
  const auto listen = [&](asio::ip::tcp::acceptor& a, const std::string& host, int port) {
    asio::ip::tcp::endpoint ep(asio::ip::make_address(host), static_cast<unsigned short>(port));
    a.open(ep.protocol());
    a.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    a.bind(ep);
    a.listen(asio::socket_base::max_listen_connections);
    return static_cast<int>(a.local_endpoint().port());
  };
  // A negative port turns a listener off. The TLS context is built before any socket opens, so a
  // bad TLS setup keeps its own error text rather than being reported as a listening failure.
  if (Opt.Tls.ListenPort >= 0) TlsContext = MakeServerTlsContext(Opt.Tls);  // throws with the reason
  if (Opt.ListenPort < 0 && !TlsContext) throw std::runtime_error("no address to listen on");
  try {
    if (Opt.ListenPort >= 0) BoundPort = listen(Acceptor, Opt.ListenHost, Opt.ListenPort);
    if (TlsContext) BoundTlsPort = listen(TlsAcceptor, Opt.Tls.ListenHost, Opt.Tls.ListenPort);
    if (Opt.MetricsPort >= 0) BoundMetricsPort = listen(MetricsAcceptor, Opt.MetricsHost, Opt.MetricsPort);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot listen: ") + e.what());
  }
  // These only queue the first accepts; their handlers run once the threads below enter the loop.
  if (BoundPort >= 0) Accept(Acceptor, nullptr);
  if (BoundTlsPort >= 0) Accept(TlsAcceptor, TlsContext.get());
  if (BoundMetricsPort >= 0) AcceptMetrics();
  Matches->Start();
  if (Peers) Peers->Start();
  const int n = std::max(1, Opt.Config.Net.Threads);
  // The work guard keeps run() from returning while the loop is idle, so these threads last until
  // DrainAndStop ends the loop.
  for (int i = 0; i < n; ++i) Threads.emplace_back([this] { Loop.run(); });
  const std::string threads = " with " + std::to_string(n) + (n == 1 ? " thread" : " threads");
  if (BoundPort >= 0) LogInfo("listening on " + Opt.ListenHost + ":" + std::to_string(BoundPort) + threads);
  if (BoundTlsPort >= 0) LogInfo("listening with TLS on " + Opt.Tls.ListenHost + ":" + std::to_string(BoundTlsPort) + threads);
}

void Server::HandleSignals() {
  Signals.add(SIGTERM);
  Signals.add(SIGINT);
  // The handler runs on a loop thread, which Stop does not block because the draining happens on a
  // thread of its own. Cancelling Signals during shutdown arrives here as an error and is ignored.
  Signals.async_wait([this](const asio::error_code& ec, int sig) {
    if (ec) return;
    LogInfo("signal " + std::to_string(sig) + ": draining");
    Stop();
  });
}

// Keeps one accept pending per acceptor: each handler deals with its socket and then calls Accept
// again, also after refusing a connection at the limit. The chain ends when the acceptor is closed
// or Stopping is set.
void Server::Accept(asio::ip::tcp::acceptor& From, asio::ssl::context* Tls) {
  From.async_accept([this, &From, Tls](const asio::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec) {
      if (ec == asio::error::operation_aborted || Stopping) return;
      // Out of descriptors and the like: keep accepting, the next try may succeed.
      LogWarn("accept: " + ec.message());
      Accept(From, Tls);
      return;
    }
    if (Stopping) return;
    if (Stats.OpenConnections() >= Opt.Config.Net.MaxConnections) {
      Stats.Error(ErrorKind::BadField);
      LogWarn("connection refused: " + std::to_string(Opt.Config.Net.MaxConnections) + " connections open");
      asio::error_code ignored;
      socket.close(ignored);
    } else {
      const auto handshake = std::chrono::milliseconds(static_cast<std::int64_t>(Opt.Tls.HandshakeSeconds * 1000));
      auto s = Tls ? std::make_shared<Session>(std::move(socket), *Tls, handshake, *Svc, Handlers, Opt.Config.Net)
                   : std::make_shared<Session>(std::move(socket), *Svc, Handlers, Opt.Config.Net);
      {
        std::lock_guard lock(M);
        // The list holds weak pointers, so finished sessions leave expired entries behind. They
        // are swept only when they pile up: 1500 entries with 700 open connections are swept (1500
        // > 1400), with 800 open they are not. This avoids scanning the list on each accept.
        if (Sessions.size() > 1024 && Sessions.size() > 2 * static_cast<std::size_t>(Stats.OpenConnections())) {
          std::erase_if(Sessions, [](const std::weak_ptr<Session>& w) { return w.expired(); });
        }
        Sessions.push_back(s);
      }
      s->Start();
    }
    Accept(From, Tls);
  });
}

void Server::AcceptMetrics() {
  MetricsAcceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec) {
      if (ec != asio::error::operation_aborted && !Stopping) AcceptMetrics();
      return;
    }
    // The text is rendered at accept time, before the request is read, so the reply is the same
    // whatever path was asked for.
    std::make_shared<MetricsExchange>(std::move(socket), Stats.Render(Db->Stats()) + Matches->MetricsText() +
                                                             (Peers ? Peers->MetricsText() : std::string()))
        ->Start();
    AcceptMetrics();
  });
}

// The exchange lets just the first call start the thread; later calls return at once. Stopper is
// assigned under M because Wait polls it from another thread.
void Server::Stop() {
  if (Stopping.exchange(true)) return;
  std::lock_guard lock(M);
  Stopper = std::thread([this] { DrainAndStop(); });
}

// The order matters: matches and cluster stop first, then the sessions drain, then the store
// closes, and the loop goes last because the sessions need it to send their final answers.
void Server::DrainAndStop() {
  Matches->Stop();
  if (Peers) Peers->Stop();
  asio::post(Loop, [this] {
    asio::error_code ignored;
    Acceptor.close(ignored);
    TlsAcceptor.close(ignored);
    MetricsAcceptor.close(ignored);
    Signals.cancel(ignored);
  });
  // Strong references keep the sessions alive through the drain. M is released before Drain is
  // called, so accept handlers that need it are not held up.
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(M);
    for (auto& w : Sessions)
      if (auto s = w.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->Drain();
  // Every queued unit is committed and its answer handed to its strand before the store closes.
  Db->Close();
  // Sessions get about five seconds to finish by themselves, checked every 5 ms; whatever is still
  // open is then closed by force.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    bool open = false;
    for (auto& s : live) open = open || !s->IsClosed();
    if (!open || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (auto& s : live) s->Close("server stopped");
  live.clear();
  Work.reset();
  // Posted rather than called directly, so that the stop queues behind handlers already waiting.
  // Wait runs what is left over.
  asio::post(Loop, [this] { Loop.stop(); });
  Stopped = true;
}

// Blocks until someone has called Stop. It must not be called from a loop thread, since it joins
// them. A second caller finds Stopper already taken and sleeps until Waited is set.
void Server::Wait() {
  std::thread stopper;
  for (;;) {
    {
      std::lock_guard lock(M);
      if (Waited) return;
      if (Stopper.joinable()) {
        // Moved out under the lock but joined after it is released: DrainAndStop takes M itself,
        // so joining while holding it would deadlock.
        stopper = std::move(Stopper);
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stopper.join();
  for (auto& t : Threads)
    if (t.joinable()) t.join();
  Threads.clear();
  // Handlers posted after the loop stopped (a session's close, a table's last packets) hold
  // sessions; run them now, while the services the sessions point at still exist, instead of
  // letting the loop's destructor release them after those services are gone.
  Loop.restart();
  // A stopped loop runs nothing until restart() is called; poll() then runs the ready handlers
  // without waiting for new ones.
  Loop.poll();
  {
    std::lock_guard lock(M);
    Waited = true;
  }
  LogInfo("stopped");
}

}  // namespace rackmoor::server
