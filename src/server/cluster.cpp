#include "server/cluster.h"

#include <algorithm>
#include <span>

#include "server/log.h"
#include "server/services.h"
#include "server/session.h"
#include "server/wire_util.h"
#include "wire/protocol.h"

namespace rackmoor::server {

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kSnapshotPart = 2000;  // entries per snapshot message (40 KB)

}  // namespace

int Cluster::ClientIdBase(std::string_view Node) {
  // FNV-1a of the name picks one of 1000 blocks of two million ids (all below 2^31). Two names in
  // one block are reported at start-up by the beats.
  std::uint32_t h = 2166136261u;
  for (char c : Node) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>((h % 1000u) + 1u) * 2000000;
}

Cluster::Cluster(asio::io_context& IoContext, Services& CoreServices, std::unique_ptr<Bus> B, ClusterOptions Options)
    : Core(CoreServices),
      Link(std::move(B)),
      Opt(std::move(Options)),
      Exec(asio::make_strand(IoContext)),
      Timer(Exec),
      FlushTimer(Exec) {}

Cluster::~Cluster() {
  Stop();
  Link->Close();
}

double Cluster::WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Cluster::SetTables(IClusterTables* T) {
  asio::post(Exec, [this, T] { Tables = T; });
}

void Cluster::Start() {
  // The bus's threads only count and post; decoding and every decision happen on the strand.
  auto inbox = [this, alive = Alive, queued = Queued, overflowed = Overflowed](std::string_view, std::string_view Payload) {
    if (!*alive) return;
    if (queued->load() >= Opt.MaxQueued) {
      ++*overflowed;
      return;
    }
    ++*queued;
    asio::post(Exec, [this, alive, queued, bytes = std::string(Payload)] {
      --*queued;
      if (*alive) OnMessage(bytes);
    });
  };
  Link->Subscribe(bus::kAllSubject, inbox);
  Link->Subscribe(bus::NodeSubject(Opt.Node), inbox);
  Link->OnLink([this, alive = Alive](bool Up) {
    if (*alive) asio::post(Exec, [this, alive, Up] {
      if (*alive) OnLink(Up);
    });
  });
  asio::post(Exec, [this] {
    bus::Message sync;
    sync.What = bus::Kind::Sync;
    Broadcast(sync);
    Beat();
    PublishSnapshot();
    ArmBeat();
  });
  LogInfo("node " + Opt.Node + " joined the bus (client ids from " + std::to_string(ClientIdBase(Opt.Node)) + ")");
}

void Cluster::Stop() {
  if (!Alive->exchange(false)) return;
  asio::post(Exec, [this] {
    Stopped = true;
    Timer.cancel();
    FlushTimer.cancel();
  });
  // The others learn at once that this node's players are gone instead of waiting for the expiry.
  std::lock_guard pub(PubM);
  {
    const double now = WallNow();
    std::lock_guard lock(M);
    for (const auto& [a, l] : Local) PendingPresence.push_back({false, a, l.first, now});
    Local.clear();
  }
  FlushPresenceLocked();
}

void Cluster::ArmBeat() {
  Timer.expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Opt.BeatSeconds)));
  Timer.async_wait([this](const asio::error_code& ec) {
    if (ec || Stopped) return;
    Beat();
    ArmBeat();
  });
}

bool Cluster::Publish(const std::string& Subject, const bus::Message& Msg) {
  std::lock_guard pub(PubM);
  FlushPresenceLocked();
  return SendLocked(Subject, Msg);
}

bool Cluster::SendLocked(const std::string& Subject, const bus::Message& Msg) {
  const bool ok = Link->Publish(Subject, bus::Encode(Msg));
  ++(ok ? Published : PublishFailed);
  return ok;
}

