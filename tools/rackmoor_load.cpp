// rackmoor-load: simulated players speaking the real protocol to a game server from one process.
// Each player is a coroutine on one Asio loop; every request waits for its answer, and the tool
// reports throughput, latency percentiles per request kind and error counts as JSON.
#include <asio.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ssl.hpp>
#include <openssl/x509v3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "physics/table_layout.h"
#include "referee/sim_client.h"
#include "wire/framer.h"
#include "wire/match_codec.h"
#include "wire/packet.h"
#include "wire/protocol.h"

namespace rackmoor::load {

using namespace wire;
using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using TlsStream = asio::ssl::stream<tcp::socket>;
// A player's connection: plain, or TLS over TCP (--server tls://...).
using Link = std::variant<tcp::socket, TlsStream>;

constexpr const char* kUsage =
    "usage: rackmoor-load --server HOST:PORT[,HOST:PORT...] [options]\n"
    "  --server LIST      one server, or the nodes of a cluster: player i connects to node i mod n\n"
    "                     (in the match scenario both players of a pair go to one node);\n"
    "                     tls://LIST connects with TLS (certificate and address checked)\n"
    "  --server-cert FILE with TLS: trust only this PEM certificate (default: the system's store)\n"
    "  --clients N        simulated players (default 50)\n"
    "  --concurrency N    players active at once (default 50)\n"
    "  --scenario NAME    journey: every request family once per player (default)\n"
    "                     register: connect, register, disconnect, per player\n"
    "                     login: register the players first, then each logs in --rounds times\n"
    "                     idle: sign in every player and hold the connections for --hold seconds\n"
    "                     match: players pair up through matchmaking and play --rounds frames each\n"
    "                     with the bot through the real match messages (run the server with\n"
    "                     --house-players off so that every player meets another)\n"
    "  --rounds N         logins per player in the login scenario, frames in the match scenario (default 5)\n"
    "  --duration S       match scenario: players stop after S seconds, finished or not (default: no limit)\n"
    "  --metrics LIST     the servers' metrics endpoints: their match counters join the report\n"
    "                     (summed over the nodes; relay percentiles: the highest node's)\n"
    "                     (with --check, a desync fails the run)\n"
    "  --hold S           seconds to hold the idle connections (default 10)\n"
    "  --timeout-ms N     longest wait for one answer (default 10000)\n"
    "  --threads N        client threads, each with its share of the players (default 1)\n"
    "  --check            exit 1 on any error or unexpected answer\n";

struct Endpoint {
  std::string Host;
  unsigned short Port = 0;
};

struct Options {
  std::vector<Endpoint> Servers{{"127.0.0.1", 2025}};
  int Clients = 50;
  int Concurrency = 50;
  std::string Scenario = "journey";
  int Rounds = 5;
  int HoldSeconds = 10;
  int TimeoutMs = 10000;
  bool Check = false;
  int DurationSeconds = 0;
  std::vector<Endpoint> Metrics;
  int Threads = 1;
  bool Tls = false;
  std::string ServerCert;
  std::shared_ptr<asio::ssl::context> TlsContext;  // made once from the two above
};

// The client side of TLS: TLS 1.2 or newer, the peer checked against the pinned file (any certificate
// in it trusted as it stands) or the system's store.
std::shared_ptr<asio::ssl::context> MakeTlsContext(const std::string& CertFile) {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
  ctx->set_verify_mode(asio::ssl::verify_peer);
  if (CertFile.empty()) {
    ctx->set_default_verify_paths();
  } else {
    ctx->load_verify_file(CertFile);
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx->native_handle()), X509_V_FLAG_PARTIAL_CHAIN);
  }
  return ctx;
}

struct Stats {
  std::map<std::string, std::vector<double>> Latency;  // milliseconds per request kind
  std::map<std::string, int> Errors;
  int Unexpected = 0;
  void Error(const std::string& Kind) { ++Errors[Kind]; }
};

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

CPacket Identification(int Id) {
  CPacket p(Id);
  p.WriteString(PLATFORM, MAX_VERSION_LENGTH);
  p.WriteInt(CPID);
  p.WriteString(VERSION, MAX_VERSION_LENGTH);
  p.WriteString("0", MAX_SESSION_LENGTH);
  p.WriteString("rackmoor-load", MAX_SESSION_LENGTH);
  return p;
}

