// The shared store: PostgreSQL through libpqxx, for several server nodes writing the same accounts.
//
// A node keeps a pool of connections, each owned by one worker thread; units queued by the event loop
// are taken by whichever worker is free, so the loop never waits on the database.
//
// Isolation: every unit that may write is one SERIALIZABLE transaction. The handlers were written
// against a store that runs one unit at a time (SQLite's single writer), and read-then-write steps
// such as "not owned yet, so charge and add the item" or "below the friend cap, so follow" are only
// exact if each unit behaves as if it ran alone. Row locks would cover the gold row but not every
// such check; SERIALIZABLE covers all of them without touching the handlers. The price is that
// PostgreSQL may refuse a unit that raced another node's (SQLSTATE 40001/40P01): it has then changed
// nothing, and the unit's work is run again on a fresh transaction (see Store in store.h: work may
// run more than once).
//
// Read units (SubmitRead) run without a transaction: each statement is its own snapshot, and a login
// costs one round trip instead of BEGIN, the reads and COMMIT. A statement that would write is refused
// before it is sent, since nothing would make a read unit's writes atomic. Autocommit units
// (SubmitAutocommit: a game's checkpoint, one compare-and-set statement) run the same way, writes
// allowed: each statement commits alone, under PostgreSQL's row lock on the conflicting row.
//
// Losing the database: a unit that cannot reach it reports failure (its answer is the protocol's
// error), the connection is dropped and opened again on a later unit; a commit whose outcome is
// unknown is reported as a failure and never run again (an idempotency key makes the client's retry
// safe). Connection attempts are spaced while the database stays away, so a burst of requests fails
// fast instead of queueing behind time-outs.
#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_set>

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

// How long a unit refused by concurrent transactions keeps being run again (each refusal means another
// unit committed, so only a unit that keeps losing a hot row's race gets this far), and how long a
// worker waits before it tries to connect again after a failed attempt.
constexpr auto kRetryBudget = std::chrono::seconds(15);
constexpr auto kReconnectSpacing = std::chrono::milliseconds(200);
// Serialises migrations of nodes that start at the same time (any constant; ours spells "RKMR").
constexpr std::int64_t kMigrationLock = 0x524b4d52;

std::string Scrub(std::string Text, const std::vector<std::string>& Secrets) {
  for (const std::string& s : Secrets) {
    if (s.empty()) continue;
    for (std::size_t at = 0; (at = Text.find(s, at)) != std::string::npos;) Text.replace(at, s.size(), "***");
  }
  // libpq ends its messages with a newline; a log line has its own.
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ')) Text.pop_back();
  return Text;
}

// Adds what the server needs to the URI unless the operator chose otherwise: a bounded time to connect
// (an unreachable host must not hold a worker for minutes) and a name in pg_stat_activity.
std::string ConnectionUri(std::string Url) {
  auto add = [&Url](const char* Key, const char* Value) {
    if (Url.find(std::string(Key) + "=") != std::string::npos) return;
    Url += Url.find('?') == std::string::npos ? '?' : '&';
    Url += std::string(Key) + "=" + Value;
  };
  add("connect_timeout", "5");
  add("application_name", "rackmoor-server");
  return Url;
}

struct Stmt {
  const char* Name;
  const char* Sql;
};

#define ACCOUNT_SELECT(where)                                                                       \
  "SELECT id, user_name, real_name, gold, exp, elo, avatar_id, rename_count, cue_id, table_id, "    \
  "CASE WHEN fb_id IS NULL THEN 0 ELSE 1 END, COALESCE(fb_id, ''), country, wins, losses, total, " \
  "last_free_gold, locked FROM accounts " where

std::string Text(const pqxx::field& F) { return F.is_null() ? std::string() : std::string(F.c_str(), F.size()); }
std::string Bytes(const pqxx::field& F) { return F.is_null() ? std::string() : pqxx::binarystring(F).str(); }
std::int64_t Int(const pqxx::field& F) { return F.is_null() ? 0 : F.as<std::int64_t>(); }
int Int32(const pqxx::field& F) { return static_cast<int>(Int(F)); }
double Real(const pqxx::field& F) { return F.is_null() ? 0.0 : F.as<double>(); }
pqxx::binarystring Blob(const std::string& S) { return pqxx::binarystring(S.data(), S.size()); }

AccountRecord ReadAccount(const pqxx::row& R) {
  AccountRecord a;
  a.Id = Int(R[0]);
  a.UserName = Text(R[1]);
  a.RealName = Text(R[2]);
  a.Gold = Real(R[3]);
  a.Exp = Int32(R[4]);
  a.Elo = Int32(R[5]);
  a.AvatarId = Int32(R[6]);
  a.RenameCount = Int32(R[7]);
  a.CueId = Int32(R[8]);
  a.TableId = Int32(R[9]);
  a.FbAccount = Int32(R[10]);
  a.FbId = Text(R[11]);
  a.CountryCode = Text(R[12]);
  a.Win = Int32(R[13]);
  a.Lost = Int32(R[14]);
  a.Total = Int32(R[15]);
  a.LastFreeGold = Int(R[16]);
  a.Locked = Int(R[17]) != 0;
  return a;
}