void Cluster::QueuePresenceLocked(const bus::PresenceChange& Change) {
  PendingPresence.push_back(Change);
  if (Opt.PresenceFlushSeconds <= 0 || PendingPresence.size() >= static_cast<std::size_t>(std::max(1, Opt.PresenceBatchMax))) {
    FlushPresenceLocked();
    return;
  }
  if (FlushArmed) return;
  // One hop to the strand per list, not per sign-in.
  FlushArmed = true;
  asio::post(Exec, [this, alive = Alive] {
    if (!*alive || Stopped) return;
    FlushTimer.expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Opt.PresenceFlushSeconds)));
    FlushTimer.async_wait([this](const asio::error_code& ec) {
      if (!ec && !Stopped) FlushPresence();
    });
  });
}

void Cluster::FlushPresence() {
  std::lock_guard pub(PubM);
  FlushPresenceLocked();
}

void Cluster::FlushPresenceLocked() {
  FlushArmed = false;
  if (PendingPresence.empty()) return;
  const std::size_t most = static_cast<std::size_t>(std::max(1, Opt.PresenceBatchMax));
  const std::span<const bus::PresenceChange> all(PendingPresence);
  bus::Message m;
  m.What = bus::Kind::Presence;
  m.Node = Opt.Node;
  for (std::size_t at = 0; at < all.size(); at += most) {
    m.Body = bus::EncodePresenceChanges(all.subspan(at, std::min(most, all.size() - at)));
    SendLocked(bus::kAllSubject, m);
  }
  PendingPresence.clear();
}

bool Cluster::SendTo(const std::string& Node, bus::Message Msg) {
  Msg.Node = Opt.Node;
  return Publish(bus::NodeSubject(Node), Msg);
}

bool Cluster::Broadcast(bus::Message Msg) {
  Msg.Node = Opt.Node;
  return Publish(bus::kAllSubject, Msg);
}

void Cluster::Beat() {
  const auto now = Clock::now();
  std::vector<std::string> lost;
  std::vector<bus::OpenTable> tables;
  {
    std::lock_guard lock(M);
    for (const auto& [node, p] : PeerNodes)
      if (std::chrono::duration<double>(now - p.LastSeen).count() > Opt.ExpireSeconds) lost.push_back(node);
    tables = OwnTables;
  }
  for (const auto& n : lost) {
    LogWarn("node " + n + " not heard from for " + std::to_string(Opt.ExpireSeconds) + " s: its players are offline");
    ForgetNode(n);
    if (Tables) Tables->OnNodeLost(n);
  }
  bus::Message beat;
  beat.What = bus::Kind::Beat;
  beat.A = ClientIdBase(Opt.Node);
  beat.B = static_cast<int>(tables.size());
  Broadcast(beat);
  bus::Message t;
  t.What = bus::Kind::Tables;
  t.Body = bus::EncodeTables(tables);
  Broadcast(t);
  if (++Beats % std::max(1, Opt.SnapshotEveryBeats) == 0) PublishSnapshot();
}

void Cluster::PublishSnapshot() {
  // Under the publish lock the snapshot and the list of changes agree: the list goes first, and
  // nothing changes between reading the players and sending them.
  std::lock_guard pub(PubM);
  FlushPresenceLocked();
  std::vector<bus::PresenceEntry> all;
  {
    std::lock_guard lock(M);
    all.reserve(Local.size());
    for (const auto& [a, l] : Local) all.push_back({a, l.first, l.second});
  }
  const int gen = ++SnapshotGen;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kSnapshotPart, all.size() - at);
    bus::Message m;
    m.What = bus::Kind::Snapshot;
    m.A = gen;
    m.B = at + n >= all.size() ? 1 : 0;
    m.Node = Opt.Node;
    m.Body = bus::EncodePresence(std::vector<bus::PresenceEntry>(all.begin() + static_cast<std::ptrdiff_t>(at),
                                                                 all.begin() + static_cast<std::ptrdiff_t>(at + n)));
    SendLocked(bus::kAllSubject, m);
    at += n;
  } while (at < all.size());
}