// Variadic rather than an initializer list: g++ 12 rejects an initializer list inside co_await.
template <class... V>
std::vector<std::uint8_t> Ints(int Id, V... Values) {
  CPacket p(Id);
  (p.WriteInt(Values), ...);
  return p.ToFrame();
}

std::vector<std::uint8_t> GoldClaim(double Amount) {
  CPacket p(MT_UPDATE_GOLD);
  p.WriteDouble(Amount);
  return p.ToFrame();
}

std::vector<std::uint8_t> Empty(int Id) { return CPacket(Id).ToFrame(); }

std::vector<std::uint8_t> Text(int Id, const std::string& Value, int Width) {
  CPacket p(Id);
  p.WriteString(Value, Width);
  return p.ToFrame();
}

// One player's connection: writes a request and reads frames until its answer arrives.
class Player {
 public:
  Player(Link S, Stats& Into, const Options& O) : Sock(std::move(S)), St(Into), Opt(O) {}

  awaitable<void> Write(asio::const_buffer Bytes) {
    if (auto* tls = std::get_if<TlsStream>(&Sock)) co_await asio::async_write(*tls, Bytes, use_awaitable);
    else co_await asio::async_write(std::get<tcp::socket>(Sock), Bytes, use_awaitable);
  }
  awaitable<std::size_t> ReadSome(asio::mutable_buffer Into) {
    if (auto* tls = std::get_if<TlsStream>(&Sock)) co_return co_await tls->async_read_some(Into, use_awaitable);
    co_return co_await std::get<tcp::socket>(Sock).async_read_some(Into, use_awaitable);
  }
  asio::any_io_executor Executor() {
    return std::visit([](auto& s) { return asio::any_io_executor(s.get_executor()); }, Sock);
  }

  // Request is a whole frame (Frame() below): packets themselves never cross a co_await.
  awaitable<std::unique_ptr<CPacket>> Ask(const std::string& Kind, std::vector<std::uint8_t> frame, int AnswerId) {
    const auto t0 = Clock::now();
    co_await Write(asio::buffer(frame));
    auto answer = co_await Await(AnswerId);
    St.Latency[Kind].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    co_return answer;
  }

  awaitable<std::unique_ptr<CPacket>> Await(int Id) {
    using namespace asio::experimental::awaitable_operators;
    for (;;) {
      auto p = std::make_unique<CPacket>();
      const auto r = Framer.GetPacketFromBuffer(*p);
      if (r == CPacketFramer::EResult::Error) throw Failure("bad frame from the server");
      if (r == CPacketFramer::EResult::Packet) {
        if (p->Id == Id) co_return p;
        continue;  // badges and other pushes
      }
      auto space = Framer.FreeSpace();
      asio::steady_timer timer(Executor(), std::chrono::milliseconds(Opt.TimeoutMs));
      auto result = co_await (ReadSome(asio::buffer(space.data(), space.size())) || timer.async_wait(use_awaitable));
      if (result.index() == 1) throw Failure("no answer " + std::to_string(Id) + " in time");
      Framer.Commit(std::get<0>(result));
    }
  }

  // The next frame of any kind; null when none came within the time-out.
  awaitable<std::unique_ptr<CPacket>> Next(int TimeoutMs) {
    using namespace asio::experimental::awaitable_operators;
    for (;;) {
      auto p = std::make_unique<CPacket>();
      const auto r = Framer.GetPacketFromBuffer(*p);
      if (r == CPacketFramer::EResult::Error) throw Failure("bad frame from the server");
      if (r == CPacketFramer::EResult::Packet) co_return p;
      auto space = Framer.FreeSpace();
      asio::steady_timer timer(Executor(), std::chrono::milliseconds(TimeoutMs));
      auto result = co_await (ReadSome(asio::buffer(space.data(), space.size())) || timer.async_wait(use_awaitable));
      if (result.index() == 1) co_return nullptr;
      Framer.Commit(std::get<0>(result));
    }
  }

