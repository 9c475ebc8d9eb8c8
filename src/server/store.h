// The server's store: one interface for accounts, gold and its ledger, items, friends, quests, mail
// and match history, so a different database can replace SQLite without touching the handlers.
//
// Work runs on the store's own threads as a unit (one transaction per unit); the event loop hands a unit
// over and is called back once it is committed, so it never waits on disk or on the database server,
// and an answer that reports a change goes out only after the change is durable.
//
// Back ends: SQLite ("sqlite:PATH", one writer thread, several units per commit) and PostgreSQL
// ("postgresql://...", a pool of connections, each unit a SERIALIZABLE transaction that is run again
// when the database reports a conflict with another node's transaction). A unit's work may therefore
// run more than once: it reads its captures and writes only its result and the store.
//
// A unit that only reads may be submitted as such (SubmitRead): PostgreSQL then runs each of its
// statements on its own, without BEGIN and COMMIT, which saves two round trips and the serializable
// bookkeeping. Its statements may see different moments of the data; a read unit that tries to write
// is refused (rolled back, reported as failed) on both back ends.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rackmoor::server {

using AccountId = std::int64_t;

struct AccountRecord {
  AccountId Id = 0;
  std::string UserName;
  std::string RealName;
  double Gold = 0;
  int Exp = 0;
  int Elo = 1000;
  int AvatarId = 0;
  int RenameCount = 0;
  int CueId = 0;    // selected cue
  int TableId = 0;  // selected table cloth
  int FbAccount = 0;
  std::string FbId;
  std::string CountryCode;
  int Win = 0, Lost = 0, Total = 0;
  std::int64_t LastFreeGold = 0;  // unix seconds of the last free-gold claim
  bool Locked = false;
};

// The stored form of a password: a per-account salt and the keyed hash (see passwords.h).
struct StoredSecret {
  AccountId Id = 0;
  std::string Salt;
  std::string Hash;
  bool Locked = false;
};

struct NewAccount {
  std::string UserName;
  std::string RealName;
  StoredSecret Secret;  // Id ignored
  double Gold = 0;
  int CueId = 0;
  int TableId = 0;
  std::string FbId;  // non-empty for a social account
};

enum class ItemKind { Cue = 0, Table = 1 };

struct HistoryRecord {
  std::string GameId;
  int WinType = 0;
  int AppId = 9;
  double GoldAdd = 0;
  AccountId OpponentId = 0;
  std::string OpponentName;
  std::string Time;
  int Elo = 0;
  int EloAdd = 0;
  int OpponentFbAccount = 0;
  std::string OpponentFbId;
  std::string OpponentCountry;
  int OpponentAvatar = 0;
  std::string Detail;
};

struct MailRecord {
  std::int64_t Id = 0;
  std::string Time;
  std::string Title;
  std::string Body;
  bool Read = false;
};

struct QuestState {
  std::string QuestId;
  int Progress = 0;
  bool Claimed = false;
};

enum class TopOrder { Gold, Elo, Exp, Wins };

// What a password sign-in reads for a user name.
struct SignInRecord {
  std::optional<StoredSecret> Secret;  // nullopt: no such user
  // Only for an account that exists and is not locked:
  AccountRecord Account;
  int UnreadMail = 0;
  std::vector<QuestState> Quests;  // ordered by quest id
  bool OpenMatch = false;          // HasOpenMatch(id, MatchFreshAfter)
};

// A running game as the store keeps it, so that another server can take it over when the one
// holding it is gone. One row per game (Key is the result's game id); Owner is the holding server's
// run (node name and start nonce), Epoch rises with every takeover, Seq with every checkpoint.
struct MatchRecord {
  std::string Key;
  std::string Owner;
  std::int64_t Epoch = 1;
  std::int64_t Seq = 0;
  AccountId Players[2] = {0, 0};
  std::string State;  // the referee's checkpoint
};

enum class ClaimOutcome { Claimed, Held, Mine, None };
struct MatchClaim {
  ClaimOutcome Outcome = ClaimOutcome::None;
  MatchRecord Match;  // the claimed game (Claimed)
  std::string From;   // who held it before
};

// One unit of work's view of the store. Only valid inside the unit, on the thread running it.
class StoreTx {
 public:
  virtual ~StoreTx() = default;