HistoryRecord ReadHistory(const pqxx::row& R) {
  HistoryRecord h;
  h.GameId = Text(R[0]);
  h.WinType = Int32(R[1]);
  h.AppId = Int32(R[2]);
  h.GoldAdd = Real(R[3]);
  h.OpponentId = Int(R[4]);
  h.OpponentName = Text(R[5]);
  h.Time = Text(R[6]);
  h.Elo = Int32(R[7]);
  h.EloAdd = Int32(R[8]);
  h.OpponentFbAccount = Int32(R[9]);
  h.OpponentFbId = Text(R[10]);
  h.OpponentCountry = Text(R[11]);
  h.OpponentAvatar = Int32(R[12]);
  h.Detail = Text(R[13]);
  return h;
}

#define HISTORY_SELECT                                                                             \
  "SELECT game_id, win_type, app_id, gold_add, opponent_id, opponent_name, at_text, elo, elo_add, " \
  "opponent_fb_account, opponent_fb_id, opponent_country, opponent_avatar, detail FROM history "

// One open connection and the statements prepared on it.
struct Connection {
  explicit Connection(const std::string& Uri) : Conn(Uri) {}
  pqxx::connection Conn;
  std::unordered_set<const Stmt*> Prepared;
};

// A unit's view of the store: the SQLite store's queries in PostgreSQL's dialect. Where SQLite's
// statement quietly does nothing on a constraint (INSERT OR IGNORE, a refused UPDATE), PostgreSQL would
// abort the whole transaction, so inserts say ON CONFLICT DO NOTHING and the two updates that can meet a
// unique name run in a savepoint.
class PgTx final : public StoreTx {
 public:
  PgTx(Connection& Owner, pqxx::transaction_base& Tx, bool Reads) : C(Owner), T(Tx), ReadOnly(Reads) {}

  std::optional<AccountId> CreateAccount(const NewAccount& A) override {
    static constexpr Stmt k{"create_account",
                            "INSERT INTO accounts(user_name, real_name, salt, pass_hash, fb_id, gold, cue_id, table_id, "
                            "created) VALUES ($1, $2, $3, $4, NULLIF($5, ''), 0, $6, $7, $8) "
                            "ON CONFLICT DO NOTHING RETURNING id"};
    const auto r = Exec(k, A.UserName, A.RealName, Blob(A.Secret.Salt), Blob(A.Secret.Hash), A.FbId, A.CueId,
                        A.TableId, Now());
    if (r.empty()) return std::nullopt;
    const AccountId id = Int(r[0][0]);
    if (A.CueId > 0) AddItem(id, ItemKind::Cue, A.CueId);
    if (A.TableId > 0) AddItem(id, ItemKind::Table, A.TableId);
    if (A.Gold > 0 && !ChangeGold(id, A.Gold, "start", "start")) throw std::runtime_error("starting gold refused");
    return id;
  }

  std::optional<AccountRecord> AccountById(AccountId Id) override {
    static constexpr Stmt k{"account_by_id", ACCOUNT_SELECT("WHERE id = $1")};
    const auto r = Exec(k, Id);
    if (r.empty()) return std::nullopt;
    return ReadAccount(r[0]);
  }

  std::optional<AccountRecord> AccountByFbId(std::string_view FbId) override {
    static constexpr Stmt k{"account_by_fb", ACCOUNT_SELECT("WHERE fb_id = $1")};
    const auto r = Exec(k, std::string(FbId));
    if (r.empty()) return std::nullopt;
    return ReadAccount(r[0]);
  }

  std::optional<StoredSecret> SecretByName(std::string_view UserName) override {
    static constexpr Stmt k{"secret_by_name", "SELECT id, salt, pass_hash, locked FROM accounts WHERE user_name = $1"};
    const auto r = Exec(k, std::string(UserName));
    if (r.empty()) return std::nullopt;
    return StoredSecret{Int(r[0][0]), Bytes(r[0][1]), Bytes(r[0][2]), Int(r[0][3]) != 0};
  }

  SignInRecord SignInByName(std::string_view UserName, std::int64_t MatchFreshAfter) override {
    // One row per quest (at least one: the quest columns are null for an account without quests).
    static constexpr Stmt k{
        "sign_in",
        "SELECT a.id, a.user_name, a.real_name, a.gold, a.exp, a.elo, a.avatar_id, a.rename_count, a.cue_id, "
        "a.table_id, CASE WHEN a.fb_id IS NULL THEN 0 ELSE 1 END, COALESCE(a.fb_id, ''), a.country, a.wins, "
        "a.losses, a.total, a.last_free_gold, a.locked, a.salt, a.pass_hash, u.unread, q.quest_id, q.progress, "
        "q.claimed, u.playing FROM accounts a "
        "CROSS JOIN LATERAL (SELECT (SELECT COUNT(*) FROM mail m WHERE m.account_id = a.id AND m.is_read = 0) "
        "AS unread, EXISTS (SELECT 1 FROM matches g WHERE g.open = 1 AND (g.player0 = a.id OR g.player1 = a.id) AND "
        "g.updated >= $2) AS playing) u "
        "LEFT JOIN quests q ON q.account_id = a.id WHERE a.user_name = $1 ORDER BY q.quest_id COLLATE \"C\""};
    const auto r = Exec(k, std::string(UserName), MatchFreshAfter);
    SignInRecord out;
    if (r.empty()) return out;
    out.Secret = StoredSecret{Int(r[0][0]), Bytes(r[0][18]), Bytes(r[0][19]), Int(r[0][17]) != 0};
    if (out.Secret->Locked) return out;
    out.Account = ReadAccount(r[0]);
    out.UnreadMail = Int32(r[0][20]);
    out.OpenMatch = r[0][24].as<bool>();
    for (const auto& row : r)
      if (!row[21].is_null()) out.Quests.push_back({Text(row[21]), Int32(row[22]), Int(row[23]) != 0});
    return out;
  }