  void Expect(bool Ok, const std::string& What) {
    if (!Ok) {
      ++St.Unexpected;
      throw Failure("unexpected answer: " + What);
    }
  }

  Link Sock;

 private:
  Stats& St;
  const Options& Opt;
  CPacketFramer Framer;
};

struct Account {
  std::string Name, Password;
};

// "HOST:PORT,HOST:PORT,...": numeric addresses (the tool connects without a resolver).
bool ParseEndpoints(const std::string& Text, std::vector<Endpoint>& Out) {
  std::vector<Endpoint> list;
  std::size_t from = 0;
  while (from <= Text.size()) {
    const std::size_t comma = std::min(Text.find(',', from), Text.size());
    const std::string item = Text.substr(from, comma - from);
    const auto colon = item.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const long port = std::strtol(item.c_str() + colon + 1, nullptr, 10);
    asio::error_code ec;
    asio::ip::make_address(item.substr(0, colon), ec);
    if (ec || port < 1 || port > 65535) return false;
    list.push_back({item.substr(0, colon), static_cast<unsigned short>(port)});
    from = comma + 1;
  }
  if (list.empty()) return false;
  Out = std::move(list);
  return true;
}

// Player i's node (several servers: the players are spread over them in turn).
awaitable<Link> Connect(const Options& O, int Player) {
  const Endpoint& e = O.Servers[static_cast<std::size_t>(Player) % O.Servers.size()];
  tcp::socket s(co_await asio::this_coro::executor);
  co_await s.async_connect(tcp::endpoint(asio::ip::make_address(e.Host), e.Port), use_awaitable);
  s.set_option(tcp::no_delay(true));
  if (!O.TlsContext) co_return Link(std::in_place_index<0>, std::move(s));
  TlsStream tls(std::move(s), *O.TlsContext);
  // The servers are given as addresses, so the certificate must name the address.
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls.native_handle()), e.Host.c_str()) != 1)
    throw Failure("cannot check the certificate against " + e.Host);
  co_await tls.async_handshake(asio::ssl::stream_base::client, use_awaitable);
  co_return Link(std::in_place_index<1>, std::move(tls));
}

awaitable<Account> Register(Player& P) {
  auto a = co_await P.Ask("register", Identification(MT_AUTO_REGISTER).ToFrame(), MT_AUTO_REGISTER);
  P.Expect(a->ReadInt() == 0, "registration refused");
  Account acc;
  acc.Name = a->ReadString(MAX_USERNAME_LENGTH);
  acc.Password = a->ReadString(MAX_PASSWORD_LENGTH);
  P.Expect(!acc.Name.empty() && acc.Password.size() >= 22, "registration without credentials");
  co_return acc;
}

std::vector<std::uint8_t> LoginFrame(const Account& A) {
  CPacket req(MT_LOGIN);
  req.WriteString(A.Name, MAX_USERNAME_LENGTH);
  req.WriteString(A.Password, MAX_PASSWORD_LENGTH);
  CPacket id = Identification(MT_LOGIN);
  for (int i = 0; i < id.BufferLength; ++i) req.PacketBuffer[static_cast<std::size_t>(req.BufferLength + i)] = id.PacketBuffer[static_cast<std::size_t>(i)];
  req.BufferLength += id.BufferLength;
  req.Length += id.BufferLength;
  return req.ToFrame();
}

awaitable<void> Login(Player& P, const Account& A) {
  auto r = co_await P.Ask("login", LoginFrame(A), MT_LOGIN_RESULT);
  P.Expect(r->ReadInt() == 0, "login refused");
}

