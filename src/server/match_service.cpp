#include "server/match_service.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "referee/sim_client.h"
#include "server/log.h"
#include "server/session.h"
#include "wire/protocol.h"

#ifndef RACKMOOR_DATA_DIR
#define RACKMOOR_DATA_DIR "data"
#endif

namespace rackmoor::server {

using wire::CPacket;

namespace {

// Strikes re-played after the service's lock is let go (see IMatchHost::Simulate): set while a
// client's match message is handled on this thread.
struct Replay {
  std::function<void()> Run, Finish;
};
thread_local std::vector<Replay>* tReplays = nullptr;

}  // namespace

// The tables' way out: packets to sessions, log lines, result commits and house turns. Every call
// comes from a table, so the service's lock is held.
class MatchService::Host final : public referee::IMatchHost {
 public:
  explicit Host(MatchService& S) : Svc(S) {}
  void Send(int ClientId, const CPacket& Packet) override {
    if (Packet.Id == wire::pool::MT_BIA_PUSH && Svc.StrikeIn != std::chrono::steady_clock::time_point{}) {
      const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - Svc.StrikeIn).count();
      constexpr std::size_t kSamples = 100000;
      if (Svc.RelayMs.size() < kSamples) Svc.RelayMs.push_back(ms);
      else Svc.RelayMs[Svc.RelayNext++ % kSamples] = ms;
      Svc.StrikeIn = {};
    }
    if (Svc.SendRemote(ClientId, Packet)) return;
    auto it = Svc.Clients.find(ClientId);
    if (it == Svc.Clients.end()) return;
    if (auto s = it->second.lock()) s->Deliver(Packet);
  }
  void Log(const std::string& Line) override { LogInfo(Line); }
  void CommitResult(const referee::CMatchResult& Result, std::function<void(bool, double, double)> Done) override {
    Svc.Commit(Result, std::move(Done));
  }
  void TurnBegan(int TableId) override { Svc.SaveCheckpoint(TableId); }
  // A strike from a client is re-played outside the lock, so that the loop's threads re-play the
  // shots of different tables at once; the table's state stays under the lock (Finish).
  void Simulate(std::function<void()> Replay, std::function<void()> Finish) override {
    if (!tReplays) {
      Replay();
      Finish();
      return;
    }
    tReplays->push_back({std::move(Replay), std::move(Finish)});
  }
  void HouseTurn(int TableId) override {
    auto it = Svc.Tables.find(TableId);
    if (it != Svc.Tables.end()) it->second.HouseStrikeAt = Svc.Now() + Svc.Opt.HouseThinkSeconds;
  }

 private:
  MatchService& Svc;
};

namespace {

constexpr const char* kHouseName = "House Bot";

TableLayout LoadLayout(const std::string& Path) {
  const std::string path = Path.empty() ? DefaultTableLayoutPath(RACKMOOR_DATA_DIR) : Path;
  const TableLayoutResult r = LoadTableLayout(path);
  if (!r.Ok) throw std::runtime_error("table layout: " + r.Error);
  return r.Layout;
}

std::int64_t UnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string RunNonce() {
  std::random_device rd;
  const std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  char buf[17];
  std::snprintf(buf, sizeof buf, "%012llx", static_cast<unsigned long long>(v & 0xffffffffffffULL));
  return buf;
}

// The result's unit refuses when the game is no longer this server's to decide.
struct GameLost : std::runtime_error {
  GameLost() : std::runtime_error("the game was taken over by another server") {}
};

CPacket NotifyError(int Code, double Stake) {
  CPacket p(wire::MT_NOTIFY_ERROR);
  p.WriteInt(Code);
  if (Code == wire::ERROR_NOT_ENOUGH_BET_MONEY) p.WriteDouble(Stake);
  return p;
}

}  // namespace

