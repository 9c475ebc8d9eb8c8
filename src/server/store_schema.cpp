// The store's schema, one list of numbered migrations for every back end.
#include "server/store_schema.h"

#include <cctype>
#include <iterator>

namespace rackmoor::server {

namespace {

struct Migration {
  const char* Sql;                     // SQLite's dialect, the embedded store's
  const char* PostgresOnly = nullptr;  // what PostgreSQL needs besides the rewritten Sql
};

// Append only: a released migration is never edited, a change of schema is a new entry. Written in
// SQLite's dialect; ToPostgres rewrites the few words that differ, and an entry names in PostgresOnly
// what has no inline equivalent there. The store tests migrate both back ends from empty.
constexpr Migration kMigrations[] = {
    // 1: accounts, gold ledger, items, follows, history, quests, mail.
    {R"sql(
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY,
  user_name TEXT NOT NULL UNIQUE,
  real_name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  salt BLOB NOT NULL,
  pass_hash BLOB NOT NULL,
  fb_id TEXT UNIQUE,
  gold REAL NOT NULL CHECK (gold >= 0),
  exp INTEGER NOT NULL DEFAULT 0,
  elo INTEGER NOT NULL DEFAULT 1000,
  avatar_id INTEGER NOT NULL DEFAULT 0,
  rename_count INTEGER NOT NULL DEFAULT 0,
  cue_id INTEGER NOT NULL DEFAULT 0,
  table_id INTEGER NOT NULL DEFAULT 0,
  country TEXT NOT NULL DEFAULT '',
  wins INTEGER NOT NULL DEFAULT 0,
  losses INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL DEFAULT 0,
  last_free_gold INTEGER NOT NULL DEFAULT 0,
  locked INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL);
CREATE INDEX accounts_elo ON accounts(elo DESC);
CREATE TABLE gold_ledger(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  reason TEXT NOT NULL,
  idem_key TEXT,
  before REAL NOT NULL,
  after REAL NOT NULL CHECK (after >= 0),
  at INTEGER NOT NULL);
CREATE INDEX gold_ledger_account ON gold_ledger(account_id);
CREATE UNIQUE INDEX gold_ledger_key ON gold_ledger(account_id, idem_key) WHERE idem_key IS NOT NULL;
CREATE TABLE items(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind INTEGER NOT NULL,
  item_id INTEGER NOT NULL,
  PRIMARY KEY (account_id, kind, item_id)) WITHOUT ROWID;
CREATE TABLE follows(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  other_id INTEGER NOT NULL REFERENCES accounts(id),
  at INTEGER NOT NULL,
  PRIMARY KEY (account_id, other_id)) WITHOUT ROWID;
CREATE INDEX follows_other ON follows(other_id);
CREATE TABLE history(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  game_id TEXT NOT NULL,
  win_type INTEGER NOT NULL,
  app_id INTEGER NOT NULL,
  gold_add REAL NOT NULL,
  opponent_id INTEGER NOT NULL,
  opponent_name TEXT NOT NULL,
  at_text TEXT NOT NULL,
  elo INTEGER NOT NULL,
  elo_add INTEGER NOT NULL,
  opponent_fb_account INTEGER NOT NULL,
  opponent_fb_id TEXT NOT NULL,
  opponent_country TEXT NOT NULL,
  opponent_avatar INTEGER NOT NULL,
  detail TEXT NOT NULL);
CREATE INDEX history_account ON history(account_id, id);
CREATE TABLE quests(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  quest_id TEXT NOT NULL,
  progress INTEGER NOT NULL DEFAULT 0,
  claimed INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, quest_id)) WITHOUT ROWID;
CREATE TABLE mail(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  at_text TEXT NOT NULL,
  is_read INTEGER NOT NULL DEFAULT 0);
CREATE INDEX mail_account ON mail(account_id, id);
)sql",
     // Display names are unique without regard to ASCII case (COLLATE NOCASE above).
     "CREATE UNIQUE INDEX accounts_real_name_nocase ON accounts(lower(real_name));"},
    // 2: the house's ledger (table fees, the house player's stakes).
    {R"sql(
CREATE TABLE house_ledger(
  id INTEGER PRIMARY KEY,
  reason TEXT NOT NULL,
  idem_key TEXT UNIQUE,
  delta REAL NOT NULL,
  at INTEGER NOT NULL);
)sql"},
    // 3: running games, checkpointed every turn so another server can take them over, and the
    // servers' heartbeats.
    {R"sql(
CREATE TABLE matches(
  game_key TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  open INTEGER NOT NULL,
  player0 INTEGER NOT NULL,
  player1 INTEGER NOT NULL,
  state BLOB NOT NULL,
  updated INTEGER NOT NULL);
CREATE INDEX matches_player0 ON matches(player0) WHERE open = 1;
CREATE INDEX matches_player1 ON matches(player1) WHERE open = 1;
CREATE TABLE nodes(
  owner TEXT PRIMARY KEY,
  seen INTEGER NOT NULL);
)sql"},
};

bool WordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '_'; }

// Replaces From by To where From stands as whole words (the type names are upper case, identifiers
// lower case, so a type never matches part of a column's name).
void ReplaceWords(std::string& S, std::string_view From, std::string_view To) {
  std::size_t at = 0;
  while ((at = S.find(From, at)) != std::string::npos) {
    const bool left = at == 0 || !WordChar(S[at - 1]);
    const bool right = at + From.size() >= S.size() || !WordChar(S[at + From.size()]);
    if (left && right) {
      S.replace(at, From.size(), To);
      at += To.size();
    } else {
      at += From.size();
    }
  }
}

}  // namespace

std::string ToPostgres(std::string_view Sql) {
  std::string s(Sql);
  // Order matters: the row id first, then the plain type names. SQLite's INTEGER is 64 bits and its
  // REAL a double, so BIGINT and DOUBLE PRECISION are the faithful types, not INTEGER and REAL.
  static constexpr std::pair<std::string_view, std::string_view> kRewrites[] = {
      {"INTEGER PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
      {"INTEGER", "BIGINT"},
      {"REAL", "DOUBLE PRECISION"},
      {"BLOB", "BYTEA"},
      {"COLLATE NOCASE", ""},  // replaced by an index on lower() (see PostgresOnly)
      {"WITHOUT ROWID", ""},
  };
  for (const auto& [from, to] : kRewrites) ReplaceWords(s, from, to);
  return s;
}

std::vector<std::string> SchemaMigrations(SqlDialect Dialect) {
  std::vector<std::string> out;
  out.reserve(std::size(kMigrations));
  for (const Migration& m : kMigrations) {
    if (Dialect == SqlDialect::Sqlite) {
      out.emplace_back(m.Sql);
    } else {
      std::string s = ToPostgres(m.Sql);
      if (m.PostgresOnly) s += std::string("\n") + m.PostgresOnly + "\n";
      out.push_back(std::move(s));
    }
  }
  return out;
}

}  // namespace rackmoor::server