void Cluster::OnLink(bool Up) {
  if (!Up) {
    LogWarn("bus link lost: reconnecting");
    return;
  }
  // Whatever was published while the link was down may be lost: everyone's state is sent again.
  LogInfo("bus link back: presence is sent again");
  bus::Message sync;
  sync.What = bus::Kind::Sync;
  Broadcast(sync);
  PublishSnapshot();
  if (Tables) Tables->OnResync("");
}

void Cluster::LocalSignedIn(AccountId Account, int ClientId) {
  const double stamp = WallNow();
  std::lock_guard pub(PubM);
  {
    std::lock_guard lock(M);
    Local[Account] = {ClientId, stamp};
    Where.erase(Account);
  }
  if (*Alive) QueuePresenceLocked({true, Account, ClientId, stamp});
}

void Cluster::LocalSignedOut(AccountId Account, int ClientId) {
  const double stamp = WallNow();
  std::lock_guard pub(PubM);
  {
    std::lock_guard lock(M);
    auto it = Local.find(Account);
    if (it == Local.end() || it->second.first != ClientId) return;
    Local.erase(it);
  }
  if (*Alive) QueuePresenceLocked({false, Account, ClientId, stamp});
}

std::optional<std::string> Cluster::NodeOf(AccountId Account) const {
  std::lock_guard lock(M);
  const auto it = Where.find(Account);
  if (it == Where.end()) return std::nullopt;
  return it->second.Node;
}

std::optional<std::pair<std::string, int>> Cluster::Locate(AccountId Account) const {
  std::lock_guard lock(M);
  const auto it = Where.find(Account);
  if (it == Where.end()) return std::nullopt;
  return std::make_pair(it->second.Node, it->second.ClientId);
}

std::vector<std::string> Cluster::Peers() const {
  std::lock_guard lock(M);
  std::vector<std::string> out;
  for (const auto& [n, p] : PeerNodes) out.push_back(n);
  std::sort(out.begin(), out.end());
  return out;
}

bool Cluster::DeliverTo(AccountId Account, const wire::CPacket& Packet) {
  const auto node = NodeOf(Account);
  if (!node) return false;
  const auto frame = Packet.ToFrame();
  if (frame.empty()) return false;
  bus::Message m;
  m.What = bus::Kind::Deliver;
  m.Account = Account;
  m.Body.assign(frame.begin(), frame.end());
  return SendTo(*node, std::move(m));
}

namespace {

// The unread count comes from the store after the mail is there, so the badge is never ahead of it.
void SendUnread(Services& Core, const std::shared_ptr<Session>& S, AccountId Account) {
  auto count = std::make_shared<int>(0);
  Core.Db.Submit([count, Account](StoreTx& tx) { *count = tx.UnreadMailCount(Account); },
                 [count, S](bool ok) {
                   if (ok) S->Deliver(CountMessage(wire::MT_NOTIFY_MESSAGE, *count));
                 });
}

}  // namespace

void NotifyNewMail(Services& Core, AccountId Account) {
  if (Core.Nodes) Core.Nodes->NotifyMail(Account);
  else if (auto s = Core.Online.Find(Account)) SendUnread(Core, s, Account);
}

void Cluster::NotifyMail(AccountId Account) {
  if (auto s = Core.Online.Find(Account)) {
    SendUnread(Core, s, Account);
    return;
  }
  const auto node = NodeOf(Account);
  if (!node) return;
  bus::Message m;
  m.What = bus::Kind::Mail;
  m.Account = Account;
  SendTo(*node, std::move(m));
}

void Cluster::AdvertiseTables(std::vector<bus::OpenTable> T) {
  {
    std::lock_guard lock(M);
    if (T.size() == OwnTables.size() &&
        std::equal(T.begin(), T.end(), OwnTables.begin(),
                   [](const bus::OpenTable& a, const bus::OpenTable& b) { return a.TableId == b.TableId && a.Stake == b.Stake; }))
      return;
    OwnTables = T;
  }
  bus::Message m;
  m.What = bus::Kind::Tables;
  m.Body = bus::EncodeTables(T);
  Broadcast(std::move(m));
}