MatchService::MatchService(asio::io_context& IoContext, Services& CoreServices, MatchOptions Options)
    : Io(IoContext),
      Core(CoreServices),
      Opt(std::move(Options)),
      Layout(LoadLayout(Opt.TableLayoutPath)),
      HostImpl(std::make_unique<Host>(*this)),
      Timer(IoContext),
      Seed(std::random_device{}()),
      Run(RunNonce()),
      Owner(Opt.Node + "/" + Run) {}

MatchService::~MatchService() = default;

double MatchService::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Epoch).count();
}

void MatchService::Start() {
  if (Core.Nodes) Core.Nodes->SetTables(this);
  ArmTick();
}

void MatchService::Stop() {
  std::lock_guard lock(M);
  if (Stopped) return;
  Stopped = true;
  Timer.cancel();
  // A clean stop: the games left here may be taken over at once instead of after the lease.
  Core.Db.Submit([owner = Owner](StoreTx& tx) { tx.ForgetNode(owner); }, [](bool) {});
}

void MatchService::Heartbeat(double Now) {
  if (Now - LastBeat < Opt.HeartbeatSeconds) return;
  LastBeat = Now;
  Core.Db.Submit([owner = Owner, ms = UnixMs()](StoreTx& tx) { tx.NodeAlive(owner, ms); }, [](bool) {});
}

void MatchService::SaveCheckpoint(int TableId) {
  auto it = Tables.find(TableId);
  if (it == Tables.end()) return;
  Table& t = it->second;
  MatchRecord r;
  r.State = t.Match->Checkpoint();
  if (r.State.empty()) return;
  r.Key = t.Match->GameKey();
  r.Owner = Owner;
  r.Epoch = t.Epoch;
  r.Seq = ++t.Seq;
  r.Players[0] = t.Match->AccountAt(0);
  r.Players[1] = t.Match->AccountAt(1);
  auto held = std::make_shared<bool>(true);
  const referee::CMatch* match = t.Match.get();
  // One compare-and-set statement on the holder, its epoch and the sequence: it needs no transaction.
  Core.Db.SubmitAutocommit([r = std::move(r), held](StoreTx& tx) { *held = tx.SaveMatch(r); },
                 [this, held, TableId, match, key = t.Match->GameKey()](bool ok) {
                   if (!ok || *held) return;
                   asio::post(Io, [this, TableId, match, key] {
                     std::lock_guard lock(M);
                     // A checkpoint refused after this game's own result closed it is no loss.
                     auto at = Tables.find(TableId);
                     if (at != Tables.end() && at->second.Match->InGame()) LostGame(TableId, match, key);
                   });
                 });
}

void MatchService::LostGame(int TableId, const referee::CMatch* Match, const std::string& GameKey) {
  auto it = Tables.find(TableId);
  if (it == Tables.end() || it->second.Match.get() != Match || it->second.Match->GameKey() != GameKey) return;
  LogWarn("table " + std::to_string(TableId) + ": game " + GameKey + " was taken over by another server; the table closes here");
  ++LostGames;
  Drop(TableId);
}

void MatchService::ArmTick() {
  Timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(Opt.TickSeconds)));
  Timer.async_wait([this](const asio::error_code& ec) {
    if (ec) return;
    Tick();
    std::lock_guard lock(M);
    if (!Stopped) ArmTick();
  });
}

double MatchService::StakeFor(double Gold) const {
  // The richest channel the player can enter; its lowest stake.
  double stake = -1;
  for (const ChannelConfig& c : Core.Config.Channels)
    if (Gold >= std::max(c.MinToPlay, c.MinBet) && c.MinBet > stake) stake = c.MinBet;
  if (stake < 0) stake = Core.Config.Channels.empty() ? Opt.DefaultStake : Core.Config.Channels.front().MinBet;
  return stake;
}

referee::CPlayerInfo MatchService::PlayerOf(const Session& S, const AccountRecord& A) const {
  return PlayerOf(S.ClientId(), A);
}