// Home data, shop, profiles, a purchase with its selection, free gold and a quest claim.
awaitable<void> Journey(Player& P) {
  const Account acc = co_await Register(P);
  co_await Login(P, acc);
  co_await P.Ask("hot_game", Ints(MT_HOT_GAME, POOL_GAME_KIND), MT_HOT_GAME);
  auto mails = co_await P.Ask("mail_list", Empty(MT_MESSAGE), MT_MESSAGE);
  const int nMail = mails->ReadInt();
  if (nMail > 0) {
    const int mailId = mails->ReadInt();
    co_await P.Ask("mail_get", Ints(MT_GET_MESSAGE, mailId), MT_GET_MESSAGE);
  }
  auto detail = co_await P.Ask("user_detail", Ints(MT_USER_DETAIL_INFO, POOL_GAME_KIND), MT_USER_DETAIL_INFO);
  (void)detail;
  co_await P.Ask("quest_list", Empty(MT_QUEST_LIST), MT_QUEST_LIST);
  co_await P.Ask("friend_list", Empty(MT_FRIEND_LIST), MT_FRIEND_LIST);
  auto top = co_await P.Ask("top_users", Ints(MT_TOP_USERS, POOL_GAME_KIND, 1, 0), MT_TOP_USERS);
  top->Pos = 12;
  const int rows = top->ReadInt();
  const int someone = rows > 0 ? top->ReadInt() : 0;
  if (someone > 0) co_await P.Ask("user_info", Ints(MT_USER_INFO, someone), MT_USER_INFO);
  auto shop = co_await P.Ask("cue_shop", Empty(MT_BIA_SHOP), MT_BIA_SHOP);
  P.Expect(shop->ReadInt() > 1, "cue shop with fewer than two cues");
  co_await P.Ask("table_shop", Empty(MT_BIA_TABLES), MT_BIA_TABLES);
  // The cheapest cue not owned yet.
  shop->Pos = 0;
  const int n = shop->ClampCount(shop->ReadInt(), 4 + 30 + 16 + 8 + 8);
  int buy = 0;
  double price = 1e300;
  for (int i = 0; i < n; ++i) {
    const int id = shop->ReadInt();
    shop->ReadString(MAX_USERNAME_LENGTH);
    for (int k = 0; k < 4; ++k) shop->ReadInt();
    const double cost = shop->ReadDouble();
    const bool owned = shop->ReadInt() == 1;
    shop->ReadInt();
    if (!owned && cost < price) buy = id, price = cost;
  }
  P.Expect(buy > 0, "nothing to buy");
  auto bought = co_await P.Ask("buy_cue", Ints(MT_BIA_BUY_CUE, buy), MT_BIA_BUY_CUE);
  P.Expect(bought->ReadInt() == 0, "purchase refused");
  bought->ReadString(MAX_MAIL_LENGTH);
  bought->ReadInt();
  bought->ReadDouble();
  const double goldAfter = bought->ReadDouble();
  // The same purchase again must not charge twice.
  auto again = co_await P.Ask("buy_cue", Ints(MT_BIA_BUY_CUE, buy), MT_BIA_BUY_CUE);
  again->Pos = 4 + MAX_MAIL_LENGTH + 4 + 8;
  P.Expect(again->ReadIntAt(0) == 0 && again->ReadDoubleAt(4 + MAX_MAIL_LENGTH + 4 + 8) == goldAfter, "repeated purchase charged");
  auto sel = co_await P.Ask("select_cue", Ints(MT_BIA_SELECT_CUE, buy), MT_BIA_SELECT_CUE);
  P.Expect(sel->ReadInt() == 0, "selection refused");
  auto free = co_await P.Ask("free_gold", Empty(MT_FREE_XU), MT_FREE_XU);
  P.Expect(free->ReadInt() == 0, "free gold refused");
  co_await P.Ask("do_quest", Text(MT_DO_QUEST, "LikeFanpage", MAX_USERNAME_LENGTH), MT_NOTIFY_QUEST);
  const auto claim = Text(MT_CLAIM_QUEST, "LikeFanpage", MAX_PASSWORD_LENGTH);
  auto claimed = co_await P.Ask("claim_quest", claim, MT_CLAIM_QUEST);
  P.Expect(claimed->ReadInt() == 0, "quest claim refused");
  auto twice = co_await P.Ask("claim_quest", claim, MT_CLAIM_QUEST);
  P.Expect(twice->ReadInt() != 0, "quest paid twice");
  // A gold claim from the client credits nothing.
  auto g = co_await P.Ask("update_gold", GoldClaim(1e6), MT_UPDATE_GOLD);
  P.Expect(g->ReadDouble() == 0, "client gold claim credited");
}

const TableLayout& MatchLayout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    if (!r.Ok) throw std::runtime_error("table layout: " + r.Error);
    return r.Layout;
  }();
  return layout;
}