std::vector<std::pair<std::string, int>> Cluster::RemoteOpenTables(double Stake) const {
  std::lock_guard lock(M);
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [node, p] : PeerNodes)
    for (const auto& t : p.Tables)
      if (t.Stake == Stake) out.emplace_back(node, t.TableId);
  return out;
}

void Cluster::OnMessage(std::string_view Payload) {
  ++Received;
  auto m = bus::Decode(Payload);
  if (!m) {
    if (Malformed++ == 0) LogWarn("bus: a malformed message was dropped (" + std::to_string(Payload.size()) + " bytes)");
    return;
  }
  // The bus does not echo a node's own messages: this is another node under the same name.
  if (m->Node == Opt.Node) {
    if (!SameNameLogged) LogError("another node on the bus calls itself " + Opt.Node + ": its messages are dropped");
    SameNameLogged = true;
    return;
  }
  Handle(*m);
}

void Cluster::SeenNode(const std::string& Node, Clock::time_point Now) {
  bool fresh = false;
  {
    std::lock_guard lock(M);
    auto [it, added] = PeerNodes.try_emplace(Node);
    it->second.LastSeen = Now;
    fresh = added;
  }
  if (fresh) {
    LogInfo("node " + Node + " is on the bus");
    // A node we had given up on (or never heard of) sends its presence again.
    bus::Message sync;
    sync.What = bus::Kind::Sync;
    SendTo(Node, sync);
  }
}

void Cluster::ForgetNode(const std::string& Node) {
  std::lock_guard lock(M);
  PeerNodes.erase(Node);
  std::erase_if(Where, [&Node](const auto& e) { return e.second.Node == Node; });
}

void Cluster::ApplySnapshot(const std::string& Node, std::vector<bus::PresenceEntry> Entries) {
  std::vector<std::pair<AccountId, int>> fresh;
  {
    std::lock_guard lock(M);
    std::unordered_map<AccountId, const bus::PresenceEntry*> next;
    for (const auto& e : Entries) next[e.Account] = &e;
    std::erase_if(Where, [&](const auto& w) { return w.second.Node == Node && !next.count(w.first); });
    for (const auto& e : Entries) {
      if (Local.count(e.Account)) continue;  // signed in here: the newer sign-in is decided by On
      auto& w = Where[e.Account];
      if (w.Node != Node || w.ClientId != e.ClientId) fresh.emplace_back(e.Account, e.ClientId);
      w = {Node, e.ClientId, e.Stamp};
    }
  }
  if (Tables)
    for (const auto& [a, cid] : fresh) Tables->OnRemoteSignIn(Node, a, cid);
}

void Cluster::ApplyOn(const std::string& Node, AccountId Account, int ClientId, double Stamp) {
  std::shared_ptr<Session> older;
  {
    std::lock_guard lock(M);
    Where[Account] = {Node, ClientId, Stamp};
    auto l = Local.find(Account);
    // One connection per account over the whole cluster: the later sign-in keeps it.
    if (l != Local.end() && (l->second.second < Stamp || (l->second.second == Stamp && Opt.Node < Node)))
      older = Core.Online.Find(Account);
  }
  if (older) older->Close("the account signed in on node " + Node);
  if (Tables) Tables->OnRemoteSignIn(Node, Account, ClientId);
}

void Cluster::ApplyOff(const std::string& Node, AccountId Account, int ClientId) {
  std::lock_guard lock(M);
  auto it = Where.find(Account);
  if (it != Where.end() && it->second.Node == Node && it->second.ClientId == ClientId) Where.erase(it);
}