referee::CPlayerInfo MatchService::PlayerOf(int ClientId, const AccountRecord& A) const {
  referee::CPlayerInfo p;
  p.ClientId = ClientId;
  p.AccountId = A.Id;
  p.UserName = A.UserName;
  p.RealName = A.RealName;
  p.AvatarId = A.AvatarId;
  p.Gold = A.Gold;
  p.Elo = A.Elo;
  p.Exp = A.Exp;
  p.CountryCode = A.CountryCode;
  // The clients install only cues they have a picture for; any other id plays the starting cue.
  p.CueId = 1;
  p.LevelForce = p.LevelAim = p.LevelSpin = 5;
  for (const CueConfig& c : Core.Config.Cues)
    if (c.Id == A.CueId && c.Id >= 1 && c.Id <= 34) {
      p.CueId = c.Id;
      p.LevelForce = std::clamp(c.Force, 0, referee::kMaxCueLevel);
      p.LevelAim = std::clamp(c.Aim, 0, referee::kMaxCueLevel);
      p.LevelSpin = std::clamp(c.Spin, 0, referee::kMaxCueLevel);
    }
  return p;
}

void MatchService::AutoJoin(Session& S) { JoinTable(S, 0); }

void MatchService::JoinTable(Session& S, int TableId) {
  const AccountId id = S.AccountOf();
  S.Run<std::optional<AccountRecord>>(
      [id](StoreTx& tx) { return tx.AccountById(id); },
      [this, TableId](Session& s, std::optional<std::optional<AccountRecord>> a) {
        if (!a || !*a) return;
        Seat(s.shared_from_this(), **a, TableId);
      });
}

void MatchService::Seat(std::shared_ptr<Session> S, const AccountRecord& A, int TableId, bool MayJoinElsewhere) {
  std::lock_guard lock(M);
  if (Stopped) return;
  if (auto c = Claiming.find(A.Id); c != Claiming.end()) {
    c->second.Asked = TableId;  // seated once the store has said whether an earlier game comes back
    return;
  }
  const double now = Now();
  const int cid = S->ClientId();
  Clients[cid] = S;
  // Seated at another node's table, or waiting for its answer: that node decides.
  if (SeatedElsewhere.count(cid) || PendingJoins.count(cid)) {
    if (SeatedElsewhere.count(cid)) JoinElsewhere(S, A, -1);
    return;
  }
  // Already seated (a second request, or a player coming back whose screen missed the hand-over
  // at sign-in): the seat, and a running game, are handed over again.
  for (auto& [tid, t] : Tables)
    if (t.Match->HasAccount(A.Id)) {
      t.Match->Rejoin(PlayerOf(*S, A), now);
      TableOfClient[cid] = tid;
      return;
    }
  // A full or running table takes the client as a spectator: no stake, no seat.
  if (TableId > 0) {
    auto it = Tables.find(TableId);
    if (it != Tables.end() && (it->second.Match->IsFull() || it->second.Match->InGame())) {
      if (it->second.Match->Watch(PlayerOf(*S, A), now)) TableOfClient[cid] = TableId;
      else S->Deliver(NotifyError(wire::ERROR_TABLE_NOT_FOUND, 0));
      return;
    }
  }
  const double stake = TableId > 0 && Tables.count(TableId) ? Tables[TableId].Match->Stake() : StakeFor(A.Gold);
  if (A.Gold < stake) {
    S->Deliver(NotifyError(wire::ERROR_NOT_ENOUGH_BET_MONEY, stake));
    return;
  }
  int chosen = 0;
  if (TableId > 0) {
    auto it = Tables.find(TableId);
    if (it == Tables.end() || it->second.Match->IsFull() || it->second.Match->InGame()) {
      S->Deliver(NotifyError(wire::ERROR_TABLE_NOT_FOUND, 0));
      return;
    }
    chosen = TableId;
  } else {
    for (auto& [tid, t] : Tables)
      if (t.Match->Stake() == stake && t.Match->PlayerCount() == 1 && !t.Match->InGame() && !t.Match->HasHouse() &&
          t.Match->Stage() == referee::CMatch::EStage::Waiting) {
        chosen = tid;
        break;
      }
  }
  // No one waits here: a player waiting at another node's table is the opponent.
  if (chosen == 0 && TableId == 0 && MayJoinElsewhere && JoinElsewhere(S, A, stake)) return;
  if (chosen == 0) {
    chosen = NextTable++;
    Table t;
    t.Match = std::make_unique<referee::CMatch>(Opt.Table, Layout, chosen, stake, Seed++, *HostImpl);
    t.Match->SetMatchKey(Run + "." + std::to_string(chosen));
    t.CreatedAt = now;
    Tables.emplace(chosen, std::move(t));
  }
  Table& t = Tables[chosen];
  if (t.Match->Seat(PlayerOf(*S, A), now) < 0) {
    S->Deliver(NotifyError(wire::ERROR_TABLE_NOT_FOUND, 0));
    return;
  }
  if (t.Match->PlayerCount() == 1) t.CreatedAt = now;
  TableOfClient[cid] = chosen;
}