  bool UserNameTaken(std::string_view UserName) override {
    // Display names compare without ASCII case, as SQLite's NOCASE column does.
    static constexpr Stmt k{"name_taken", "SELECT 1 FROM accounts WHERE user_name = $1 OR lower(real_name) = lower($1)"};
    return !Exec(k, std::string(UserName)).empty();
  }

  bool SetRealName(AccountId Id, std::string_view RealName) override {
    static constexpr Stmt k{"set_real_name",
                            "UPDATE accounts SET real_name = $1, rename_count = rename_count + 1 WHERE id = $2"};
    return Refusable(k, std::string(RealName), Id);
  }

  void SetAvatar(AccountId Id, int AvatarId) override {
    static constexpr Stmt k{"set_avatar", "UPDATE accounts SET avatar_id = $1 WHERE id = $2"};
    Exec(k, AvatarId, Id);
  }

  bool LinkFbId(AccountId Id, std::string_view FbId) override {
    static constexpr Stmt k{"link_fb", "UPDATE accounts SET fb_id = $1 WHERE id = $2"};
    return Refusable(k, std::string(FbId), Id);
  }

  void SetLastFreeGold(AccountId Id, std::int64_t UnixSeconds) override {
    static constexpr Stmt k{"set_free_gold", "UPDATE accounts SET last_free_gold = $1 WHERE id = $2"};
    Exec(k, UnixSeconds, Id);
  }

  std::optional<double> ChangeGold(AccountId Id, double Delta, std::string_view Reason, std::string_view Key) override {
    if (!std::isfinite(Delta)) return std::nullopt;
    // The row lock first: a second unit changing the same gold waits here (and is then run again on
    // the new balance) instead of doing its work twice over.
    static constexpr Stmt kRead{"gold_of", "SELECT gold FROM accounts WHERE id = $1 FOR UPDATE"};
    const auto r = Exec(kRead, Id);
    if (r.empty()) return std::nullopt;
    const double before = Real(r[0][0]);
    const double after = before + Delta;
    if (after < 0) return std::nullopt;
    static constexpr Stmt kLedger{"ledger_row",
                                  "INSERT INTO gold_ledger(account_id, reason, idem_key, before, after, at) "
                                  "VALUES ($1, $2, NULLIF($3, ''), $4, $5, $6) ON CONFLICT DO NOTHING"};
    if (Exec(kLedger, Id, std::string(Reason), std::string(Key), before, after, Now()).affected_rows() == 0)
      return std::nullopt;  // the key was used already
    static constexpr Stmt kSet{"set_gold", "UPDATE accounts SET gold = $1 WHERE id = $2"};
    if (Exec(kSet, after, Id).affected_rows() != 1) throw std::runtime_error("gold update refused");
    return after;
  }

  bool ChangeHouseGold(double Delta, std::string_view Reason, std::string_view Key) override {
    if (!std::isfinite(Delta)) return false;
    static constexpr Stmt k{"house_row",
                            "INSERT INTO house_ledger(reason, idem_key, delta, at) VALUES ($1, NULLIF($2, ''), $3, $4) "
                            "ON CONFLICT DO NOTHING"};
    return Exec(k, std::string(Reason), std::string(Key), Delta, Now()).affected_rows() > 0;
  }

  double HouseGold() override {
    static constexpr Stmt k{"house_gold", "SELECT COALESCE(SUM(delta), 0) FROM house_ledger"};
    return Real(Exec(k)[0][0]);
  }

  void RecordGame(AccountId Id, int EloAfter, bool Won) override {
    static constexpr Stmt k{"record_game",
                            "UPDATE accounts SET elo = $1, wins = wins + $2, losses = losses + $3, total = total + 1 "
                            "WHERE id = $4"};
    Exec(k, EloAfter, Won ? 1 : 0, Won ? 0 : 1, Id);
  }

  bool LedgerHasKey(AccountId Id, std::string_view Key) override {
    static constexpr Stmt k{"ledger_has_key", "SELECT 1 FROM gold_ledger WHERE account_id = $1 AND idem_key = $2"};
    return !Exec(k, Id, std::string(Key)).empty();
  }

  double LedgerSum(AccountId Id) override {
    static constexpr Stmt k{"ledger_sum", "SELECT COALESCE(SUM(after - before), 0) FROM gold_ledger WHERE account_id = $1"};
    return Real(Exec(k, Id)[0][0]);
  }

  std::vector<int> OwnedItems(AccountId Id, ItemKind Kind) override {
    static constexpr Stmt k{"owned_items", "SELECT item_id FROM items WHERE account_id = $1 AND kind = $2 ORDER BY item_id"};
    std::vector<int> out;
    for (const auto& row : Exec(k, Id, static_cast<int>(Kind))) out.push_back(Int32(row[0]));
    return out;
  }

  bool AddItem(AccountId Id, ItemKind Kind, int ItemId) override {
    static constexpr Stmt k{"add_item",
                            "INSERT INTO items(account_id, kind, item_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"};
    return Exec(k, Id, static_cast<int>(Kind), ItemId).affected_rows() > 0;
  }