// Shots per second of the run, counted as they happen: the steady rate is read off the second half of
// the run, after the ramp (players registering and pairing up, which can take seconds under load), as
// the median second, so that one slow or fast second does not move it.
class ShotTimeline {
 public:
  explicit ShotTimeline(int Seconds) : Buckets(static_cast<std::size_t>(std::max(1, Seconds))) {}
  void Start() { T0 = Clock::now(); }
  void Add(int N) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - T0).count();
    if (N > 0 && s >= 0 && static_cast<std::size_t>(s) < Buckets.size()) Buckets[static_cast<std::size_t>(s)] += N;
  }
  // The median of the seconds [n/2, n).
  double SteadyRate() const {
    std::vector<int> late;
    for (std::size_t i = Buckets.size() / 2; i < Buckets.size(); ++i) late.push_back(Buckets[i].load());
    if (late.empty()) return 0;
    std::sort(late.begin(), late.end());
    const std::size_t m = late.size() / 2;
    return late.size() % 2 ? late[m] : 0.5 * (late[m - 1] + late[m]);
  }
  std::vector<int> PerSecond() const {
    std::vector<int> out;
    for (const auto& b : Buckets) out.push_back(b.load());
    return out;
  }

 private:
  Clock::time_point T0 = Clock::now();
  std::vector<std::atomic<int>> Buckets;
};

// One player of the match scenario: matchmaking, then frames played by the bot through the real
// match messages. The strike's relay is timed from the strike going out to its echo coming back.
awaitable<void> MatchPlayer(Player& P, const Options& O, Stats& St, std::atomic<int>& Frames, std::atomic<int>& Shots,
                            ShotTimeline& Timeline) {
  const Account acc = co_await Register(P);
  auto r = co_await P.Ask("login", LoginFrame(acc), MT_LOGIN_RESULT);
  P.Expect(r->ReadInt() == 0, "login refused");
  const int clientId = r->ReadInt();
  // On the heap, not in the coroutine's frame: the table's contact arrays are over-aligned and a
  // coroutine frame is not.
  auto simHolder = std::make_unique<referee::CSimClient>(MatchLayout(), clientId);
  referee::CSimClient& sim = *simHolder;
  sim.Rematch = O.Rounds > 1;
  Clock::time_point struck{};
  sim.OnStruck = [&struck] { struck = Clock::now(); };
  std::vector<std::uint8_t> join = Ints(MT_REQUEST_AUTO_JOIN_GAME, POOL_GAME_KIND);
  const auto asked = Clock::now();
  co_await P.Write(asio::buffer(join));
  bool matched = false;
  const bool capped = O.DurationSeconds > 0;
  const auto deadline = Clock::now() + (capped ? std::chrono::seconds(O.DurationSeconds) : std::chrono::seconds(1800));
  while (sim.Results < O.Rounds && Clock::now() < deadline) {
    // With a run length, a player waits no longer than two seconds past it: its opponent may have
    // stopped already, and the run's end must not wait out a long silence.
    int wait = O.TimeoutMs * 6;
    if (capped) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 2000;
      wait = static_cast<int>(std::clamp<long long>(left, 1, wait));
    }
    auto p = co_await P.Next(wait);
    // Past the run's length an opponent may have stopped already: silence ends the player too.
    if (!p && capped && Clock::now() >= deadline - std::chrono::seconds(O.DurationSeconds / 2)) break;
    if (!p) throw Failure("the table went silent");
    if (p->Id == MT_NOTIFY_ERROR) {
      // A long run of rematches can leave a player without the gold for the stake: that ends it.
      p->Pos = 0;
      if (p->ReadInt() == ERROR_NOT_ENOUGH_BET_MONEY) throw Failure("out of gold for the stake");
      throw Failure("matchmaking refused the player");
    }
    if (!matched && p->Id == pool::MT_BIA_GAME_START) {
      matched = true;
      St.Latency["match_found"].push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    }
    if (p->Id == pool::MT_BIA_PUSH && struck != Clock::time_point{}) {
      p->Pos = 0;
      if (p->ReadInt() == clientId) {
        St.Latency["strike_relay"].push_back(std::chrono::duration<double, std::milli>(Clock::now() - struck).count());
        struck = {};
      }
    }
    std::vector<CPacket> out;
    const int turnsBefore = sim.Turns;
    sim.OnPacket(*p, out);
    Shots += sim.Turns - turnsBefore;
    Timeline.Add(sim.Turns - turnsBefore);
    if (p->Id == pool::MT_BIA_GAME_RESULT) ++Frames;
    std::vector<std::uint8_t> bytes;
    for (const CPacket& o : out) {
      const auto f = o.ToFrame();
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    if (!bytes.empty()) co_await P.Write(asio::buffer(bytes));
  }
  if (sim.Results < O.Rounds && !capped) throw Failure("frames not finished in time");
}