void MatchService::Message(Session& S, CPacket& Packet) {
  std::vector<Replay> replays;
  auto replay = [this, &replays] {
    tReplays = nullptr;
    for (Replay& r : replays) {
      r.Run();
      std::lock_guard lock(M);
      r.Finish();
    }
  };
  tReplays = &replays;
  try {
    MessageLocked(S, Packet);
  } catch (...) {
    replay();
    throw;
  }
  replay();
}

void MatchService::MessageLocked(Session& S, CPacket& Packet) {
  const auto entered = std::chrono::steady_clock::now();
  std::lock_guard lock(M);
  if (RelayIfSeatedElsewhere(S, Packet)) return;
  StrikeIn = Packet.Id == wire::pool::MT_BIA_PUSH ? entered : std::chrono::steady_clock::time_point{};
  AtTable(S.ClientId(), Packet, [&S](const std::string& Why) { S.Fault(ErrorKind::BadField, Why); });
}

void MatchService::AtTable(int cid, CPacket& Packet, const std::function<void(const std::string&)>& Fault) {
  auto at = TableOfClient.find(cid);
  auto table = at == TableOfClient.end() ? Tables.end() : Tables.find(at->second);
  if (table == Tables.end()) {
    Fault("match message " + std::to_string(Packet.Id) + " from a client at no table");
    ++Retired.Refused;
    return;
  }
  referee::CMatch& match = *table->second.Match;
  if (match.IsViewer(cid)) {
    // A spectator may only leave; anything else it sends is refused by the table.
    if (Packet.Id == wire::MT_QUIT_GAME) {
      match.StopWatching(cid);
      TableOfClient.erase(cid);
      LeftTable(cid);
      return;
    }
    match.OnMessage(cid, Packet, Now());
    return;
  }
  match.OnMessage(cid, Packet, Now());
  StrikeIn = {};
  if (!match.HasClient(cid)) {
    TableOfClient.erase(cid);
    LeftTable(cid);
  }
}

void MatchService::SignedIn(Session& S, std::optional<bool> OpenMatch) {
  {
    std::lock_guard lock(M);
    if (Stopped || RejoinLocal(S)) return;
    if (OpenMatch && !*OpenMatch) return;  // nearly every sign-in: no game to look for
    auto [claim, fresh] = Claiming.try_emplace(S.AccountOf(), Claim{-1, S.ClientId()});
    if (!fresh) {
      if (claim->second.Client == S.ClientId()) return;  // this connection's claim runs already
      // The account signed in again elsewhere before the earlier connection's claim ended: the new
      // connection looks for itself (a game the other claimed meanwhile is found as this node's).
      claim->second.Client = S.ClientId();
    }
  }
  if (OpenMatch) return TryTakeover(S.shared_from_this(), 0);
  // Nearly every sign-in has no game to resume: a read finds that out without a transaction, and only
  // a player with a game pays for the claim (which looks again, in its transaction). A failed read
  // still tries the claim.
  const AccountId account = S.AccountOf();
  const std::int64_t fresh = FreshAfter(UnixMs());
  S.RunRead<bool>([account, fresh](StoreTx& tx) { return tx.HasOpenMatch(account, fresh); },
                  [this](Session& s, std::optional<bool> Found) {
                    if (Found && !*Found) return ClaimDone(s, false);
                    TryTakeover(s.shared_from_this(), 0);
                  });
}