  void SelectItem(AccountId Id, ItemKind Kind, int ItemId) override {
    static constexpr Stmt kCue{"select_cue", "UPDATE accounts SET cue_id = $1 WHERE id = $2"};
    static constexpr Stmt kTable{"select_table", "UPDATE accounts SET table_id = $1 WHERE id = $2"};
    Exec(Kind == ItemKind::Cue ? kCue : kTable, ItemId, Id);
  }

  bool Follow(AccountId Id, AccountId Other) override {
    // Following someone who does not exist inserts nothing (SQLite's foreign key refuses the row).
    static constexpr Stmt k{"follow",
                            "INSERT INTO follows(account_id, other_id, at) SELECT $1::bigint, $2::bigint, $3::bigint "
                            "WHERE EXISTS (SELECT 1 FROM accounts WHERE id = $2::bigint) ON CONFLICT DO NOTHING"};
    return Exec(k, Id, Other, Now()).affected_rows() > 0;
  }

  void Unfollow(AccountId Id, AccountId Other) override {
    static constexpr Stmt k{"unfollow", "DELETE FROM follows WHERE account_id = $1 AND other_id = $2"};
    Exec(k, Id, Other);
  }

  std::vector<AccountRecord> Following(AccountId Id, int Limit) override {
    static constexpr Stmt k{
        "following",
        ACCOUNT_SELECT("WHERE id IN (SELECT other_id FROM follows WHERE account_id = $1) ORDER BY id LIMIT $2")};
    return Rows(Exec(k, Id, Limit));
  }

  int FollowingCount(AccountId Id) override {
    static constexpr Stmt k{"following_count", "SELECT COUNT(*) FROM follows WHERE account_id = $1"};
    return Int32(Exec(k, Id)[0][0]);
  }

  int FollowerCount(AccountId Id) override {
    static constexpr Stmt k{"follower_count", "SELECT COUNT(*) FROM follows WHERE other_id = $1"};
    return Int32(Exec(k, Id)[0][0]);
  }

  std::vector<AccountRecord> FindUsers(std::string_view Text, int Limit) override {
    // strpos() matches the text literally: '%' and '_' from a player are not patterns.
    static constexpr Stmt k{"find_users",
                            ACCOUNT_SELECT("WHERE strpos(lower(real_name), lower($1)) > 0 OR "
                                           "strpos(lower(user_name), lower($1)) > 0 ORDER BY id LIMIT $2")};
    return Rows(Exec(k, std::string(Text), Limit));
  }

  std::vector<AccountRecord> TopUsers(TopOrder Order, int Limit) override {
    static constexpr Stmt kGold{"top_gold", ACCOUNT_SELECT("ORDER BY gold DESC, id LIMIT $1")};
    static constexpr Stmt kExp{"top_exp", ACCOUNT_SELECT("ORDER BY exp DESC, id LIMIT $1")};
    static constexpr Stmt kWins{"top_wins", ACCOUNT_SELECT("ORDER BY wins DESC, id LIMIT $1")};
    static constexpr Stmt kElo{"top_elo", ACCOUNT_SELECT("ORDER BY elo DESC, id LIMIT $1")};
    const Stmt* k = &kElo;
    switch (Order) {
      case TopOrder::Gold: k = &kGold; break;
      case TopOrder::Exp: k = &kExp; break;
      case TopOrder::Wins: k = &kWins; break;
      case TopOrder::Elo: k = &kElo; break;
    }
    return Rows(Exec(*k, Limit));
  }

  std::vector<AccountRecord> AccountsByFbIds(const std::vector<std::string>& FbIds) override {
    std::vector<AccountRecord> out;
    for (const std::string& id : FbIds) {
      if (auto a = AccountByFbId(id)) out.push_back(std::move(*a));
    }
    return out;
  }

  std::vector<HistoryRecord> History(AccountId Id, int Limit) override {
    static constexpr Stmt k{"history", HISTORY_SELECT "WHERE account_id = $1 ORDER BY id DESC LIMIT $2"};
    std::vector<HistoryRecord> out;
    for (const auto& row : Exec(k, Id, Limit)) out.push_back(ReadHistory(row));
    return out;
  }

  std::optional<HistoryRecord> HistoryByGameId(AccountId Id, std::string_view GameId) override {
    static constexpr Stmt k{"history_game",
                            HISTORY_SELECT "WHERE account_id = $1 AND game_id = $2 ORDER BY id DESC LIMIT 1"};
    const auto r = Exec(k, Id, std::string(GameId));
    if (r.empty()) return std::nullopt;
    return ReadHistory(r[0]);
  }

  void AddHistory(AccountId Id, const HistoryRecord& R) override {
    static constexpr Stmt k{"add_history",
                            "INSERT INTO history(account_id, game_id, win_type, app_id, gold_add, opponent_id, "
                            "opponent_name, at_text, elo, elo_add, opponent_fb_account, opponent_fb_id, opponent_country, "
                            "opponent_avatar, detail) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)"};
    Exec(k, Id, R.GameId, R.WinType, R.AppId, R.GoldAdd, R.OpponentId, R.OpponentName, R.Time, R.Elo, R.EloAdd,
         R.OpponentFbAccount, R.OpponentFbId, R.OpponentCountry, R.OpponentAvatar, R.Detail);
  }