// The server's match counters from its metrics endpoint (name -> value).
std::map<std::string, double> ScrapeOne(const Endpoint& E) {
  std::map<std::string, double> out;
  asio::io_context io;
  tcp::socket s(io);
  s.connect(tcp::endpoint(asio::ip::make_address(E.Host), E.Port));
  const std::string req = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
  asio::write(s, asio::buffer(req));
  std::string text;
  asio::error_code ec;
  std::array<char, 4096> buf{};
  for (;;) {
    const std::size_t n = s.read_some(asio::buffer(buf), ec);
    text.append(buf.data(), n);
    if (ec) break;
  }
  std::size_t at = 0;
  while ((at = text.find("rackmoor_match_", at)) != std::string::npos) {
    const std::size_t sp = text.find(' ', at), nl = text.find('\n', at);
    if (sp == std::string::npos || nl == std::string::npos || sp > nl) break;
    out[text.substr(at, sp - at)] = std::strtod(text.c_str() + sp + 1, nullptr);
    at = nl;
  }
  return out;
}

// Over every node: counters add up; a latency percentile is the worst node's.
std::map<std::string, double> ScrapeMatchMetrics(const Options& O) {
  std::map<std::string, double> out;
  for (const Endpoint& e : O.Metrics)
    for (const auto& [k, v] : ScrapeOne(e)) {
      const bool percentile = k.size() > 3 && k.compare(k.size() - 3, 3, "_ms") == 0;
      out[k] = percentile ? std::max(out[k], v) : out[k] + v;
    }
  return out;
}

class Runner {
 public:
  explicit Runner(const Options& O) : Opt(O) {}

  int Run() {
    const auto t0 = Clock::now();
    if (Opt.Scenario == "login") {
      Accounts.resize(static_cast<std::size_t>(Opt.Clients));
      Spawn([this](int i, Stats& st) -> awaitable<void> {
        Player p(co_await Connect(Opt, i), st, Opt);
        Accounts[static_cast<std::size_t>(i)] = co_await Register(p);
      });
      St.Latency.clear();
      Timed = Clock::now();
    } else {
      Timed = t0;
    }
    if (Opt.Scenario == "journey") {
      Spawn([this](int i, Stats& st) -> awaitable<void> {
        Player p(co_await Connect(Opt, i), st, Opt);
        co_await Journey(p);
      });
    } else if (Opt.Scenario == "register") {
      Spawn([this](int i, Stats& st) -> awaitable<void> {
        Player p(co_await Connect(Opt, i), st, Opt);
        co_await Register(p);
      });
    } else if (Opt.Scenario == "login") {
      Spawn([this](int i, Stats& st) -> awaitable<void> {
        for (int r = 0; r < Opt.Rounds; ++r) {
          Player p(co_await Connect(Opt, i), st, Opt);
          co_await Login(p, Accounts[static_cast<std::size_t>(i)]);
        }
      });
    } else if (Opt.Scenario == "match") {
      // Everyone at once: a player waits at its table until another one joins.
      Opt.Concurrency = Opt.Clients;
      // Two players in a row share a node, so that every node pairs its own players up.
      Timeline.Start();
      Spawn([this](int i, Stats& st) -> awaitable<void> {
        Player p(co_await Connect(Opt, i / 2), st, Opt);
        co_await MatchPlayer(p, Opt, st, Frames, Shots, Timeline);
      });
    } else if (Opt.Scenario == "idle") {
      // Every player stays connected for --hold seconds after its sign-in; all are active at once.
      std::atomic<int> signedIn{0};
      Opt.Concurrency = Opt.Clients;
      Spawn([this, &signedIn](int i, Stats& st) -> awaitable<void> {
        Player p(co_await Connect(Opt, i), st, Opt);
        const Account a = co_await Register(p);
        co_await Login(p, a);
        if (++signedIn == Opt.Clients)
          std::fprintf(stderr, "rackmoor-load: %d signed-in connections held\n", Opt.Clients);
        asio::steady_timer hold(co_await asio::this_coro::executor, std::chrono::seconds(Opt.HoldSeconds));
        co_await hold.async_wait(use_awaitable);
      });
    } else {
      std::fprintf(stderr, "rackmoor-load: unknown scenario '%s'\n%s", Opt.Scenario.c_str(), kUsage);
      return 2;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - Timed).count();
    std::map<std::string, double> server;
    try {
      server = ScrapeMatchMetrics(Opt);
    } catch (const std::exception& e) {
      St.Error(std::string("metrics: ") + e.what());
    }
    Report(seconds, server);
    int errors = St.Unexpected;
    for (const auto& [k, n] : St.Errors) errors += n;
    if (server.count("rackmoor_match_desyncs") && server["rackmoor_match_desyncs"] > 0) ++errors;
    return Opt.Check && errors > 0 ? 1 : 0;
  }