bool MatchService::RejoinLocal(Session& S, const std::string& GameKey) {
  const AccountId account = S.AccountOf();
  // Back on the node that holds the table: the seat is no longer relayed.
  std::erase_if(RemoteClients, [account](const auto& e) { return e.second.Account == account; });
  for (auto& [tid, t] : Tables) {
    if (!t.Match->HasAccount(account) || (!GameKey.empty() && t.Match->GameKey() != GameKey)) continue;
    Clients[S.ClientId()] = S.shared_from_this();
    referee::CPlayerInfo p;
    p.ClientId = S.ClientId();
    p.AccountId = account;
    if (t.Match->Rejoin(p, Now())) TableOfClient[S.ClientId()] = tid;
    return true;
  }
  return false;
}

std::int64_t MatchService::FreshAfter(std::int64_t NowMs) const {
  // A game nobody came back to within the grace is void: it moved no gold, and nobody resumes it.
  return NowMs - static_cast<std::int64_t>((Opt.Table.ReconnectGrace + Opt.LeaseSeconds) * 1000);
}

void MatchService::TryTakeover(const std::shared_ptr<Session>& S, int Attempt) {
  const AccountId account = S->AccountOf();
  const std::int64_t now = UnixMs();
  const std::int64_t stale = now - static_cast<std::int64_t>(Opt.LeaseSeconds * 1000);
  const std::int64_t fresh = FreshAfter(now);
  S->Run<MatchClaim>(
      [account, owner = Owner, stale, fresh](StoreTx& tx) { return tx.ClaimMatchOf(account, owner, stale, fresh); },
      [this, Attempt](Session& s, std::optional<MatchClaim> c) {
        if (!c || c->Outcome == ClaimOutcome::None) return ClaimDone(s, false);
        if (c->Outcome == ClaimOutcome::Claimed) {
          Adopt(s, c->Match, c->From);
          return ClaimDone(s, true);
        }
        if (c->Outcome == ClaimOutcome::Mine) {
          // Held here already: its table, or (the claimant's connection closed before the table was
          // made) the table made now from the same checkpoint.
          Adopt(s, c->Match, "this node");
          return ClaimDone(s, true);
        }
        // Held: its server may be alive, or gone without a word; asked again until its lease runs out.
        const int tries = static_cast<int>((Opt.LeaseSeconds + 2 * Opt.HeartbeatSeconds) / Opt.ClaimRetrySeconds) + 2;
        if (Attempt >= tries) return ClaimDone(s, false);
        s.After(std::chrono::milliseconds(static_cast<int>(Opt.ClaimRetrySeconds * 1000)),
                [this, self = s.shared_from_this(), Attempt] { TryTakeover(self, Attempt + 1); });
      });
}

void MatchService::ClaimDone(Session& S, bool Resumed) {
  int asked = -1;
  {
    std::lock_guard lock(M);
    auto it = Claiming.find(S.AccountOf());
    if (it == Claiming.end() || it->second.Client != S.ClientId()) return;
    asked = it->second.Asked;
    Claiming.erase(it);
  }
  if (!Resumed && asked >= 0) JoinTable(S, asked);
}

