// The embedded store: SQLite in WAL mode, one connection owned by one writer thread. Units queued by
// the event loop are run in batches inside one transaction (group commit): one disk flush serves a
// whole batch, and each unit has its own savepoint so a failing unit does not take the others along.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "server/log.h"
#include "server/store.h"
#include "server/store_backends.h"
#include "server/store_schema.h"

namespace rackmoor::server {

namespace {

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class Db {
 public:
  explicit Db(const std::string& Path) {
    if (sqlite3_open_v2(Path.c_str(), &Handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = Handle ? sqlite3_errmsg(Handle) : "out of memory";
      sqlite3_close(Handle);
      Handle = nullptr;
      throw std::runtime_error("cannot open " + Path + ": " + why);
    }
    sqlite3_extended_result_codes(Handle, 1);
    sqlite3_busy_timeout(Handle, 5000);
  }
  ~Db() {
    for (auto& [sql, stmt] : Cache) sqlite3_finalize(stmt);
    sqlite3_close(Handle);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const char* Sql) {
    char* err = nullptr;
    if (sqlite3_exec(Handle, Sql, nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string why = err ? err : sqlite3_errmsg(Handle);
      sqlite3_free(err);
      throw std::runtime_error(why);
    }
  }
  bool TryExec(const char* Sql) noexcept {
    return sqlite3_exec(Handle, Sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Statements are prepared once per text (the texts are literals, so their address is the key).
  sqlite3_stmt* Prepare(const char* Sql) {
    auto it = Cache.find(Sql);
    if (it != Cache.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(Handle, Sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(Handle));
    Cache.emplace(Sql, stmt);
    return stmt;
  }
  sqlite3* Raw() const { return Handle; }

  // Set while a read unit runs: a statement that would write is refused, as PostgreSQL refuses it.
  bool ReadOnly = false;

 private:
  sqlite3* Handle = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> Cache;
};

// One use of a prepared statement: binds by position, steps, and resets when it goes out of scope.
class Query {
 public:
  Query(Db& D, const char* Sql) : Owner(D), Stmt(D.Prepare(Sql)) {
    if (D.ReadOnly && !sqlite3_stmt_readonly(Stmt)) throw std::logic_error("a read unit tried to write");
  }
  ~Query() {
    sqlite3_reset(Stmt);
    sqlite3_clear_bindings(Stmt);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(std::int64_t V) { return Check(sqlite3_bind_int64(Stmt, ++Index, V)); }
  Query& Bind(int V) { return Check(sqlite3_bind_int64(Stmt, ++Index, V)); }
  Query& Bind(double V) { return Check(sqlite3_bind_double(Stmt, ++Index, V)); }
  Query& Bind(std::string_view V) {
    return Check(sqlite3_bind_text(Stmt, ++Index, V.data(), static_cast<int>(V.size()), SQLITE_TRANSIENT));
  }
  Query& BindBlob(std::string_view V) {
    return Check(sqlite3_bind_blob(Stmt, ++Index, V.data(), static_cast<int>(V.size()), SQLITE_TRANSIENT));
  }
  Query& BindNull() { return Check(sqlite3_bind_null(Stmt, ++Index)); }

  // True while there is a row; throws on an error other than a constraint (see Run).
  bool Step() {
    const int rc = sqlite3_step(Stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    LastCode = rc;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
    throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(Owner.Raw()));
  }
  // Executes a statement without rows; false when a constraint refused it.
  bool Run() {
    Step();
    return (LastCode & 0xff) != SQLITE_CONSTRAINT;
  }

  std::int64_t Int(int Col) const { return sqlite3_column_int64(Stmt, Col); }
  int Int32(int Col) const { return static_cast<int>(sqlite3_column_int64(Stmt, Col)); }
  double Real(int Col) const { return sqlite3_column_double(Stmt, Col); }
  std::string Text(int Col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(Stmt, Col))) : std::string();
  }
  std::string Blob(int Col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(Stmt, Col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(Stmt, Col))) : std::string();
  }

 private:
  Query& Check(int rc) {
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("bind: ") + sqlite3_errmsg(Owner.Raw()));
    return *this;
  }
  Db& Owner;
  sqlite3_stmt* Stmt;
  int Index = 0;
  int LastCode = SQLITE_OK;
};

AccountRecord ReadAccount(const Query& q) {
  AccountRecord a;
  a.Id = q.Int(0);
  a.UserName = q.Text(1);
  a.RealName = q.Text(2);
  a.Gold = q.Real(3);
  a.Exp = q.Int32(4);
  a.Elo = q.Int32(5);
  a.AvatarId = q.Int32(6);
  a.RenameCount = q.Int32(7);
  a.CueId = q.Int32(8);
  a.TableId = q.Int32(9);
  a.FbAccount = q.Int32(10);
  a.FbId = q.Text(11);
  a.CountryCode = q.Text(12);
  a.Win = q.Int32(13);
  a.Lost = q.Int32(14);
  a.Total = q.Int32(15);
  a.LastFreeGold = q.Int(16);
  a.Locked = q.Int(17) != 0;
  return a;
}

#define ACCOUNT_SELECT(where) \
  "SELECT id, user_name, real_name, gold, exp, elo, avatar_id, rename_count, cue_id, table_id, " \
  "CASE WHEN fb_id IS NULL THEN 0 ELSE 1 END, COALESCE(fb_id, ''), country, wins, losses, total, " \
  "last_free_gold, locked FROM accounts " where

class SqliteTx final : public StoreTx {
 public:
  explicit SqliteTx(Db& Owner) : D(Owner) {}

  std::optional<AccountId> CreateAccount(const NewAccount& A) override {
    Query q(D,
            "INSERT INTO accounts(user_name, real_name, salt, pass_hash, fb_id, gold, cue_id, table_id, created) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.Bind(A.UserName).Bind(A.RealName).BindBlob(A.Secret.Salt).BindBlob(A.Secret.Hash);
    if (A.FbId.empty()) {
      q.BindNull();
    } else {
      q.Bind(A.FbId);
    }
    q.Bind(0.0).Bind(A.CueId).Bind(A.TableId).Bind(Now());
    if (!q.Run()) return std::nullopt;
    const AccountId id = sqlite3_last_insert_rowid(D.Raw());
    if (A.CueId > 0) AddItem(id, ItemKind::Cue, A.CueId);
    if (A.TableId > 0) AddItem(id, ItemKind::Table, A.TableId);
    if (A.Gold > 0 && !ChangeGold(id, A.Gold, "start", "start")) throw std::runtime_error("starting gold refused");
    return id;
  }

  std::optional<AccountRecord> AccountById(AccountId Id) override {
    Query q(D, ACCOUNT_SELECT("WHERE id = ?"));
    q.Bind(Id);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }

  std::optional<AccountRecord> AccountByFbId(std::string_view FbId) override {
    Query q(D, ACCOUNT_SELECT("WHERE fb_id = ?"));
    q.Bind(FbId);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }

  std::optional<StoredSecret> SecretByName(std::string_view UserName) override {
    Query q(D, "SELECT id, salt, pass_hash, locked FROM accounts WHERE user_name = ?");
    q.Bind(UserName);
    if (!q.Step()) return std::nullopt;
    return StoredSecret{q.Int(0), q.Blob(1), q.Blob(2), q.Int(3) != 0};
  }

  bool UserNameTaken(std::string_view UserName) override {
    Query q(D, "SELECT 1 FROM accounts WHERE user_name = ? OR real_name = ?");
    q.Bind(UserName).Bind(UserName);
    return q.Step();
  }

  bool SetRealName(AccountId Id, std::string_view RealName) override {
    Query q(D, "UPDATE accounts SET real_name = ?, rename_count = rename_count + 1 WHERE id = ?");
    q.Bind(RealName).Bind(Id);
    return q.Run();
  }

  void SetAvatar(AccountId Id, int AvatarId) override {
    Query q(D, "UPDATE accounts SET avatar_id = ? WHERE id = ?");
    q.Bind(AvatarId).Bind(Id);
    q.Run();
  }

  bool LinkFbId(AccountId Id, std::string_view FbId) override {
    Query q(D, "UPDATE accounts SET fb_id = ? WHERE id = ?");
    q.Bind(FbId).Bind(Id);
    return q.Run();
  }

  void SetLastFreeGold(AccountId Id, std::int64_t UnixSeconds) override {
    Query q(D, "UPDATE accounts SET last_free_gold = ? WHERE id = ?");
    q.Bind(UnixSeconds).Bind(Id);
    q.Run();
  }

  std::optional<double> ChangeGold(AccountId Id, double Delta, std::string_view Reason, std::string_view Key) override {
    if (!std::isfinite(Delta)) return std::nullopt;
    double before = 0;
    {
      Query q(D, "SELECT gold FROM accounts WHERE id = ?");
      q.Bind(Id);
      if (!q.Step()) return std::nullopt;
      before = q.Real(0);
    }
    const double after = before + Delta;
    if (after < 0) return std::nullopt;
    {
      Query q(D, "INSERT INTO gold_ledger(account_id, reason, idem_key, before, after, at) VALUES (?, ?, ?, ?, ?, ?)");
      q.Bind(Id).Bind(Reason);
      if (Key.empty()) {
        q.BindNull();
      } else {
        q.Bind(Key);
      }
      q.Bind(before).Bind(after).Bind(Now());
      if (!q.Run()) return std::nullopt;  // the key was used already
    }
    Query q(D, "UPDATE accounts SET gold = ? WHERE id = ?");
    q.Bind(after).Bind(Id);
    if (!q.Run()) throw std::runtime_error("gold update refused");
    return after;
  }

  bool ChangeHouseGold(double Delta, std::string_view Reason, std::string_view Key) override {
    if (!std::isfinite(Delta)) return false;
    Query q(D, "INSERT INTO house_ledger(reason, idem_key, delta, at) VALUES (?, ?, ?, ?)");
    q.Bind(Reason);
    if (Key.empty()) {
      q.BindNull();
    } else {
      q.Bind(Key);
    }
    q.Bind(Delta).Bind(Now());
    return q.Run();
  }

  double HouseGold() override {
    Query q(D, "SELECT COALESCE(SUM(delta), 0) FROM house_ledger");
    return q.Step() ? q.Real(0) : 0.0;
  }

  void RecordGame(AccountId Id, int EloAfter, bool Won) override {
    Query q(D, "UPDATE accounts SET elo = ?, wins = wins + ?, losses = losses + ?, total = total + 1 WHERE id = ?");
    q.Bind(EloAfter).Bind(Won ? 1 : 0).Bind(Won ? 0 : 1).Bind(Id);
    q.Run();
  }

  bool LedgerHasKey(AccountId Id, std::string_view Key) override {
    Query q(D, "SELECT 1 FROM gold_ledger WHERE account_id = ? AND idem_key = ?");
    q.Bind(Id).Bind(Key);
    return q.Step();
  }

  double LedgerSum(AccountId Id) override {
    Query q(D, "SELECT COALESCE(SUM(after - before), 0) FROM gold_ledger WHERE account_id = ?");
    q.Bind(Id);
    q.Step();
    return q.Real(0);
  }

  std::vector<int> OwnedItems(AccountId Id, ItemKind Kind) override {
    Query q(D, "SELECT item_id FROM items WHERE account_id = ? AND kind = ? ORDER BY item_id");
    q.Bind(Id).Bind(static_cast<int>(Kind));
    std::vector<int> out;
    while (q.Step()) out.push_back(q.Int32(0));
    return out;
  }

  bool AddItem(AccountId Id, ItemKind Kind, int ItemId) override {
    Query q(D, "INSERT OR IGNORE INTO items(account_id, kind, item_id) VALUES (?, ?, ?)");
    q.Bind(Id).Bind(static_cast<int>(Kind)).Bind(ItemId);
    q.Run();
    return sqlite3_changes(D.Raw()) > 0;
  }

  void SelectItem(AccountId Id, ItemKind Kind, int ItemId) override {
    Query q(D, Kind == ItemKind::Cue ? "UPDATE accounts SET cue_id = ? WHERE id = ?"
                                     : "UPDATE accounts SET table_id = ? WHERE id = ?");
    q.Bind(ItemId).Bind(Id);
    q.Run();
  }

  bool Follow(AccountId Id, AccountId Other) override {
    Query q(D, "INSERT OR IGNORE INTO follows(account_id, other_id, at) VALUES (?, ?, ?)");
    q.Bind(Id).Bind(Other).Bind(Now());
    q.Run();
    return sqlite3_changes(D.Raw()) > 0;
  }

  void Unfollow(AccountId Id, AccountId Other) override {
    Query q(D, "DELETE FROM follows WHERE account_id = ? AND other_id = ?");
    q.Bind(Id).Bind(Other);
    q.Run();
  }

  std::vector<AccountRecord> Following(AccountId Id, int Limit) override {
    Query q(D, ACCOUNT_SELECT("WHERE id IN (SELECT other_id FROM follows WHERE account_id = ?) ORDER BY id LIMIT ?"));
    q.Bind(Id).Bind(Limit);
    return Rows(q);
  }

  int FollowingCount(AccountId Id) override {
    Query q(D, "SELECT COUNT(*) FROM follows WHERE account_id = ?");
    q.Bind(Id);
    q.Step();
    return q.Int32(0);
  }

  int FollowerCount(AccountId Id) override {
    Query q(D, "SELECT COUNT(*) FROM follows WHERE other_id = ?");
    q.Bind(Id);
    q.Step();
    return q.Int32(0);
  }

  std::vector<AccountRecord> FindUsers(std::string_view Text, int Limit) override {
    // instr() matches the text literally: '%' and '_' from a player are not patterns.
    Query q(D, ACCOUNT_SELECT("WHERE instr(lower(real_name), lower(?)) > 0 OR instr(lower(user_name), lower(?)) > 0 "
                              "ORDER BY id LIMIT ?"));
    q.Bind(Text).Bind(Text).Bind(Limit);
    return Rows(q);
  }

  std::vector<AccountRecord> TopUsers(TopOrder Order, int Limit) override {
    const char* sql = nullptr;
    switch (Order) {
      case TopOrder::Gold: sql = ACCOUNT_SELECT("ORDER BY gold DESC, id LIMIT ?"); break;
      case TopOrder::Exp: sql = ACCOUNT_SELECT("ORDER BY exp DESC, id LIMIT ?"); break;
      case TopOrder::Wins: sql = ACCOUNT_SELECT("ORDER BY wins DESC, id LIMIT ?"); break;
      case TopOrder::Elo: sql = ACCOUNT_SELECT("ORDER BY elo DESC, id LIMIT ?"); break;
    }
    Query q(D, sql);
    q.Bind(Limit);
    return Rows(q);
  }

  std::vector<AccountRecord> AccountsByFbIds(const std::vector<std::string>& FbIds) override {
    std::vector<AccountRecord> out;
    for (const std::string& id : FbIds) {
      if (auto a = AccountByFbId(id)) out.push_back(std::move(*a));
    }
    return out;
  }

  std::vector<HistoryRecord> History(AccountId Id, int Limit) override {
    Query q(D, "SELECT game_id, win_type, app_id, gold_add, opponent_id, opponent_name, at_text, elo, elo_add, "
               "opponent_fb_account, opponent_fb_id, opponent_country, opponent_avatar, detail FROM history "
               "WHERE account_id = ? ORDER BY id DESC LIMIT ?");
    q.Bind(Id).Bind(Limit);
    std::vector<HistoryRecord> out;
    while (q.Step()) out.push_back(ReadHistory(q));
    return out;
  }

  std::optional<HistoryRecord> HistoryByGameId(AccountId Id, std::string_view GameId) override {
    Query q(D, "SELECT game_id, win_type, app_id, gold_add, opponent_id, opponent_name, at_text, elo, elo_add, "
               "opponent_fb_account, opponent_fb_id, opponent_country, opponent_avatar, detail FROM history "
               "WHERE account_id = ? AND game_id = ? ORDER BY id DESC LIMIT 1");
    q.Bind(Id).Bind(GameId);
    if (!q.Step()) return std::nullopt;
    return ReadHistory(q);
  }

  void AddHistory(AccountId Id, const HistoryRecord& R) override {
    Query q(D, "INSERT INTO history(account_id, game_id, win_type, app_id, gold_add, opponent_id, opponent_name, "
               "at_text, elo, elo_add, opponent_fb_account, opponent_fb_id, opponent_country, opponent_avatar, detail) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.Bind(Id).Bind(R.GameId).Bind(R.WinType).Bind(R.AppId).Bind(R.GoldAdd).Bind(R.OpponentId).Bind(R.OpponentName);
    q.Bind(R.Time).Bind(R.Elo).Bind(R.EloAdd).Bind(R.OpponentFbAccount).Bind(R.OpponentFbId).Bind(R.OpponentCountry);
    q.Bind(R.OpponentAvatar).Bind(R.Detail);
    if (!q.Run()) throw std::runtime_error("history row refused");
  }

  std::vector<QuestState> Quests(AccountId Id) override {
    Query q(D, "SELECT quest_id, progress, claimed FROM quests WHERE account_id = ?");
    q.Bind(Id);
    std::vector<QuestState> out;
    while (q.Step()) out.push_back({q.Text(0), q.Int32(1), q.Int(2) != 0});
    return out;
  }

  void SetQuestProgress(AccountId Id, std::string_view QuestId, int Progress) override {
    Query q(D, "INSERT INTO quests(account_id, quest_id, progress) VALUES (?, ?, ?) "
               "ON CONFLICT(account_id, quest_id) DO UPDATE SET progress = excluded.progress");
    q.Bind(Id).Bind(QuestId).Bind(Progress);
    q.Run();
  }

  bool MarkQuestClaimed(AccountId Id, std::string_view QuestId) override {
    Query q(D, "INSERT INTO quests(account_id, quest_id, progress, claimed) VALUES (?, ?, 0, 1) "
               "ON CONFLICT(account_id, quest_id) DO UPDATE SET claimed = 1 WHERE claimed = 0");
    q.Bind(Id).Bind(QuestId);
    q.Run();
    return sqlite3_changes(D.Raw()) > 0;
  }

  std::vector<MailRecord> Mails(AccountId Id, int Limit) override {
    Query q(D, "SELECT id, at_text, title, body, is_read FROM mail WHERE account_id = ? ORDER BY id DESC LIMIT ?");
    q.Bind(Id).Bind(Limit);
    std::vector<MailRecord> out;
    while (q.Step()) out.push_back({q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Int(4) != 0});
    return out;
  }

  std::optional<MailRecord> OpenMail(AccountId Id, std::int64_t MailId) override {
    MailRecord m;
    {
      Query q(D, "SELECT id, at_text, title, body, is_read FROM mail WHERE id = ? AND account_id = ?");
      q.Bind(MailId).Bind(Id);
      if (!q.Step()) return std::nullopt;
      m = {q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Int(4) != 0};
    }
    if (!m.Read) {
      Query q(D, "UPDATE mail SET is_read = 1 WHERE id = ?");
      q.Bind(MailId);
      q.Run();
    }
    return m;
  }

  int UnreadMailCount(AccountId Id) override {
    Query q(D, "SELECT COUNT(*) FROM mail WHERE account_id = ? AND is_read = 0");
    q.Bind(Id);
    q.Step();
    return q.Int32(0);
  }

  void AddMail(AccountId Id, std::string_view Title, std::string_view Body, std::string_view Time) override {
    Query q(D, "INSERT INTO mail(account_id, title, body, at_text) VALUES (?, ?, ?, ?)");
    q.Bind(Id).Bind(Title).Bind(Body).Bind(Time);
    if (!q.Run()) throw std::runtime_error("mail refused");
  }

  bool SaveMatch(const MatchRecord& R) override {
    {
      Query q(D, "INSERT INTO matches(game_key, owner, epoch, seq, open, player0, player1, state, updated) "
                 "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?) ON CONFLICT(game_key) DO UPDATE SET seq = excluded.seq, "
                 "state = excluded.state, updated = excluded.updated WHERE matches.open = 1 AND "
                 "matches.owner = excluded.owner AND matches.epoch = excluded.epoch AND matches.seq < excluded.seq");
      q.Bind(R.Key).Bind(R.Owner).Bind(R.Epoch).Bind(R.Seq).Bind(R.Players[0]).Bind(R.Players[1]).BindBlob(R.State).Bind(NowMs());
      q.Run();
    }
    if (sqlite3_changes(D.Raw()) == 1) return true;
    // Not written: an older checkpoint arriving late (still ours), or the game is another's or decided.
    Query q(D, "SELECT 1 FROM matches WHERE game_key = ? AND owner = ? AND epoch = ? AND open = 1");
    q.Bind(R.Key).Bind(R.Owner).Bind(R.Epoch);
    return q.Step();
  }

  bool CloseMatch(std::string_view Key, std::string_view Owner, std::int64_t Epoch) override {
    Query q(D, "INSERT INTO matches(game_key, owner, epoch, seq, open, player0, player1, state, updated) "
               "VALUES (?, ?, ?, 0, 0, 0, 0, X'', ?) ON CONFLICT(game_key) DO UPDATE SET open = 0, state = X'', "
               "updated = excluded.updated WHERE matches.open = 1 AND matches.owner = excluded.owner AND "
               "matches.epoch = excluded.epoch");
    q.Bind(Key).Bind(Owner).Bind(Epoch).Bind(NowMs());
    q.Run();
    return sqlite3_changes(D.Raw()) == 1;
  }

  MatchClaim ClaimMatchOf(AccountId Id, std::string_view Owner, std::int64_t StaleBefore, std::int64_t FreshAfter) override {
    MatchClaim c;
    {
      Query q(D, "SELECT game_key, owner, epoch, seq, player0, player1, state FROM matches WHERE open = 1 AND "
                 "(player0 = ? OR player1 = ?) AND updated >= ? ORDER BY updated DESC LIMIT 1");
      q.Bind(Id).Bind(Id).Bind(FreshAfter);
      if (!q.Step()) return c;
      c.Match.Key = q.Text(0);
      c.Match.Owner = q.Text(1);
      c.Match.Epoch = q.Int(2);
      c.Match.Seq = q.Int(3);
      c.Match.Players[0] = q.Int(4);
      c.Match.Players[1] = q.Int(5);
      c.Match.State = q.Blob(6);
    }
    if (c.Match.Owner == Owner) {
      c.Outcome = ClaimOutcome::Mine;
      return c;
    }
    {
      Query q(D, "SELECT 1 FROM nodes WHERE owner = ? AND seen >= ?");
      q.Bind(c.Match.Owner).Bind(StaleBefore);
      if (q.Step()) {
        c.Outcome = ClaimOutcome::Held;
        return c;
      }
    }
    Query q(D, "UPDATE matches SET owner = ?, epoch = epoch + 1, updated = ? WHERE game_key = ? AND epoch = ? AND open = 1");
    q.Bind(Owner).Bind(NowMs()).Bind(c.Match.Key).Bind(c.Match.Epoch);
    q.Run();
    if (sqlite3_changes(D.Raw()) != 1) {
      c.Outcome = ClaimOutcome::Held;  // another server claimed it first
      return c;
    }
    c.Outcome = ClaimOutcome::Claimed;
    c.From = c.Match.Owner;
    c.Match.Owner = std::string(Owner);
    ++c.Match.Epoch;
    return c;
  }

  void NodeAlive(std::string_view Owner, std::int64_t UnixMs) override {
    {
      Query q(D, "INSERT INTO nodes(owner, seen) VALUES (?, ?) ON CONFLICT(owner) DO UPDATE SET seen = excluded.seen");
      q.Bind(Owner).Bind(UnixMs);
      q.Run();
    }
    // Runs long gone: their games are taken over whether their row is there or not.
    Query q(D, "DELETE FROM nodes WHERE seen < ?");
    q.Bind(UnixMs - 3600 * 1000);
    q.Run();
  }

  void ForgetNode(std::string_view Owner) override {
    Query q(D, "DELETE FROM nodes WHERE owner = ?");
    q.Bind(Owner);
    q.Run();
  }

 private:
  static std::vector<AccountRecord> Rows(Query& q) {
    std::vector<AccountRecord> out;
    while (q.Step()) out.push_back(ReadAccount(q));
    return out;
  }
  static HistoryRecord ReadHistory(const Query& q) {
    HistoryRecord h;
    h.GameId = q.Text(0);
    h.WinType = q.Int32(1);
    h.AppId = q.Int32(2);
    h.GoldAdd = q.Real(3);
    h.OpponentId = q.Int(4);
    h.OpponentName = q.Text(5);
    h.Time = q.Text(6);
    h.Elo = q.Int32(7);
    h.EloAdd = q.Int32(8);
    h.OpponentFbAccount = q.Int32(9);
    h.OpponentFbId = q.Text(10);
    h.OpponentCountry = q.Text(11);
    h.OpponentAvatar = q.Int32(12);
    h.Detail = q.Text(13);
    return h;
  }
  Db& D;
};

void Migrate(Db& D) {
  int version = 0;
  {
    Query q(D, "PRAGMA user_version");
    if (q.Step()) version = q.Int32(0);
  }
  // PRAGMA user_version holds the number of the last migration applied.
  const std::vector<std::string> migrations = SchemaMigrations(SqlDialect::Sqlite);
  const int known = static_cast<int>(migrations.size());
  if (version > known)
    throw std::runtime_error("the store was written by a newer server (schema " + std::to_string(version) + ")");
  for (int i = version; i < known; ++i) {
    D.Exec("BEGIN IMMEDIATE");
    try {
      D.Exec(migrations[static_cast<std::size_t>(i)].c_str());
      D.Exec(("PRAGMA user_version = " + std::to_string(i + 1)).c_str());
      D.Exec("COMMIT");
    } catch (...) {
      D.TryExec("ROLLBACK");
      throw;
    }
    LogInfo("store: migration " + std::to_string(i + 1) + " applied");
  }
}

struct Unit {
  std::function<void(StoreTx&)> Work;
  std::function<void(bool)> Done;
  std::chrono::steady_clock::time_point Queued;
  bool Read = false;
  bool Ok = false;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(const std::string& Path, const StoreOptions& Options) : D(Path), MaxBatch(std::max(Options.MaxBatch, 1)) {
    {
      Query q(D, "PRAGMA journal_mode = WAL");
      if (!q.Step() || q.Text(0) != "wal") throw std::runtime_error(Path + ": the store needs WAL mode");
    }
    D.Exec(Options.FullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    D.Exec("PRAGMA foreign_keys = ON");
    // The writer thread is the only user: a large page cache keeps the indexes of hot accounts in memory.
    D.Exec("PRAGMA cache_size = -65536");
    D.Exec("PRAGMA temp_store = MEMORY");
    Migrate(D);
    // Checkpoints copy the log into the database file and flush both: on their own connection and
    // thread, so the writer's commits never wait behind them. Our hook replaces SQLite's own
    // checkpoint at commit.
    Checkpoints = std::make_unique<Db>(Path);
    Checkpoints->Exec(Options.FullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    sqlite3_wal_hook(D.Raw(), &SqliteStore::OnCommitted, this);
    Checkpointer = std::thread([this] { CheckpointLoop(); });
    Writer = std::thread([this] { Loop(); });
  }
  ~SqliteStore() override { Close(); }

  void Submit(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done) override {
    Enqueue(std::move(Work), std::move(Done), false);
  }

  // Reads take their turn in the writer's batches: in-process they cost no round trip, and a second
  // connection would only add a lock to every write.
  void SubmitRead(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done) override {
    Enqueue(std::move(Work), std::move(Done), true);
  }

  void Close() override {
    {
      std::lock_guard lock(M);
      if (Closing && !Writer.joinable()) return;
      Closing = true;
      Cv.notify_one();
    }
    if (Writer.joinable()) Writer.join();
    {
      std::lock_guard lock(CkptM);
      CkptStop = true;
      CkptCv.notify_one();
    }
    if (Checkpointer.joinable()) Checkpointer.join();
  }

  StoreStats Stats() const override {
    std::lock_guard lock(StatsM);
    return S;
  }

 private:
  void Enqueue(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done, bool Read) {
    {
      std::lock_guard lock(M);
      if (!Closing) {
        Queue.push_back({std::move(Work), std::move(Done), std::chrono::steady_clock::now(), Read});
        Cv.notify_one();
        return;
      }
    }
    if (Done) Done(false);
  }

  void Loop() {
    std::vector<Unit> batch;
    for (;;) {
      {
        std::unique_lock lock(M);
        Cv.wait(lock, [&] { return !Queue.empty() || Closing; });
        if (Queue.empty()) return;
        while (!Queue.empty() && static_cast<int>(batch.size()) < MaxBatch) {
          batch.push_back(std::move(Queue.front()));
          Queue.pop_front();
        }
      }
      RunBatch(batch);
      batch.clear();
      if (LogPages > kLogCapPages) CapLog();
    }
  }

  // Called by SQLite on the writer thread after a commit that wrote to the log, now Pages long.
  static int OnCommitted(void* Self, sqlite3*, const char*, int Pages) {
    auto* self = static_cast<SqliteStore*>(Self);
    self->LogPages = Pages;
    if (Pages < self->LastCheckpointAsk) self->LastCheckpointAsk = 0;  // the log started over
    if (Pages - self->LastCheckpointAsk >= kCheckpointPages) {
      self->LastCheckpointAsk = Pages;
      std::lock_guard lock(self->CkptM);
      self->CkptWanted = true;
      self->CkptCv.notify_one();
    }
    return SQLITE_OK;
  }

  // Under steady writes the log only starts over when a checkpoint has reached its end between two
  // transactions, which the checkpointer's passes never do while commits keep coming. Past a cap
  // the writer runs that pass itself between two batches; it is short, the checkpointer has copied
  // most pages already.
  void CapLog() {
    int log = 0, done = 0;
    if (sqlite3_wal_checkpoint_v2(D.Raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done) == SQLITE_OK && log == done)
      LastCheckpointAsk = 0;
  }

  void CheckpointLoop() {
    for (;;) {
      {
        std::unique_lock lock(CkptM);
        CkptCv.wait(lock, [&] { return CkptWanted || CkptStop; });
        if (CkptStop) return;
        CkptWanted = false;
      }
      sqlite3_wal_checkpoint_v2(Checkpoints->Raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
  }

  void RunBatch(std::vector<Unit>& Batch) {
    bool committed = false;
    if (D.TryExec("BEGIN IMMEDIATE")) {
      SqliteTx tx(D);
      for (Unit& u : Batch) {
        D.TryExec("SAVEPOINT unit");
        D.ReadOnly = u.Read;
        try {
          if (u.Work) u.Work(tx);
          D.ReadOnly = false;
          u.Ok = D.TryExec("RELEASE unit");
        } catch (const std::exception& e) {
          D.ReadOnly = false;
          LogWarn(std::string("store: unit rolled back: ") + e.what());
          D.TryExec("ROLLBACK TO unit");
          D.TryExec("RELEASE unit");
          u.Ok = false;
        }
      }
      committed = D.TryExec("COMMIT");
      if (!committed) {
        LogError(std::string("store: commit failed: ") + sqlite3_errmsg(D.Raw()));
        D.TryExec("ROLLBACK");
      }
    } else {
      LogError(std::string("store: cannot begin: ") + sqlite3_errmsg(D.Raw()));
    }
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(StatsM);
      S.Commits += committed ? 1 : 0;
      for (const Unit& u : Batch) {
        ++S.Units;
        const bool ok = committed && u.Ok;
        if (!ok) ++S.Failures;
        const double s = std::chrono::duration<double>(now - u.Queued).count();
        S.LatencySecondsSum += s;
        static constexpr double kBounds[] = {0.0005, 0.001, 0.002, 0.005, 0.010, 0.050, 0.250};
        int b = 0;
        while (b < 7 && s > kBounds[b]) ++b;
        ++S.LatencyBuckets[b];
      }
    }
    for (Unit& u : Batch) {
      if (u.Done) u.Done(committed && u.Ok);
    }
  }

  // The log holds about this many pages when the checkpointer is asked for a pass.
  static constexpr int kCheckpointPages = 1000;
  static constexpr int kLogCapPages = 8000;

  Db D;
  std::unique_ptr<Db> Checkpoints;  // closed before D, which as the last connection folds the log in
  const int MaxBatch;
  int LogPages = 0;           // writer thread only
  int LastCheckpointAsk = 0;  // writer thread only
  std::mutex CkptM;
  std::condition_variable CkptCv;
  bool CkptWanted = false;
  bool CkptStop = false;
  std::thread Checkpointer;
  std::mutex M;
  std::condition_variable Cv;
  std::deque<Unit> Queue;
  bool Closing = false;
  std::thread Writer;
  mutable std::mutex StatsM;
  StoreStats S;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& Path, const StoreOptions& Options) {
  if (Path.empty()) throw std::runtime_error("no store path given");
  const std::filesystem::path p(Path);
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (std::filesystem::exists(p, ec) && !std::filesystem::is_regular_file(p, ec))
    throw std::runtime_error(Path + " is not a regular file");
  return std::make_unique<SqliteStore>(Path, Options);
}

}  // namespace rackmoor::server