 private:
  // Runs Body(i) for every player, at most Concurrency at once, spread over Threads loops (player i
  // on loop i % Threads). Each loop keeps its own figures; they are merged at the end.
  template <class F>
  void Spawn(F&& Body) {
    const int threads = std::max(1, std::min(Opt.Threads, Opt.Clients));
    std::vector<Stats> perThread(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        Stats& st = perThread[static_cast<std::size_t>(t)];
        asio::io_context io;
        int next = t;
        int active = 0;
        const int limit = std::max(1, Opt.Concurrency / threads);
        std::function<void()> launch = [&] {
          while (active < limit && next < Opt.Clients) {
            const int i = next;
            next += threads;
            ++active;
            asio::co_spawn(io, Body(i, st), [&](std::exception_ptr e) {
              --active;
              if (e) {
                try {
                  std::rethrow_exception(e);
                } catch (const Failure& f) {
                  st.Error(f.what());
                } catch (const std::exception& x) {
                  st.Error(std::string("connection: ") + x.what());
                }
              }
              launch();
            });
          }
        };
        launch();
        io.run();
      });
    }
    for (auto& th : pool) th.join();
    for (Stats& st : perThread) {
      for (auto& [k, v] : st.Latency) St.Latency[k].insert(St.Latency[k].end(), v.begin(), v.end());
      for (auto& [k, n] : st.Errors) St.Errors[k] += n;
      St.Unexpected += st.Unexpected;
    }
  }

  void Report(double Seconds, const std::map<std::string, double>& Server) {
    nlohmann::json out;
    out["scenario"] = Opt.Scenario;
    out["clients"] = Opt.Clients;
    out["concurrency"] = Opt.Concurrency;
    out["seconds"] = Seconds;
    std::size_t total = 0;
    nlohmann::json kinds = nlohmann::json::object();
    for (auto& [kind, v] : St.Latency) {
      std::sort(v.begin(), v.end());
      auto pct = [&](double q) { return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
      kinds[kind] = {{"count", v.size()},
                     {"per_second", Seconds > 0 ? static_cast<double>(v.size()) / Seconds : 0.0},
                     {"p50_ms", pct(0.50)},
                     {"p99_ms", pct(0.99)},
                     {"max_ms", v.empty() ? 0.0 : v.back()}};
      total += v.size();
    }
    out["requests"] = total;
    out["requests_per_second"] = Seconds > 0 ? static_cast<double>(total) / Seconds : 0.0;
    out["kinds"] = kinds;
    out["errors"] = St.Errors;
    out["unexpected_answers"] = St.Unexpected;
    if (Opt.Scenario == "match") {
      out["frames"] = Frames.load() / 2;  // both players see each result
      out["shots"] = Shots.load();
      out["shots_per_second"] = Seconds > 0 ? Shots.load() / Seconds : 0.0;
      if (Opt.DurationSeconds > 0) {
        out["steady_shots_per_second"] = Timeline.SteadyRate();
        out["shots_each_second"] = Timeline.PerSecond();
      }
      if (!Server.empty()) {
        out["server"] = Server;
        const double shots = Server.count("rackmoor_match_shots") ? Server.at("rackmoor_match_shots") : 0;
        if (shots > 0 && Server.count("rackmoor_match_referee_seconds"))
          out["referee_ms_per_shot"] = 1000.0 * Server.at("rackmoor_match_referee_seconds") / shots;
        if (Server.count("rackmoor_match_relay_p99_ms")) {
          out["server_relay_p50_ms"] = Server.at("rackmoor_match_relay_p50_ms");
          out["server_relay_p99_ms"] = Server.at("rackmoor_match_relay_p99_ms");
        }
        out["desyncs"] = static_cast<long>(Server.count("rackmoor_match_desyncs") ? Server.at("rackmoor_match_desyncs") : 0.0);
      }
    }
    std::cout << out.dump(2) << std::endl;
  }

  Options Opt;
  Stats St;
  std::atomic<int> Frames{0};
  std::atomic<int> Shots{0};
  ShotTimeline Timeline{Opt.DurationSeconds};
  std::vector<Account> Accounts;
  Clock::time_point Timed;
};

}  // namespace rackmoor::load