void MatchService::Adopt(Session& S, const MatchRecord& Game, const std::string& From) {
  std::lock_guard lock(M);
  if (Stopped) return;
  // The other player's claim made the table already.
  for (auto& [tid, t] : Tables)
    if (t.Match->GameKey() == Game.Key) {
      RejoinLocal(S, Game.Key);
      return;
    }
  const double now = Now();
  const int tid = NextTable++;
  Table t;
  t.Match = std::make_unique<referee::CMatch>(Opt.Table, Layout, tid, 0, Seed++, *HostImpl);
  t.Epoch = Game.Epoch;
  t.Seq = Game.Seq;
  t.CreatedAt = now;
  referee::CMatch* match = t.Match.get();
  Tables.emplace(tid, std::move(t));
  if (!match->Restore(Game.State, now)) {
    LogWarn("game " + Game.Key + ": its checkpoint cannot be read; not taken over");
    Tables.erase(tid);
    return;
  }
  ++TakenOver;
  LogInfo("table " + std::to_string(tid) + ": game " + Game.Key + " taken over from " + From);
  // A gallery the player joined while the claim ran gives way (a seat waits for the claim).
  const int cid = S.ClientId();
  auto at = TableOfClient.find(cid);
  if (at != TableOfClient.end() && at->second != tid) {
    auto old = Tables.find(at->second);
    if (old != Tables.end() && old->second.Match->IsViewer(cid)) old->second.Match->StopWatching(cid);
    TableOfClient.erase(at);
  }
  RejoinLocal(S, Game.Key);
  BringBackOpponent(tid, S.AccountOf());
}

void MatchService::Closed(Session& S) {
  std::lock_guard lock(M);
  RelayClosed(S);
  // A claim of this connection ends with it: its answer would find the connection gone.
  if (auto c = Claiming.find(S.AccountOf()); c != Claiming.end() && c->second.Client == S.ClientId())
    Claiming.erase(c);
  const int cid = S.ClientId();
  auto at = TableOfClient.find(cid);
  if (at != TableOfClient.end()) {
    auto table = Tables.find(at->second);
    if (table != Tables.end() && table->second.Match->IsViewer(cid)) {
      table->second.Match->StopWatching(cid);
      TableOfClient.erase(at);
    } else if (table != Tables.end()) {
      table->second.Match->Dropped(cid, Now());
      if (!table->second.Match->HasClient(cid)) TableOfClient.erase(at);
    } else {
      TableOfClient.erase(at);
    }
  }
  Clients.erase(cid);
}