  // nullopt when the user name (or social id) is taken.
  virtual std::optional<AccountId> CreateAccount(const NewAccount& Account) = 0;
  virtual std::optional<AccountRecord> AccountById(AccountId Id) = 0;
  virtual std::optional<AccountRecord> AccountByFbId(std::string_view FbId) = 0;
  virtual std::optional<StoredSecret> SecretByName(std::string_view UserName) = 0;
  // The secret, account, unread mail count, quests and whether a game to resume is open (see
  // HasOpenMatch) of a user name. PostgreSQL reads them in one statement; this default composes the
  // single reads.
  virtual SignInRecord SignInByName(std::string_view UserName, std::int64_t MatchFreshAfter);
  virtual bool UserNameTaken(std::string_view UserName) = 0;
  // False when another account already has this display name.
  virtual bool SetRealName(AccountId Id, std::string_view RealName) = 0;
  virtual void SetAvatar(AccountId Id, int AvatarId) = 0;
  // False when another account already has this social id.
  virtual bool LinkFbId(AccountId Id, std::string_view FbId) = 0;
  virtual void SetLastFreeGold(AccountId Id, std::int64_t UnixSeconds) = 0;

  // Gold changes only here: one ledger row (who, why, before, after) per change. nullopt (nothing
  // written) when the balance would go negative. A non-empty Key makes the change idempotent: a second
  // change with the same account and key writes nothing and returns nullopt; see LedgerHasKey.
  virtual std::optional<double> ChangeGold(AccountId Id, double Delta, std::string_view Reason,
                                           std::string_view Key) = 0;
  virtual bool LedgerHasKey(AccountId Id, std::string_view Key) = 0;
  // The house's own ledger: table fees and the house player's stakes. False (nothing written) when
  // the key was used already.
  virtual bool ChangeHouseGold(double Delta, std::string_view Reason, std::string_view Key) = 0;
  virtual double HouseGold() = 0;
  // A finished match: the new rating and the win/loss counts.
  virtual void RecordGame(AccountId Id, int EloAfter, bool Won) = 0;
  // Sum of the ledger's changes for an account and its starting balance: they must give the gold.
  virtual double LedgerSum(AccountId Id) = 0;

  virtual std::vector<int> OwnedItems(AccountId Id, ItemKind Kind) = 0;
  virtual bool AddItem(AccountId Id, ItemKind Kind, int ItemId) = 0;  // false: already owned
  virtual void SelectItem(AccountId Id, ItemKind Kind, int ItemId) = 0;

  virtual bool Follow(AccountId Id, AccountId Other) = 0;  // false: already followed
  virtual void Unfollow(AccountId Id, AccountId Other) = 0;
  virtual std::vector<AccountRecord> Following(AccountId Id, int Limit) = 0;
  virtual int FollowingCount(AccountId Id) = 0;
  virtual int FollowerCount(AccountId Id) = 0;
  // Display or user names containing Text (a literal, not a pattern).
  virtual std::vector<AccountRecord> FindUsers(std::string_view Text, int Limit) = 0;
  virtual std::vector<AccountRecord> TopUsers(TopOrder Order, int Limit) = 0;
  virtual std::vector<AccountRecord> AccountsByFbIds(const std::vector<std::string>& FbIds) = 0;

  virtual std::vector<HistoryRecord> History(AccountId Id, int Limit) = 0;
  virtual std::optional<HistoryRecord> HistoryByGameId(AccountId Id, std::string_view GameId) = 0;
  virtual void AddHistory(AccountId Id, const HistoryRecord& Record) = 0;

  virtual std::vector<QuestState> Quests(AccountId Id) = 0;
  virtual void SetQuestProgress(AccountId Id, std::string_view QuestId, int Progress) = 0;
  virtual bool MarkQuestClaimed(AccountId Id, std::string_view QuestId) = 0;  // false: already claimed

  virtual std::vector<MailRecord> Mails(AccountId Id, int Limit) = 0;
  // Marks the mail read; nullopt when it does not exist or belongs to someone else.
  virtual std::optional<MailRecord> OpenMail(AccountId Id, std::int64_t MailId) = 0;
  virtual int UnreadMailCount(AccountId Id) = 0;
  virtual void AddMail(AccountId Id, std::string_view Title, std::string_view Body, std::string_view Time) = 0;