  std::vector<QuestState> Quests(AccountId Id) override {
    static constexpr Stmt k{"quests", "SELECT quest_id, progress, claimed FROM quests WHERE account_id = $1"};
    std::vector<QuestState> out;
    for (const auto& row : Exec(k, Id)) out.push_back({Text(row[0]), Int32(row[1]), Int(row[2]) != 0});
    return out;
  }

  void SetQuestProgress(AccountId Id, std::string_view QuestId, int Progress) override {
    static constexpr Stmt k{"quest_progress",
                            "INSERT INTO quests(account_id, quest_id, progress) VALUES ($1, $2, $3) "
                            "ON CONFLICT (account_id, quest_id) DO UPDATE SET progress = excluded.progress"};
    Exec(k, Id, std::string(QuestId), Progress);
  }

  bool MarkQuestClaimed(AccountId Id, std::string_view QuestId) override {
    static constexpr Stmt k{"quest_claim",
                            "INSERT INTO quests(account_id, quest_id, progress, claimed) VALUES ($1, $2, 0, 1) "
                            "ON CONFLICT (account_id, quest_id) DO UPDATE SET claimed = 1 WHERE quests.claimed = 0"};
    return Exec(k, Id, std::string(QuestId)).affected_rows() > 0;
  }

  std::vector<MailRecord> Mails(AccountId Id, int Limit) override {
    static constexpr Stmt k{"mails",
                            "SELECT id, at_text, title, body, is_read FROM mail WHERE account_id = $1 ORDER BY id DESC LIMIT $2"};
    std::vector<MailRecord> out;
    for (const auto& row : Exec(k, Id, Limit))
      out.push_back({Int(row[0]), Text(row[1]), Text(row[2]), Text(row[3]), Int(row[4]) != 0});
    return out;
  }

  std::optional<MailRecord> OpenMail(AccountId Id, std::int64_t MailId) override {
    static constexpr Stmt kGet{"mail_get",
                               "SELECT id, at_text, title, body, is_read FROM mail WHERE id = $1 AND account_id = $2"};
    const auto r = Exec(kGet, MailId, Id);
    if (r.empty()) return std::nullopt;
    MailRecord m{Int(r[0][0]), Text(r[0][1]), Text(r[0][2]), Text(r[0][3]), Int(r[0][4]) != 0};
    if (!m.Read) {
      static constexpr Stmt kRead{"mail_read", "UPDATE mail SET is_read = 1 WHERE id = $1"};
      Exec(kRead, MailId);
    }
    return m;
  }

  int UnreadMailCount(AccountId Id) override {
    static constexpr Stmt k{"mail_unread", "SELECT COUNT(*) FROM mail WHERE account_id = $1 AND is_read = 0"};
    return Int32(Exec(k, Id)[0][0]);
  }

  void AddMail(AccountId Id, std::string_view Title, std::string_view Body, std::string_view Time) override {
    static constexpr Stmt k{"add_mail", "INSERT INTO mail(account_id, title, body, at_text) VALUES ($1, $2, $3, $4)"};
    Exec(k, Id, std::string(Title), std::string(Body), std::string(Time));
  }

  bool SaveMatch(const MatchRecord& R) override {
    static constexpr Stmt kSave{
        "match_save",
        "INSERT INTO matches(game_key, owner, epoch, seq, open, player0, player1, state, updated) "
        "VALUES ($1, $2, $3, $4, 1, $5, $6, $7, $8) ON CONFLICT (game_key) DO UPDATE SET seq = excluded.seq, "
        "state = excluded.state, updated = excluded.updated WHERE matches.open = 1 AND "
        "matches.owner = excluded.owner AND matches.epoch = excluded.epoch AND matches.seq < excluded.seq"};
    if (Exec(kSave, R.Key, R.Owner, R.Epoch, R.Seq, R.Players[0], R.Players[1], Blob(R.State), NowMs()).affected_rows() == 1)
      return true;
    // Not written: an older checkpoint arriving late (still ours), or the game is another's or decided.
    static constexpr Stmt kHeld{"match_held",
                                "SELECT 1 FROM matches WHERE game_key = $1 AND owner = $2 AND epoch = $3 AND open = 1"};
    return !Exec(kHeld, R.Key, R.Owner, R.Epoch).empty();
  }

  bool CloseMatch(std::string_view Key, std::string_view Owner, std::int64_t Epoch) override {
    static constexpr Stmt k{
        "match_close",
        "INSERT INTO matches(game_key, owner, epoch, seq, open, player0, player1, state, updated) "
        "VALUES ($1, $2, $3, 0, 0, 0, 0, ''::bytea, $4) ON CONFLICT (game_key) DO UPDATE SET open = 0, state = ''::bytea, "
        "updated = excluded.updated WHERE matches.open = 1 AND matches.owner = excluded.owner AND "
        "matches.epoch = excluded.epoch"};
    return Exec(k, std::string(Key), std::string(Owner), Epoch, NowMs()).affected_rows() == 1;
  }

  bool HasOpenMatch(AccountId Id, std::int64_t FreshAfter) override {
    static constexpr Stmt k{"has_match",
                            "SELECT 1 FROM matches WHERE open = 1 AND (player0 = $1 OR player1 = $1) AND updated >= $2 "
                            "LIMIT 1"};
    return !Exec(k, Id, FreshAfter).empty();
  }