int main(int argc, char** argv) {
  rackmoor::load::Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto num = [&](int& out, int lo, int hi) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "rackmoor-load: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      const long v = std::strtol(argv[++i], nullptr, 10);
      if (v < lo || v > hi) {
        std::fprintf(stderr, "rackmoor-load: %s wants %d..%d\n", a.c_str(), lo, hi);
        std::exit(2);
      }
      out = static_cast<int>(v);
    };
    if (a == "--help" || a == "-h") {
      std::fputs(rackmoor::load::kUsage, stdout);
      return 0;
    } else if (a == "--server" && i + 1 < argc) {
      std::string list = argv[++i];
      o.Tls = list.rfind("tls://", 0) == 0;
      if (o.Tls) list.erase(0, 6);
      if (!rackmoor::load::ParseEndpoints(list, o.Servers)) {
        std::fprintf(stderr, "rackmoor-load: --server wants HOST:PORT[,HOST:PORT...]\n");
        return 2;
      }
    } else if (a == "--server-cert" && i + 1 < argc) {
      o.ServerCert = argv[++i];
    } else if (a == "--clients") {
      num(o.Clients, 1, 1000000);
    } else if (a == "--concurrency") {
      num(o.Concurrency, 1, 100000);
    } else if (a == "--rounds") {
      num(o.Rounds, 1, 100000);
    } else if (a == "--hold") {
      num(o.HoldSeconds, 0, 3600);
    } else if (a == "--timeout-ms") {
      num(o.TimeoutMs, 1, 600000);
    } else if (a == "--scenario" && i + 1 < argc) {
      o.Scenario = argv[++i];
    } else if (a == "--threads") {
      num(o.Threads, 1, 64);
    } else if (a == "--check") {
      o.Check = true;
    } else if (a == "--duration") {
      num(o.DurationSeconds, 1, 3600);
    } else if (a == "--metrics" && i + 1 < argc) {
      if (!rackmoor::load::ParseEndpoints(argv[++i], o.Metrics)) {
        std::fprintf(stderr, "rackmoor-load: --metrics wants HOST:PORT[,HOST:PORT...]\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "rackmoor-load: unknown option '%s'\n%s", a.c_str(), rackmoor::load::kUsage);
      return 2;
    }
  }
  if (!o.ServerCert.empty() && !o.Tls) {
    std::fprintf(stderr, "rackmoor-load: --server-cert needs --server tls://...\n");
    return 2;
  }
  try {
    if (o.Tls) o.TlsContext = rackmoor::load::MakeTlsContext(o.ServerCert);
    return rackmoor::load::Runner(o).Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rackmoor-load: %s\n", e.what());
    return 1;
  }
}