void MatchService::Commit(const referee::CMatchResult& R, std::function<void(bool, double, double)> Done) {
  struct After {
    double Gold[2] = {0, 0};
  };
  auto after = std::make_shared<After>();
  const int tableId = R.TableId;
  referee::CMatch* match = Tables.count(tableId) ? Tables[tableId].Match.get() : nullptr;
  const std::int64_t epoch = Tables.count(tableId) ? Tables[tableId].Epoch : 0;
  auto lost = std::make_shared<bool>(false);
  Core.Db.Submit(
      [R, after, lost, owner = Owner, epoch](StoreTx& tx) {
        // Decided once: only while this server still holds the game (compare-and-set on its epoch).
        if (!tx.CloseMatch(R.GameId, owner, epoch)) {
          *lost = true;
          throw GameLost();
        }
        // The loser's stake, the winner's share and the house's fee move together or not at all.
        double houseDelta = R.Fee;
        for (int c = 0; c < 2; ++c) {
          const auto& side = R.Players[c];
          if (side.IsHouse) {
            houseDelta += side.GoldAdd;
            continue;
          }
          const auto g = tx.ChangeGold(side.AccountId, side.GoldAdd, "match", "match:" + R.GameId);
          if (!g) throw std::runtime_error("the stake could not be paid");
          after->Gold[c] = *g;
          tx.RecordGame(side.AccountId, side.EloBefore + side.EloAdd, side.Place == 1);
          const auto& other = R.Players[1 - c];
          HistoryRecord h;
          h.GameId = R.GameId;
          h.WinType = side.Place == 1 ? 1 : 0;
          h.GoldAdd = side.GoldAdd;
          h.OpponentId = other.AccountId;
          h.OpponentName = other.IsHouse ? kHouseName : "";
          if (!other.IsHouse)
            if (auto o = tx.AccountById(other.AccountId)) {
              h.OpponentName = o->RealName;
              h.OpponentCountry = o->CountryCode;
              h.OpponentAvatar = o->AvatarId;
              h.OpponentFbAccount = o->FbAccount;
              h.OpponentFbId = o->FbId;
            }
          h.Elo = side.EloBefore + side.EloAdd;
          h.EloAdd = side.EloAdd;
          h.Detail = R.Exit ? "exit" : "";
          tx.AddHistory(side.AccountId, h);
        }
        if (houseDelta != 0 && !tx.ChangeHouseGold(houseDelta, "match", "match:" + R.GameId))
          throw std::runtime_error("the house ledger refused the result");
      },
      [this, after, tableId, match, lost, gameId = R.GameId, Done = std::move(Done)](bool ok) mutable {
        asio::post(Io, [this, after, tableId, match, ok, lost, gameId, Done = std::move(Done)] {
          std::lock_guard lock(M);
          auto it = Tables.find(tableId);
          // The table may have closed meanwhile (both players left): nobody is left to tell.
          if (it == Tables.end() || it->second.Match.get() != match) return;
          if (*lost) {
            LostGame(tableId, match, gameId);
            return;
          }
          if (!ok) LogWarn("table " + std::to_string(tableId) + ": result not stored");
          Done(ok, after->Gold[0], after->Gold[1]);
        });
      });
}

void MatchService::Tick() {
  std::lock_guard lock(M);
  if (Stopped) return;
  const double now = Now();
  Heartbeat(now);
  std::vector<int> empty;
  for (auto& [tid, t] : Tables) {
    referee::CMatch& m = *t.Match;
    if (t.DropWhenReplayed) {
      if (!m.Simulating()) empty.push_back(tid);
      continue;
    }
    m.Tick(now);
    if (t.HouseStrikeAt >= 0 && now >= t.HouseStrikeAt) {
      t.HouseStrikeAt = -1;
      if (m.HouseOnTurn()) m.HouseStrike(m.PlanHouseStrike(), now);
    }
    // A lone player waits for a person for a while, then gets the house player.
    if (Opt.HousePlayers && m.PlayerCount() == 1 && !m.HasHouse() && m.Stage() == referee::CMatch::EStage::Waiting &&
        now - t.CreatedAt >= Opt.HouseWaitSeconds) {
      referee::CPlayerInfo house;
      house.ClientId = NextHouseId--;
      house.AccountId = 0;
      house.UserName = "house";
      house.RealName = kHouseName;
      house.IsHouse = true;
      m.Seat(house, now);
    }
    const bool onlyHouse = m.PlayerCount() == 1 && m.HasHouse();
    if ((m.PlayerCount() == 0 || onlyHouse) && m.Stage() != referee::CMatch::EStage::Committing) empty.push_back(tid);
  }
  for (int tid : empty) Drop(tid);
  if (Core.Nodes) {
    AdvertiseOpenTables();
    ExpirePendingJoins(now);
  }
}

void MatchService::Drop(int TableId) {
  auto it = Tables.find(TableId);
  if (it == Tables.end()) return;
  if (it->second.Match->Simulating()) {
    it->second.DropWhenReplayed = true;  // its strike's re-play still runs on another thread
    return;
  }
  const referee::CMatchStats& s = it->second.Match->Stats();
  Retired.Shots += s.Shots;
  Retired.Desyncs += s.Desyncs;
  Retired.Refused += s.Refused;
  Retired.Games += s.Games;
  Retired.RefereeSeconds += s.RefereeSeconds;
  std::erase_if(TableOfClient, [this, TableId](const auto& e) {
    if (e.second != TableId) return false;
    LeftTable(e.first);
    return true;
  });
  Tables.erase(it);
}