  MatchClaim ClaimMatchOf(AccountId Id, std::string_view Owner, std::int64_t StaleBefore, std::int64_t FreshAfter) override {
    MatchClaim c;
    static constexpr Stmt kFind{"match_of",
                                "SELECT game_key, owner, epoch, seq, player0, player1, state FROM matches WHERE open = 1 AND "
                                "(player0 = $1 OR player1 = $1) AND updated >= $2 ORDER BY updated DESC LIMIT 1"};
    const auto r = Exec(kFind, Id, FreshAfter);
    if (r.empty()) return c;
    c.Match.Key = Text(r[0][0]);
    c.Match.Owner = Text(r[0][1]);
    c.Match.Epoch = Int(r[0][2]);
    c.Match.Seq = Int(r[0][3]);
    c.Match.Players[0] = Int(r[0][4]);
    c.Match.Players[1] = Int(r[0][5]);
    c.Match.State = Bytes(r[0][6]);
    if (c.Match.Owner == Owner) {
      c.Outcome = ClaimOutcome::Mine;
      return c;
    }
    static constexpr Stmt kAlive{"node_alive_since", "SELECT 1 FROM nodes WHERE owner = $1 AND seen >= $2"};
    if (!Exec(kAlive, c.Match.Owner, StaleBefore).empty()) {
      c.Outcome = ClaimOutcome::Held;
      return c;
    }
    static constexpr Stmt kTake{"match_take",
                                "UPDATE matches SET owner = $1, epoch = epoch + 1, updated = $2 WHERE game_key = $3 AND "
                                "epoch = $4 AND open = 1"};
    if (Exec(kTake, std::string(Owner), NowMs(), c.Match.Key, c.Match.Epoch).affected_rows() != 1) {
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
    static constexpr Stmt kBeat{"node_beat",
                                "INSERT INTO nodes(owner, seen) VALUES ($1, $2) ON CONFLICT (owner) DO UPDATE SET seen = excluded.seen"};
    Exec(kBeat, std::string(Owner), UnixMs);
    // Runs long gone: their games are taken over whether their row is there or not.
    static constexpr Stmt kOld{"nodes_old", "DELETE FROM nodes WHERE seen < $1"};
    Exec(kOld, UnixMs - 3600 * 1000);
  }

  void ForgetNode(std::string_view Owner) override {
    static constexpr Stmt k{"node_forget", "DELETE FROM nodes WHERE owner = $1"};
    Exec(k, std::string(Owner));
  }

 private:
  // Statements are prepared once per connection (the definitions are static, so their address is the key).
  template <class... Args>
  pqxx::result Exec(const Stmt& S, Args&&... A) {
    if (ReadOnly && std::strncmp(S.Sql, "SELECT", 6) != 0) RefuseWrite();
    if (C.Prepared.insert(&S).second) C.Conn.prepare(S.Name, S.Sql);
    return T.exec_prepared(S.Name, std::forward<Args>(A)...);
  }

  // An update that a unique index may refuse: false (and nothing changed) when it does. The savepoint
  // keeps the refusal from aborting the unit's transaction.
  template <class... Args>
  bool Refusable(const Stmt& S, Args&&... A) {
    if (ReadOnly) RefuseWrite();
    if (C.Prepared.insert(&S).second) C.Conn.prepare(S.Name, S.Sql);
    T.exec("SAVEPOINT refusable");
    try {
      const auto r = T.exec_prepared(S.Name, std::forward<Args>(A)...);
      T.exec("RELEASE SAVEPOINT refusable");
      return r.affected_rows() > 0;
    } catch (const pqxx::unique_violation&) {
      T.exec("ROLLBACK TO SAVEPOINT refusable");
      return false;
    }
  }

  static std::vector<AccountRecord> Rows(const pqxx::result& R) {
    std::vector<AccountRecord> out;
    out.reserve(R.size());
    for (const auto& row : R) out.push_back(ReadAccount(row));
    return out;
  }

  [[noreturn]] static void RefuseWrite() { throw std::logic_error("a read unit tried to write"); }

  Connection& C;
  pqxx::transaction_base& T;
  const bool ReadOnly;
};

void Migrate(pqxx::connection& Conn) {
  const std::vector<std::string> migrations = SchemaMigrations(SqlDialect::Postgres);
  pqxx::work tx(Conn);
  tx.exec("SET LOCAL lock_timeout = 0");  // a long migration of another node is worth waiting for
  // Nodes that start together take turns; the second finds the schema current.
  tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
  // PostgreSQL has no user_version: the number of the last migration applied lives in a table.
  tx.exec("CREATE TABLE IF NOT EXISTS store_schema(version BIGINT NOT NULL)");
  const auto r = tx.exec("SELECT version FROM store_schema");
  int version = 0;
  if (r.empty()) {
    tx.exec("INSERT INTO store_schema(version) VALUES (0)");
  } else {
    version = static_cast<int>(Int(r[0][0]));
  }
  const int known = static_cast<int>(migrations.size());
  if (version > known)
    throw std::runtime_error("the store was written by a newer server (schema " + std::to_string(version) + ")");
  for (int i = version; i < known; ++i) {
    tx.exec(migrations[static_cast<std::size_t>(i)]);
    tx.exec("UPDATE store_schema SET version = " + std::to_string(i + 1));
  }
  tx.commit();
  for (int i = version; i < known; ++i) LogInfo("store: migration " + std::to_string(i + 1) + " applied");
}

// How a unit runs: one SERIALIZABLE transaction; reads, each statement its own snapshot; or
// statements that each commit alone.
enum class UnitKind { Transaction, Read, Autocommit };

struct Unit {
  std::function<void(StoreTx&)> Work;
  std::function<void(bool)> Done;
  std::chrono::steady_clock::time_point Queued;
  UnitKind Kind = UnitKind::Transaction;
};

// How one try of a unit ended: committed; failed (the connection is still good); lost (failed with the
// connection, which is dropped); refused by a concurrent transaction (run again); or the connection was
// found broken before anything was committed (run again once on a fresh connection).
enum class Outcome { Committed, Failed, Lost, Retry, Reconnect };

class PgStore final : public Store {
 public:
  PgStore(const std::string& Url, const StoreOptions& Options)
      : Uri(ConnectionUri(Url)),
        Shown(RedactStoreUrl(Url)),
        Secrets(StoreUrlSecrets(Url)),
        FastCommit(!Options.FullSync),
        Workers(std::max(1, Options.PoolSize)) {
    // The first connection migrates and proves the URL works before the server starts listening.
    std::unique_ptr<Connection> first;
    try {
      first = Open();
      Migrate(first->Conn);
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot open the store " + Shown + ": " + Scrub(e.what(), Secrets));
    }
    LogInfo("store: " + Shown + " with " + std::to_string(Workers) + " connections");
    Threads.reserve(static_cast<std::size_t>(Workers));
    Threads.emplace_back([this, c = std::move(first)]() mutable { Loop(std::move(c)); });
    for (int i = 1; i < Workers; ++i) Threads.emplace_back([this] { Loop(nullptr); });
  }
  ~PgStore() override { Close(); }

