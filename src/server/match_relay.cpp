// The match service in a cluster. A table lives on one node; a player connected to another node
// sits at it through the bus: the player's node forwards that connection's own table messages
// (ToTable) and hands back what the table sends (ToPlayer), and the table's node checks every
// forwarded message as it checks a local one (the sender node is the one holding that seat's
// player, the account is the seat's, the message is a table message of at least its length) before
// its referee judges it. Frames of one seat travel on one subject from one node, so they keep
// their order.
#include <algorithm>

#include "server/dispatch.h"
#include "server/families.h"
#include "server/log.h"
#include "server/match_service.h"
#include "server/session.h"
#include "wire/protocol.h"

namespace rackmoor::server {

using wire::CPacket;

namespace {

constexpr double kJoinAnswerSeconds = 2.0;

std::string FrameOf(const CPacket& P) {
  const auto f = P.ToFrame();
  return std::string(f.begin(), f.end());
}

// The table messages a seat may send, with the least payload the dispatcher asks of each; the
// joins are not among them (a join comes as its own bus message).
const HandlerEntry* TableMessage(int Id) {
  static const DispatchTable family = [] {
    DispatchTable t;
    RegisterMatchHandlers(t);
    return t;
  }();
  if (Id == wire::MT_REQUEST_AUTO_JOIN_GAME || Id == wire::MT_JOIN_GAME || Id == wire::MT_JOIN_GAME2) return nullptr;
  return family.Find(Id);
}

}  // namespace

bool MatchService::SendRemote(int ClientId, const CPacket& Packet) {
  const auto it = RemoteClients.find(ClientId);
  if (it == RemoteClients.end() || !Core.Nodes) return false;
  bus::Message m;
  m.What = bus::Kind::ToPlayer;
  m.Account = it->second.Account;
  m.A = ClientId;
  m.Body = FrameOf(Packet);
  Core.Nodes->SendTo(it->second.Node, std::move(m));
  return true;
}

bool MatchService::RelayIfSeatedElsewhere(Session& S, CPacket& Packet) {
  const int cid = S.ClientId();
  const auto it = SeatedElsewhere.find(cid);
  if (it == SeatedElsewhere.end()) {
    if (!PendingJoins.count(cid)) return false;
    S.Fault(ErrorKind::BadField, "match message " + std::to_string(Packet.Id) + " before the seat was given");
    return true;
  }
  bus::Message m;
  m.What = bus::Kind::ToTable;
  m.Account = S.AccountOf();
  m.A = cid;
  m.Body = FrameOf(Packet);
  Core.Nodes->SendTo(it->second, std::move(m));
  return true;
}

bool MatchService::JoinElsewhere(const std::shared_ptr<Session>& S, const AccountRecord& A, double Stake) {
  if (!Core.Nodes) return false;
  const int cid = S->ClientId();
  bus::Message m;
  m.What = bus::Kind::Join;
  m.Account = A.Id;
  m.A = cid;
  m.Stamp = Stake;
  std::string node;
  if (Stake < 0) {
    // Already seated there: that node hands the seat over again.
    node = SeatedElsewhere[cid];
  } else {
    const auto open = Core.Nodes->RemoteOpenTables(Stake);
    if (open.empty()) return false;
    node = open.front().first;
    m.B = open.front().second;
  }
  if (!Core.Nodes->SendTo(node, m)) return false;
  if (Stake >= 0) PendingJoins[cid] = PendingJoin{node, A, Now() + kJoinAnswerSeconds};
  return true;
}

void MatchService::RelayClosed(Session& S) {
  const int cid = S.ClientId();
  PendingJoins.erase(cid);
  const auto it = SeatedElsewhere.find(cid);
  if (it == SeatedElsewhere.end() || !Core.Nodes) return;
  bus::Message m;
  m.What = bus::Kind::Dropped;
  m.Account = S.AccountOf();
  m.A = cid;
  Core.Nodes->SendTo(it->second, std::move(m));
  SeatedElsewhere.erase(it);
}

void MatchService::LeftTable(int ClientId) {
  const auto it = RemoteClients.find(ClientId);
  if (it == RemoteClients.end()) return;
  if (Core.Nodes) {
    bus::Message m;
    m.What = bus::Kind::Unseated;
    m.Account = it->second.Account;
    m.A = ClientId;
    Core.Nodes->SendTo(it->second.Node, std::move(m));
  }
  RemoteClients.erase(it);
}

void MatchService::AdvertiseOpenTables() {
  std::vector<bus::OpenTable> open;
  for (const auto& [tid, t] : Tables) {
    const referee::CMatch& m = *t.Match;
    if (m.PlayerCount() == 1 && !m.InGame() && !m.HasHouse() && m.Stage() == referee::CMatch::EStage::Waiting)
      open.push_back({tid, m.Stake()});
  }
  Core.Nodes->AdvertiseTables(std::move(open));
}

void MatchService::ExpirePendingJoins(double NowSeconds) {
  std::vector<std::pair<std::shared_ptr<Session>, AccountRecord>> late;
  for (auto it = PendingJoins.begin(); it != PendingJoins.end();) {
    if (it->second.Deadline > NowSeconds) {
      ++it;
      continue;
    }
    LogWarn("node " + it->second.Node + " did not answer a join in time: the player is seated here");
    const auto c = Clients.find(it->first);
    if (c != Clients.end())
      if (auto s = c->second.lock()) late.emplace_back(std::move(s), it->second.Account);
    it = PendingJoins.erase(it);
  }
  // Seat takes the lock itself; the tick holds it, so the seats are made from the loop next.
  for (auto& [s, a] : late)
    asio::post(Io, [this, s = std::move(s), a = std::move(a)] { Seat(s, a, 0, false); });
}

void MatchService::HandSeatTo(int TableId, const std::string& Node, AccountId Account, int ClientId) {
  auto t = Tables.find(TableId);
  if (t == Tables.end()) return;
  // The seat is announced first, so that node accepts what the table then sends.
  std::erase_if(RemoteClients, [Account](const auto& e) { return e.second.Account == Account; });
  RemoteClients[ClientId] = {Node, Account};
  bus::Message m;
  m.What = bus::Kind::Seated;
  m.Account = Account;
  m.A = ClientId;
  m.B = TableId;
  Core.Nodes->SendTo(Node, m);
  referee::CPlayerInfo p;
  p.ClientId = ClientId;
  p.AccountId = Account;
  if (t->second.Match->Rejoin(p, Now())) TableOfClient[ClientId] = TableId;
  else LeftTable(ClientId);
}

void MatchService::OnRemoteSignIn(const std::string& Node, AccountId Account, int ClientId) {
  std::lock_guard lock(M);
  if (Stopped || ClientId <= 0 || Clients.count(ClientId)) return;
  // A player of a table here signed in on another node: the seat (and a running game) is handed
  // to that connection through the bus.
  for (auto& [tid, t] : Tables)
    if (t.Match->HasAccount(Account)) return HandSeatTo(tid, Node, Account, ClientId);
}

void MatchService::BringBackOpponent(int TableId, AccountId Adopter) {
  auto t = Tables.find(TableId);
  if (t == Tables.end()) return;
  for (int chair = 0; chair < 2; ++chair) {
    const AccountId other = t->second.Match->AccountAt(chair);
    // A player whose own sign-in claim is running is brought back by that claim.
    if (other <= 0 || other == Adopter || Claiming.count(other)) continue;
    if (auto s = Core.Online.Find(other)) {
      Clients[s->ClientId()] = s;
      referee::CPlayerInfo p;
      p.ClientId = s->ClientId();
      p.AccountId = other;
      SeatedElsewhere.erase(s->ClientId());
      if (t->second.Match->Rejoin(p, Now())) TableOfClient[s->ClientId()] = TableId;
    } else if (Core.Nodes) {
      if (const auto where = Core.Nodes->Locate(other)) HandSeatTo(TableId, where->first, other, where->second);
    }
  }
}

void MatchService::OnNodeLost(const std::string& Node) {
  std::lock_guard lock(M);
  // The players of a node that is gone dropped out: their seats wait for the grace period.
  std::vector<int> gone;
  for (const auto& [cid, r] : RemoteClients)
    if (r.Node == Node) gone.push_back(cid);
  const double now = Now();
  for (int cid : gone) {
    RemoteClients.erase(cid);
    auto at = TableOfClient.find(cid);
    if (at == TableOfClient.end()) continue;
    auto t = Tables.find(at->second);
    if (t != Tables.end()) t->second.Match->Dropped(cid, now);
    if (t == Tables.end() || !t->second.Match->HasClient(cid)) TableOfClient.erase(at);
  }
  std::erase_if(SeatedElsewhere, [&Node](const auto& e) { return e.second == Node; });
  for (auto& [cid, p] : PendingJoins)
    if (p.Node == Node) p.Deadline = 0;  // answered by the next tick: seated here
}

void MatchService::OnResync(const std::string& Node) {
  std::lock_guard lock(M);
  if (Stopped) return;
  std::vector<std::pair<int, RemoteSeat>> seats;
  for (const auto& [cid, r] : RemoteClients)
    if (Node.empty() || r.Node == Node) seats.emplace_back(cid, r);
  for (const auto& [cid, r] : seats) {
    const auto at = TableOfClient.find(cid);
    if (at != TableOfClient.end()) HandSeatTo(at->second, r.Node, r.Account, cid);
  }
}

void MatchService::SeatRemote(const bus::Message& Msg, const AccountRecord& A) {
  std::lock_guard lock(M);
  if (Stopped) return;
  const int cid = Msg.A;
  auto answer = [&](int TableId) {
    bus::Message j;
    j.What = bus::Kind::Joined;
    j.Account = A.Id;
    j.A = cid;
    j.B = TableId;
    Core.Nodes->SendTo(Msg.Node, j);
  };
  // A client id that is one of ours, or another account's relayed seat, is not this player.
  const auto known = RemoteClients.find(cid);
  if (Clients.count(cid) || (known != RemoteClients.end() && known->second.Account != A.Id)) {
    LogWarn("node " + Msg.Node + ": join for client " + std::to_string(cid) + " refused: the id is taken");
    answer(0);
    return;
  }
  const double now = Now();
  for (auto& [tid, t] : Tables)
    if (t.Match->HasAccount(A.Id)) {
      std::erase_if(RemoteClients, [&A](const auto& e) { return e.second.Account == A.Id; });
      RemoteClients[cid] = {Msg.Node, A.Id};
      answer(tid);
      if (t.Match->Rejoin(PlayerOf(cid, A), now)) TableOfClient[cid] = tid;
      return;
    }
  const auto it = Tables.find(Msg.B);
  if (Msg.B <= 0 || it == Tables.end()) {
    answer(0);
    return;
  }
  referee::CMatch& m = *it->second.Match;
  if (m.PlayerCount() != 1 || m.InGame() || m.HasHouse() || m.Stage() != referee::CMatch::EStage::Waiting ||
      m.Stake() != Msg.Stamp || A.Gold < m.Stake()) {
    answer(0);
    return;
  }
  RemoteClients[cid] = {Msg.Node, A.Id};
  answer(Msg.B);
  if (m.Seat(PlayerOf(cid, A), now) < 0) {
    LeftTable(cid);
    return;
  }
  TableOfClient[cid] = Msg.B;
  AdvertiseOpenTables();
}

void MatchService::OnBusMessage(const bus::Message& Msg) {
  if (!Core.Nodes) return;
  switch (Msg.What) {
    case bus::Kind::Join: {
      // The seat's player must be connected to the node that asks; name, gold and cue come from
      // the store, not from the other node's word.
      const auto where = Core.Nodes->NodeOf(Msg.Account);
      if (Msg.Account <= 0 || Msg.A <= 0 || !where || *where != Msg.Node) {
        bus::Message j;
        j.What = bus::Kind::Joined;
        j.Account = Msg.Account;
        j.A = Msg.A;
        Core.Nodes->SendTo(Msg.Node, j);
        return;
      }
      auto record = std::make_shared<std::optional<AccountRecord>>();
      const AccountId id = Msg.Account;
      Core.Db.Submit([record, id](StoreTx& tx) { *record = tx.AccountById(id); },
                     [this, record, Msg](bool ok) {
                       asio::post(Io, [this, record, Msg, ok] {
                         if (ok && *record) {
                           SeatRemote(Msg, **record);
                           return;
                         }
                         bus::Message j;
                         j.What = bus::Kind::Joined;
                         j.Account = Msg.Account;
                         j.A = Msg.A;
                         Core.Nodes->SendTo(Msg.Node, j);
                       });
                     });
      return;
    }
    case bus::Kind::Joined: {
      std::shared_ptr<Session> fallback;
      AccountRecord account;
      {
        std::lock_guard lock(M);
        const auto p = PendingJoins.find(Msg.A);
        if (p == PendingJoins.end() || p->second.Node != Msg.Node) {
          // The answer to a hand-over of a seat already there.
          if (Msg.B > 0) {
            const auto c = Clients.find(Msg.A);
            if (c != Clients.end())
              if (auto s = c->second.lock(); s && s->AccountOf() == Msg.Account) SeatedElsewhere[Msg.A] = Msg.Node;
          }
          return;
        }
        account = p->second.Account;
        PendingJoins.erase(p);
        if (Msg.B > 0) {
          SeatedElsewhere[Msg.A] = Msg.Node;
          return;
        }
        const auto c = Clients.find(Msg.A);
        if (c != Clients.end()) fallback = c->second.lock();
      }
      // Refused (the table filled meanwhile): the player is seated here.
      if (fallback) Seat(fallback, account, 0, false);
      return;
    }
    case bus::Kind::ToTable: {
      CPacket p;
      const HandlerEntry* kind = bus::FrameToPacket(Msg.Body, p) ? TableMessage(p.Id) : nullptr;
      std::lock_guard lock(M);
      const auto r = RemoteClients.find(Msg.A);
      if (r == RemoteClients.end() || r->second.Node != Msg.Node || r->second.Account != Msg.Account || !kind ||
          p.BufferLength < kind->MinPayload) {
        ++Retired.Refused;
        LogDebug("node " + Msg.Node + ": a relayed table message for client " + std::to_string(Msg.A) + " was refused");
        return;
      }
      const auto entered = std::chrono::steady_clock::now();
      StrikeIn = p.Id == wire::pool::MT_BIA_PUSH ? entered : std::chrono::steady_clock::time_point{};
      const std::string node = Msg.Node;
      AtTable(Msg.A, p, [&node](const std::string& Why) { LogDebug("node " + node + ": " + Why); });
      return;
    }
    case bus::Kind::ToPlayer: {
      CPacket p;
      if (!bus::FrameToPacket(Msg.Body, p)) return;
      std::lock_guard lock(M);
      const auto e = SeatedElsewhere.find(Msg.A);
      const auto w = PendingJoins.find(Msg.A);
      const bool fromOwner = (e != SeatedElsewhere.end() && e->second == Msg.Node) || (w != PendingJoins.end() && w->second.Node == Msg.Node);
      const auto c = Clients.find(Msg.A);
      if (!fromOwner || c == Clients.end()) return;
      if (auto s = c->second.lock(); s && s->AccountOf() == Msg.Account) s->Deliver(p);
      return;
    }
    case bus::Kind::Seated: {
      std::lock_guard lock(M);
      const auto c = Clients.find(Msg.A);
      if (c == Clients.end()) {
        // Seated before this node's match code met the connection (a sign-in elsewhere): find it.
        if (auto s = Core.Online.Find(Msg.Account); s && s->ClientId() == Msg.A) {
          Clients[Msg.A] = s;
          SeatedElsewhere[Msg.A] = Msg.Node;
        }
        return;
      }
      if (auto s = c->second.lock(); s && s->AccountOf() == Msg.Account) SeatedElsewhere[Msg.A] = Msg.Node;
      return;
    }
    case bus::Kind::Unseated: {
      std::lock_guard lock(M);
      const auto e = SeatedElsewhere.find(Msg.A);
      if (e != SeatedElsewhere.end() && e->second == Msg.Node) SeatedElsewhere.erase(e);
      return;
    }
    case bus::Kind::Dropped: {
      std::lock_guard lock(M);
      const auto r = RemoteClients.find(Msg.A);
      if (r == RemoteClients.end() || r->second.Node != Msg.Node || r->second.Account != Msg.Account) return;
      RemoteClients.erase(r);
      const auto at = TableOfClient.find(Msg.A);
      if (at == TableOfClient.end()) return;
      const auto t = Tables.find(at->second);
      if (t != Tables.end() && t->second.Match->IsViewer(Msg.A)) t->second.Match->StopWatching(Msg.A);
      else if (t != Tables.end()) t->second.Match->Dropped(Msg.A, Now());
      if (t == Tables.end() || !t->second.Match->HasClient(Msg.A)) TableOfClient.erase(at);
      return;
    }
    default:
      return;
  }
}

}  // namespace rackmoor::server