  // Running games (match_service.cpp). Each write is a compare-and-set on Owner and Epoch, so a
  // server that lost a game to a takeover can neither checkpoint it nor decide it.
  // Writes the checkpoint when the game is new, or still open and held by R.Owner at R.Epoch and
  // R.Seq is newer; false when another server holds it or it was decided.
  virtual bool SaveMatch(const MatchRecord& R) = 0;
  // Closes the game (its result is being committed in the same unit) when Owner holds it at Epoch,
  // or when it was never checkpointed; false otherwise: the unit must then roll back.
  virtual bool CloseMatch(std::string_view Key, std::string_view Owner, std::int64_t Epoch) = 0;
  // The newest open game of the account checkpointed at or after FreshAfter (unix ms; an older one
  // was abandoned and moved no gold); Claimed (Epoch raised, Owner set) when its holder's last
  // heartbeat is older than StaleBefore, Held while the holder is alive, Mine when Owner holds it
  // already, None when the account plays no such game.
  virtual MatchClaim ClaimMatchOf(AccountId Id, std::string_view Owner, std::int64_t StaleBefore,
                                  std::int64_t FreshAfter) = 0;
  // Whether ClaimMatchOf would find a game: a read, so that the sign-in of a player with no game to
  // resume (nearly every one) needs no transaction.
  virtual bool HasOpenMatch(AccountId Id, std::int64_t FreshAfter) = 0;
  // A server's heartbeat (unix ms); Forget removes it (a clean stop: its games can be taken at once).
  virtual void NodeAlive(std::string_view Owner, std::int64_t UnixMs) = 0;
  virtual void ForgetNode(std::string_view Owner) = 0;
};

struct StoreStats {
  std::uint64_t Units = 0;
  std::uint64_t Commits = 0;
  std::uint64_t Failures = 0;
  std::uint64_t Retries = 0;  // units run again after a conflict with a concurrent transaction
  double LatencySecondsSum = 0;  // submit to completion
  std::uint64_t LatencyBuckets[8] = {};  // <=0.5ms, 1, 2, 5, 10, 50, 250 ms, more
};

class Store {
 public:
  virtual ~Store() = default;
  // Queues Work; Done(committed) runs on a store thread after the unit's transaction ended.
  // Work that throws is rolled back alone (other units still commit) and reports false, as does a unit
  // the database could not take (unreachable, or its commit's outcome unknown). Done must only hand
  // the result back to the caller's executor.
  virtual void Submit(std::function<void(StoreTx&)> Work, std::function<void(bool Committed)> Done) = 0;
  // As Submit, for Work that only reads (see the top of this file). By default the same as Submit.
  virtual void SubmitRead(std::function<void(StoreTx&)> Work, std::function<void(bool Ok)> Done) {
    Submit(std::move(Work), std::move(Done));
  }
  // As Submit, for Work each of whose statements keeps the store exact on its own (a compare-and-set
  // in one statement, such as a game's checkpoint): PostgreSQL commits every statement by itself,
  // without BEGIN and COMMIT. By default the same as Submit.
  virtual void SubmitAutocommit(std::function<void(StoreTx&)> Work, std::function<void(bool Ok)> Done) {
    Submit(std::move(Work), std::move(Done));
  }
  // Runs every queued unit, commits and stops the store's thread. Later submits fail at once.
  virtual void Close() = 0;
  virtual StoreStats Stats() const = 0;
};

struct StoreOptions {
  std::string Url;         // "sqlite:PATH" (or a bare path), or "postgresql://USER:PASSWORD@HOST:PORT/DB?..."
  bool FullSync = true;    // every commit reaches the disk before its answers go out
  int MaxBatch = 512;      // units per commit (SQLite)
  int PoolSize = 8;        // connections to the database server (PostgreSQL), each with its own thread
};

// Opens the store named by Options.Url (runs its migrations). Throws std::runtime_error with a
// readable reason when it cannot; the reason never holds the URL's password.
std::unique_ptr<Store> OpenStore(const StoreOptions& Options);

// Url as it may appear in a log line or an error: a password (in the user part or as a password=
// parameter) is replaced by "***".
std::string RedactStoreUrl(std::string_view Url);

}  // namespace rackmoor::server