  void Submit(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done) override {
    Enqueue(std::move(Work), std::move(Done), UnitKind::Transaction);
  }

  void SubmitRead(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done) override {
    Enqueue(std::move(Work), std::move(Done), UnitKind::Read);
  }

  void SubmitAutocommit(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done) override {
    Enqueue(std::move(Work), std::move(Done), UnitKind::Autocommit);
  }

  void Close() override {
    {
      std::lock_guard lock(M);
      Closing = true;
      Cv.notify_all();
    }
    std::lock_guard join(JoinM);
    for (std::thread& t : Threads)
      if (t.joinable()) t.join();
  }

  StoreStats Stats() const override {
    std::lock_guard lock(StatsM);
    return S;
  }

 private:
  void Enqueue(std::function<void(StoreTx&)> Work, std::function<void(bool)> Done, UnitKind Kind) {
    {
      std::lock_guard lock(M);
      if (!Closing) {
        Queue.push_back({std::move(Work), std::move(Done), std::chrono::steady_clock::now(), Kind});
        Cv.notify_one();
        return;
      }
    }
    if (Done) Done(false);
  }

  std::unique_ptr<Connection> Open() {
    auto c = std::make_unique<Connection>(Uri);
    pqxx::nontransaction session(c->Conn);
    // Two units that lock the same rows in opposite order (gold moving both ways between two accounts)
    // would wait for the server's deadlock check, a second by default; a short lock time-out makes one
    // of them give way and run again at once.
    session.exec("SET lock_timeout = '50ms'");
    // Tests and --fast-commit: a commit's answer need not wait for the database server's disk.
    if (FastCommit) session.exec("SET synchronous_commit = off");
    return c;
  }

  // A connection for the next unit, opened again if the last one broke; null while the database is
  // unreachable (then at most one attempt per spacing interval, shared by every worker).
  std::unique_ptr<Connection> Reconnect() {
    {
      std::lock_guard lock(DownM);
      const auto now = std::chrono::steady_clock::now();
      if (Down) {
        if (now < NextAttempt) return nullptr;
        NextAttempt = now + kReconnectSpacing;
      }
    }
    try {
      auto c = Open();
      std::lock_guard lock(DownM);
      if (Down) {
        Down = false;
        LogWarn("store: the database is reachable again");
      }
      return c;
    } catch (const std::exception& e) {
      std::lock_guard lock(DownM);
      NextAttempt = std::chrono::steady_clock::now() + kReconnectSpacing;
      if (!Down) {
        Down = true;
        LogError("store: cannot reach the database " + Shown + ": " + Scrub(e.what(), Secrets));
      }
      return nullptr;
    }
  }

  void MarkDown(const std::string& Why) {
    std::lock_guard lock(DownM);
    NextAttempt = std::chrono::steady_clock::now() + kReconnectSpacing;
    if (!Down) {
      Down = true;
      LogError("store: lost the database " + Shown + ": " + Scrub(Why, Secrets));
    }
  }

  // Server going away (admin shutdown, crash) or the link failing: the connection is of no further use.
  static bool ConnectionLost(const pqxx::sql_error& E) {
    const std::string& state = E.sqlstate();
    return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0;
  }