void Cluster::Handle(const bus::Message& Msg) {
  const auto now = Clock::now();
  SeenNode(Msg.Node, now);
  switch (Msg.What) {
    case bus::Kind::Beat: {
      std::lock_guard lock(M);
      PeerNodes[Msg.Node].ClientBase = Msg.A;
      if (Msg.A == ClientIdBase(Opt.Node) && !DuplicateBlockLogged) {
        DuplicateBlockLogged = true;
        LogError("nodes " + Opt.Node + " and " + Msg.Node + " hand out the same client ids: rename one of them");
      }
      return;
    }
    case bus::Kind::On:
      if (Msg.Account <= 0) break;
      ApplyOn(Msg.Node, Msg.Account, Msg.A, Msg.Stamp);
      return;
    case bus::Kind::Off:
      ApplyOff(Msg.Node, Msg.Account, Msg.A);
      return;
    case bus::Kind::Presence: {
      const auto changes = bus::DecodePresenceChanges(Msg.Body);
      if (!changes) break;
      for (const auto& c : *changes) {
        if (c.On) ApplyOn(Msg.Node, c.Account, c.ClientId, c.Stamp);
        else ApplyOff(Msg.Node, c.Account, c.ClientId);
      }
      return;
    }
    case bus::Kind::Snapshot: {
      auto entries = bus::DecodePresence(Msg.Body);
      if (!entries) break;
      std::vector<bus::PresenceEntry> whole;
      {
        std::lock_guard lock(M);
        Peer& p = PeerNodes[Msg.Node];
        if (p.PendingGen != Msg.A) {
          p.PendingGen = Msg.A;
          p.Pending.clear();
        }
        if (p.Pending.size() + entries->size() > 10'000'000) break;
        p.Pending.insert(p.Pending.end(), entries->begin(), entries->end());
        if (Msg.B != 1) return;
        whole.swap(p.Pending);
        p.PendingGen = -1;
      }
      ApplySnapshot(Msg.Node, std::move(whole));
      return;
    }
    case bus::Kind::Sync:
      PublishSnapshot();
      if (Tables) Tables->OnResync(Msg.Node);
      return;
    case bus::Kind::Deliver: {
      wire::CPacket p;
      if (!bus::FrameToPacket(Msg.Body, p)) break;
      if (auto s = Core.Online.Find(Msg.Account)) s->Deliver(p);
      return;
    }
    case bus::Kind::Mail:
      if (auto s = Core.Online.Find(Msg.Account)) SendUnread(Core, s, Msg.Account);
      return;
    case bus::Kind::Tables: {
      auto t = bus::DecodeTables(Msg.Body);
      if (!t || t->size() > 100000) break;
      std::lock_guard lock(M);
      PeerNodes[Msg.Node].Tables = std::move(*t);
      return;
    }
    default:
      if (Tables) Tables->OnBusMessage(Msg);
      return;
  }
  if (Malformed++ == 0) LogWarn("bus: a malformed message from node " + Msg.Node + " was dropped");
}

ClusterCounters Cluster::Counters() const {
  ClusterCounters c;
  c.Received = Received;
  c.Published = Published;
  c.PublishFailed = PublishFailed;
  c.Malformed = Malformed;
  c.Overflowed = *Overflowed;
  c.Linked = Link->Connected();
  std::lock_guard lock(M);
  c.Peers = static_cast<int>(PeerNodes.size());
  c.RemotePlayers = static_cast<int>(Where.size());
  for (const auto& [n, p] : PeerNodes) c.RemoteOpenTables += static_cast<int>(p.Tables.size());
  return c;
}

std::string Cluster::MetricsText() const {
  const ClusterCounters c = Counters();
  std::string s;
  auto line = [&s](const char* name, double v) { s += std::string("rackmoor_bus_") + name + " " + std::to_string(v) + "\n"; };
  line("linked", c.Linked ? 1 : 0);
  line("peers", c.Peers);
  line("remote_players", c.RemotePlayers);
  line("remote_open_tables", c.RemoteOpenTables);
  line("received", static_cast<double>(c.Received));
  line("published", static_cast<double>(c.Published));
  line("publish_failed", static_cast<double>(c.PublishFailed));
  line("malformed", static_cast<double>(c.Malformed));
  line("overflowed", static_cast<double>(c.Overflowed));
  return s;
}

}  // namespace rackmoor::server