MatchTotals MatchService::Totals() {
  std::lock_guard lock(M);
  MatchTotals t = Retired;
  t.Tables = static_cast<int>(Tables.size());
  t.TakenOver = TakenOver;
  t.Lost = LostGames;
  for (auto& [tid, table] : Tables) {
    const referee::CMatchStats& s = table.Match->Stats();
    t.Shots += s.Shots;
    t.Desyncs += s.Desyncs;
    t.Refused += s.Refused;
    t.Games += s.Games;
    t.RefereeSeconds += s.RefereeSeconds;
    if (table.Match->InGame()) ++t.Playing;
  }
  return t;
}

std::string MatchService::MetricsText() {
  const MatchTotals t = Totals();
  std::string s;
  auto line = [&s](const char* name, double v) { s += std::string("rackmoor_match_") + name + " " + std::to_string(v) + "\n"; };
  line("tables", t.Tables);
  line("playing", t.Playing);
  line("shots", static_cast<double>(t.Shots));
  line("desyncs", static_cast<double>(t.Desyncs));
  line("refused", static_cast<double>(t.Refused));
  line("games", static_cast<double>(t.Games));
  line("referee_seconds", t.RefereeSeconds);
  line("taken_over", static_cast<double>(t.TakenOver));
  line("lost", static_cast<double>(t.Lost));
  std::vector<float> relay;
  {
    std::lock_guard lock(M);
    relay = RelayMs;
  }
  std::sort(relay.begin(), relay.end());
  auto pct = [&relay](double q) {
    return relay.empty() ? 0.0 : static_cast<double>(relay[std::min(relay.size() - 1, static_cast<std::size_t>(q * static_cast<double>(relay.size())))]);
  };
  line("relay_samples", static_cast<double>(relay.size()));
  line("relay_p50_ms", pct(0.5));
  line("relay_p99_ms", pct(0.99));
  return s;
}

namespace {

// A table as the lobby lists it: its players and how many watch.
TableSummary Summary(const referee::CMatch& m) {
  TableSummary s;
  s.TableId = m.TableId();
  s.GoldBet = static_cast<int>(m.Stake());
  s.Viewers = m.CountViewer();
  for (int c = 0; c < 2; ++c) {
    const referee::CPlayerInfo* p = m.PlayerAt(c);
    if (!p) continue;
    TableSummary::Player pl;
    pl.Account = p->AccountId;
    pl.ClientId = p->ClientId;
    pl.RealName = p->RealName;
    pl.AvatarId = p->AvatarId;
    pl.Elo = p->Elo;
    pl.CountryCode = p->CountryCode;
    s.Players.push_back(pl);
  }
  return s;
}

}  // namespace

std::vector<TableSummary> MatchService::OpenTables(int ChannelId) const {
  std::lock_guard lock(M);
  std::vector<TableSummary> out;
  for (const auto& [tid, t] : Tables) {
    if (t.Match->IsFull()) continue;
    TableSummary s = Summary(*t.Match);
    s.ChannelId = ChannelId;
    out.push_back(s);
  }
  return out;
}

std::vector<TableSummary> MatchService::FeaturedTables() const {
  std::lock_guard lock(M);
  std::vector<TableSummary> out;
  for (const auto& [tid, t] : Tables) {
    if (!t.Match->InGame()) continue;
    out.push_back(Summary(*t.Match));
    if (out.size() >= 10) break;
  }
  return out;
}

int MatchService::TableOf(AccountId Player) const {
  std::lock_guard lock(M);
  for (const auto& [tid, t] : Tables)
    if (t.Match->HasAccount(Player)) return tid;
  return 0;
}

}  // namespace rackmoor::server