  Outcome Attempt(Connection& C, Unit& U) {
    bool committing = false;
    try {
      if (U.Kind != UnitKind::Transaction) {
        // Autocommit: nothing is left to commit. A connection that breaks leaves reads with nothing
        // behind, and an autocommit unit's statements each whole or not at all: either runs again.
        pqxx::nontransaction tx(C.Conn);
        PgTx view(C, tx, U.Kind == UnitKind::Read);
        if (U.Work) U.Work(view);
        tx.commit();
        return Outcome::Committed;
      }
      pqxx::transaction<pqxx::serializable> tx(C.Conn);
      PgTx view(C, tx, false);
      if (U.Work) U.Work(view);
      committing = true;
      tx.commit();
      return Outcome::Committed;
    } catch (const pqxx::in_doubt_error& e) {
      LogError(std::string("store: a commit's outcome is unknown (reported as failed): ") + Scrub(e.what(), Secrets));
      MarkDown(e.what());
      return Outcome::Lost;
    } catch (const pqxx::broken_connection& e) {
      if (!committing) return Outcome::Reconnect;
      LogError(std::string("store: the connection broke during a commit (reported as failed): ") +
               Scrub(e.what(), Secrets));
      MarkDown(e.what());
      return Outcome::Lost;
    } catch (const pqxx::transaction_rollback& e) {
      // Serialization failure or deadlock with another transaction: nothing of this one was applied.
      if (LogEnabled(LogLevel::Debug)) LogDebug(std::string("store: run again: ") + e.what());
      return Outcome::Retry;
    } catch (const pqxx::sql_error& e) {
      // lock_timeout: two units waiting on each other. The server reports a time-out that races the lock
      // being granted as a cancel (57014); the server never cancels otherwise.
      if (e.sqlstate() == "55P03" || e.sqlstate() == "57014") {
        if (LogEnabled(LogLevel::Debug)) LogDebug(std::string("store: run again: ") + e.what());
        return Outcome::Retry;
      }
      if (ConnectionLost(e)) {
        if (!committing) return Outcome::Reconnect;
        MarkDown(e.what());
        return Outcome::Lost;
      }
      LogWarn(std::string("store: unit rolled back: ") + Scrub(e.what(), Secrets));
      return Outcome::Failed;
    } catch (const std::exception& e) {
      LogWarn(std::string("store: unit rolled back: ") + Scrub(e.what(), Secrets));
      return Outcome::Failed;
    }
  }

  bool RunUnit(std::unique_ptr<Connection>& C, Unit& U, std::mt19937& Rng) {
    bool reconnected = false;
    const auto giveUp = std::chrono::steady_clock::now() + kRetryBudget;
    for (int attempt = 1;; ++attempt) {
      if (C && !C->Conn.is_open()) C.reset();
      if (!C) {
        C = Reconnect();
        if (!C) return false;
      }
      const Outcome o = Attempt(*C, U);
      if (o == Outcome::Committed) return true;
      if (o == Outcome::Lost) C.reset();
      if (o == Outcome::Failed || o == Outcome::Lost) return false;
      if (o == Outcome::Reconnect) {
        // A pooled connection may have died while idle (the database restarted): one fresh try.
        C.reset();
        if (reconnected) {
          MarkDown("the connection broke");
          return false;
        }
        reconnected = true;
        continue;
      }
      {
        std::lock_guard lock(StatsM);
        ++S.Retries;
      }
      if (std::chrono::steady_clock::now() > giveUp) {
        LogWarn("store: unit refused " + std::to_string(attempt) + " times by concurrent transactions; giving up");
        return false;
      }
      // Spread the racing units apart: a short random pause.
      std::uniform_int_distribution<int> pause(0, 100 * std::min(attempt, 10));
      std::this_thread::sleep_for(std::chrono::microseconds(pause(Rng)));
    }
  }

  void Loop(std::unique_ptr<Connection> C) {
    std::mt19937 rng(std::random_device{}());
    for (;;) {
      Unit u;
      {
        std::unique_lock lock(M);
        Cv.wait(lock, [&] { return !Queue.empty() || Closing; });
        if (Queue.empty()) return;
        u = std::move(Queue.front());
        Queue.pop_front();
      }
      const bool ok = RunUnit(C, u, rng);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - u.Queued).count();
      {
        std::lock_guard lock(StatsM);
        ++S.Units;
        S.Commits += ok ? 1 : 0;
        S.Failures += ok ? 0 : 1;
        S.LatencySecondsSum += s;
        static constexpr double kBounds[] = {0.0005, 0.001, 0.002, 0.005, 0.010, 0.050, 0.250};
        int b = 0;
        while (b < 7 && s > kBounds[b]) ++b;
        ++S.LatencyBuckets[b];
      }
      if (u.Done) u.Done(ok);
    }
  }

  const std::string Uri;
  const std::string Shown;
  const std::vector<std::string> Secrets;
  const bool FastCommit;
  const int Workers;

  std::mutex M;
  std::condition_variable Cv;
  std::deque<Unit> Queue;
  bool Closing = false;
  std::mutex JoinM;
  std::vector<std::thread> Threads;

  std::mutex DownM;
  bool Down = false;
  std::chrono::steady_clock::time_point NextAttempt{};

  mutable std::mutex StatsM;
  StoreStats S;
};

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RACKMOOR_PG_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(RACKMOOR_PG_ASAN)
// Under LeakSanitizer: libpqxx 6.4 loses a libpq result (a few KB) when a statement meets a connection
// the database server has closed, once per lost connection and never per request; it is not ours to
// free, so the sanitizer builds do not report it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpqxx-6.4.so\n"; }
#endif

std::unique_ptr<Store> OpenPostgresStore(const std::string& Url, const StoreOptions& Options) {
  return std::make_unique<PgStore>(Url, Options);
}

}  // namespace rackmoor::server
