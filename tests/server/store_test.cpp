// The store behind the handlers, on both back ends: the same cases run against SQLite and PostgreSQL,
// two stores on one database (two nodes) keep gold and purchases exact, and a PostgreSQL that goes away
// and comes back costs failed answers only, never a half-applied change.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "server/log.h"
#include "server/store.h"
#include "server/store_schema.h"
#include "server_fixture.h"
#include "support/temp_postgres.h"

namespace servertest {
namespace {

using srv::AccountId;
using srv::ItemKind;
using srv::StoreTx;

// Runs Work as one unit and waits; false when the unit was not committed.
bool Unit(srv::Store& S, const std::function<void(StoreTx&)>& Work) {
  std::promise<bool> done;
  auto f = done.get_future();
  S.Submit(Work, [&done](bool ok) { done.set_value(ok); });
  return f.get();
}

srv::NewAccount Account(const std::string& Name, double Gold = 0, const std::string& FbId = {}) {
  srv::NewAccount a;
  a.UserName = Name;
  a.RealName = Name;
  a.Secret.Salt = std::string("s\0lt", 4);
  a.Secret.Hash = std::string("\x00\xff\x10hash", 7);
  a.Gold = Gold;
  a.FbId = FbId;
  return a;
}

// As Unit, submitted as a read unit.
bool ReadUnit(srv::Store& S, const std::function<void(StoreTx&)>& Work) {
  std::promise<bool> done;
  auto f = done.get_future();
  S.SubmitRead(Work, [&done](bool ok) { done.set_value(ok); });
  return f.get();
}

// Locks an account the way an operator does: SQL on the database, beside the running store.
void LockAccount(const std::string& Url, AccountId Id) {
  const std::string sql = "UPDATE accounts SET locked = 1 WHERE id = " + std::to_string(Id);
  if (Url.rfind("sqlite:", 0) == 0) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Url.substr(7).c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  } else {
    pqxx::connection c(Url);
    pqxx::work w(c);
    w.exec(sql);
    w.commit();
  }
}

AccountId Create(srv::Store& S, const srv::NewAccount& A) {
  AccountId id = 0;
  EXPECT_TRUE(Unit(S, [&](StoreTx& tx) { id = tx.CreateAccount(A).value_or(0); }));
  EXPECT_NE(id, 0) << A.UserName;
  return id;
}

class StoreTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    srv::SetLogLevel(std::getenv("STORE_TEST_LOG") ? srv::LogLevel::Debug : srv::LogLevel::Off);
    ASSERT_TRUE(Tmp.Made());
    if (Postgres()) {
      auto& pg = testsupport::SharedPostgres();
      if (pg.Missing()) GTEST_SKIP() << pg.Why();
      ASSERT_TRUE(pg.Ok()) << pg.Why();
      Url = pg.FreshDatabase();
      ASSERT_FALSE(Url.empty()) << pg.Why();
    } else {
      Url = "sqlite:" + (Tmp.Path() / "s.db").string();
    }
    Db = Open();
  }
  void TearDown() override {
    if (Db) Db->Close();
  }
  bool Postgres() const { return std::string_view(GetParam()) == "postgresql"; }
  std::unique_ptr<srv::Store> Open(int Pool = 4) {
    srv::StoreOptions o;
    o.Url = Url;
    o.FullSync = false;
    o.PoolSize = Pool;
    return srv::OpenStore(o);
  }

  testsupport::TempDir Tmp{"rackmoor-store"};
  std::string Url;
  std::unique_ptr<srv::Store> Db;
};

INSTANTIATE_TEST_SUITE_P(BothBackEnds, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& Info) { return std::string(Info.param); });

TEST_P(StoreTest, AccountsNamesAndSecrets) {
  const AccountId a = Create(*Db, Account("Alice", 100, "fb-a"));
  const AccountId b = Create(*Db, Account("bob"));
  ASSERT_TRUE(Unit(*Db, [&](StoreTx& tx) {
    // Taken user names, display names in any ASCII case, and social ids refuse a second account; each
    // refusal leaves the rest of the unit working (PostgreSQL would otherwise abort the transaction).
    EXPECT_FALSE(tx.CreateAccount(Account("Alice")));
    auto upper = Account("carol");
    upper.RealName = "BOB";
    EXPECT_FALSE(tx.CreateAccount(upper));
    EXPECT_FALSE(tx.CreateAccount(Account("dave", 0, "fb-a")));
    EXPECT_TRUE(tx.UserNameTaken("aLiCe"));
    EXPECT_FALSE(tx.UserNameTaken("erin"));

    EXPECT_FALSE(tx.SetRealName(b, "ALICE"));
    EXPECT_TRUE(tx.SetRealName(b, "Bobby"));
    EXPECT_FALSE(tx.LinkFbId(b, "fb-a"));
    EXPECT_TRUE(tx.LinkFbId(b, "fb-b"));
    tx.SetAvatar(b, 7);
    tx.SetLastFreeGold(b, 1234567890123);

    const auto secret = tx.SecretByName("Alice");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->Id, a);
    EXPECT_EQ(secret->Salt, std::string("s\0lt", 4));  // bytes, NUL included
    EXPECT_EQ(secret->Hash, std::string("\x00\xff\x10hash", 7));
    EXPECT_FALSE(tx.SecretByName("alice"));  // user names are exact

    const auto rec = tx.AccountById(b);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->RealName, "Bobby");
    EXPECT_EQ(rec->RenameCount, 1);
    EXPECT_EQ(rec->AvatarId, 7);
    EXPECT_EQ(rec->LastFreeGold, 1234567890123);
    EXPECT_EQ(rec->FbAccount, 1);
    EXPECT_EQ(tx.AccountByFbId("fb-b")->Id, b);
    EXPECT_EQ(tx.AccountById(a)->Gold, 100);
    EXPECT_EQ(tx.AccountById(a)->Elo, 1000);
    EXPECT_FALSE(tx.AccountById(999999));
    EXPECT_EQ(tx.AccountsByFbIds({"fb-a", "nobody", "fb-b"}).size(), 2u);
  }));
}

TEST_P(StoreTest, GoldMovesOnlyThroughTheLedgerOnceAndNeverBelowZero) {
  const AccountId a = Create(*Db, Account("a", 500));
  const AccountId b = Create(*Db, Account("b", 0));
  ASSERT_TRUE(Unit(*Db, [&](StoreTx& tx) {
    EXPECT_EQ(tx.ChangeGold(a, -200, "buy cue 2", "cue:2"), 300);
    EXPECT_FALSE(tx.ChangeGold(a, -200, "buy cue 2", "cue:2"));  // the same purchase again
    EXPECT_TRUE(tx.LedgerHasKey(a, "cue:2"));
    EXPECT_FALSE(tx.LedgerHasKey(b, "cue:2"));
    EXPECT_EQ(tx.ChangeGold(b, 50, "gift", "cue:2"), 50);  // keys belong to one account
    EXPECT_FALSE(tx.ChangeGold(a, -301, "too dear", ""));
    EXPECT_FALSE(tx.ChangeGold(a, std::numeric_limits<double>::quiet_NaN(), "nan", ""));
    EXPECT_FALSE(tx.ChangeGold(a, std::numeric_limits<double>::infinity(), "inf", ""));
    EXPECT_EQ(tx.ChangeGold(a, 0.25, "odd", ""), 300.25);  // doubles round-trip exactly
    EXPECT_EQ(tx.ChangeGold(a, 0.25, "odd", ""), 300.5);   // no key: every change counts

    EXPECT_TRUE(tx.ChangeHouseGold(10, "fee", "match:1"));
    EXPECT_FALSE(tx.ChangeHouseGold(10, "fee", "match:1"));
    EXPECT_TRUE(tx.ChangeHouseGold(-2.5, "stake", ""));
    EXPECT_EQ(tx.HouseGold(), 7.5);
    tx.RecordGame(a, 1016, true);
    tx.RecordGame(a, 1001, false);
  }));
  // A unit that fails after changing gold leaves no trace of it.
  EXPECT_FALSE(Unit(*Db, [&](StoreTx& tx) {
    ASSERT_TRUE(tx.ChangeGold(a, -100, "buy table 1", "table:1"));
    tx.AddItem(a, ItemKind::Table, 1);
    throw std::runtime_error("the item could not be delivered");
  }));
  ASSERT_TRUE(Unit(*Db, [&](StoreTx& tx) {
    const auto rec = tx.AccountById(a);
    EXPECT_EQ(rec->Gold, 300.5);
    EXPECT_EQ(tx.LedgerSum(a), rec->Gold);
    EXPECT_EQ(tx.LedgerSum(b), 50);
    EXPECT_FALSE(tx.LedgerHasKey(a, "table:1"));
    EXPECT_TRUE(tx.OwnedItems(a, ItemKind::Table).empty());
    EXPECT_EQ(rec->Elo, 1001);
    EXPECT_EQ(rec->Win, 1);
    EXPECT_EQ(rec->Lost, 1);
    EXPECT_EQ(rec->Total, 2);
  }));
}

TEST_P(StoreTest, ItemsFriendsRankingHistoryQuestsAndMail) {
  const AccountId a = Create(*Db, Account("ann", 30));
  const AccountId b = Create(*Db, Account("ben_100%", 20));
  const AccountId c = Create(*Db, Account("cat", 10));
  ASSERT_TRUE(Unit(*Db, [&](StoreTx& tx) {
    EXPECT_TRUE(tx.AddItem(a, ItemKind::Cue, 5));
    EXPECT_TRUE(tx.AddItem(a, ItemKind::Cue, 2));
    EXPECT_FALSE(tx.AddItem(a, ItemKind::Cue, 5));
    EXPECT_TRUE(tx.AddItem(a, ItemKind::Table, 5));
    EXPECT_EQ(tx.OwnedItems(a, ItemKind::Cue), (std::vector<int>{2, 5}));
    tx.SelectItem(a, ItemKind::Cue, 5);
    tx.SelectItem(a, ItemKind::Table, 5);
    EXPECT_EQ(tx.AccountById(a)->CueId, 5);
    EXPECT_EQ(tx.AccountById(a)->TableId, 5);

    EXPECT_TRUE(tx.Follow(a, b));
    EXPECT_FALSE(tx.Follow(a, b));
    EXPECT_FALSE(tx.Follow(a, 424242));  // nobody
    EXPECT_TRUE(tx.Follow(a, c));
    EXPECT_TRUE(tx.Follow(c, b));
    EXPECT_EQ(tx.FollowingCount(a), 2);
    EXPECT_EQ(tx.FollowerCount(b), 2);
    tx.Unfollow(a, c);
    const auto following = tx.Following(a, 10);
    ASSERT_EQ(following.size(), 1u);
    EXPECT_EQ(following[0].Id, b);

    // Search text is literal: '%' and '_' match only themselves; case does not matter.
    EXPECT_EQ(tx.FindUsers("0%", 10).size(), 1u);
    EXPECT_EQ(tx.FindUsers("N_", 10).size(), 1u);
    EXPECT_EQ(tx.FindUsers("%", 10).size(), 1u);
    EXPECT_EQ(tx.FindUsers("A", 10).size(), 2u);  // ann and cat
    const auto top = tx.TopUsers(srv::TopOrder::Gold, 2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].Id, a);
    EXPECT_EQ(top[1].Id, b);

    srv::HistoryRecord h;
    h.GameId = "g1";
    h.OpponentId = b;
    h.OpponentName = "ben";
    h.GoldAdd = 12.5;
    h.Detail = "d1";
    tx.AddHistory(a, h);
    h.GameId = "g2";
    h.Detail = "d2";
    tx.AddHistory(a, h);
    const auto hist = tx.History(a, 10);
    ASSERT_EQ(hist.size(), 2u);
    EXPECT_EQ(hist[0].GameId, "g2");  // newest first
    EXPECT_EQ(tx.HistoryByGameId(a, "g1")->Detail, "d1");
    EXPECT_FALSE(tx.HistoryByGameId(b, "g1"));

    tx.SetQuestProgress(a, "win3", 1);
    tx.SetQuestProgress(a, "win3", 3);
    EXPECT_TRUE(tx.MarkQuestClaimed(a, "win3"));
    EXPECT_FALSE(tx.MarkQuestClaimed(a, "win3"));
    EXPECT_TRUE(tx.MarkQuestClaimed(a, "login"));  // claimed before any progress was stored
    const auto quests = tx.Quests(a);
    ASSERT_EQ(quests.size(), 2u);
    for (const auto& q : quests) {
      EXPECT_TRUE(q.Claimed);
      if (q.QuestId == "win3") {
        EXPECT_EQ(q.Progress, 3);
      }
    }

    tx.AddMail(a, "Welcome", "Hello", "2026-12-23");
    tx.AddMail(a, "Second", "Again", "2026-12-24");
    const auto mails = tx.Mails(a, 10);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].Title, "Second");
    EXPECT_EQ(tx.UnreadMailCount(a), 2);
    EXPECT_FALSE(tx.OpenMail(b, mails[0].Id));  // not b's
    const auto opened = tx.OpenMail(a, mails[0].Id);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->Read);  // as it was when opened
    EXPECT_EQ(opened->Body, "Again");
    EXPECT_EQ(tx.UnreadMailCount(a), 1);
    EXPECT_TRUE(tx.OpenMail(a, mails[0].Id)->Read);
  }));
}

// The sign-in read (one statement on PostgreSQL) against what the single reads return: an account
// with unread mail, quests and a game to resume, one with none of them, a locked one and an unknown
// name.
TEST_P(StoreTest, SignInByNameReadsWhatTheSingleReadsDo) {
  const AccountId sam = Create(*Db, Account("sam", 250, "fb-sam"));
  const AccountId lone = Create(*Db, Account("lone"));
  const AccountId shut = Create(*Db, Account("shut", 10));
  ASSERT_TRUE(Unit(*Db, [&](StoreTx& tx) {
    for (int i = 0; i < 3; ++i) tx.AddMail(sam, "m" + std::to_string(i), "b", "2026-12-23");
    tx.OpenMail(sam, tx.Mails(sam, 1)[0].Id);
    tx.AddMail(lone, "someone else's", "b", "2026-12-23");
    tx.OpenMail(lone, tx.Mails(lone, 1)[0].Id);
    tx.SetQuestProgress(sam, "wins", 4);
    tx.SetQuestProgress(sam, "do", 1);
    tx.MarkQuestClaimed(sam, "login");
    tx.AddMail(shut, "unread", "b", "2026-12-23");
    tx.SetQuestProgress(shut, "wins", 2);
    srv::MatchRecord game;  // a running game of sam's, checkpointed now
    game.Key = "run.1-1";
    game.Owner = "n1/run";
    game.Players[0] = lone + 1000;
    game.Players[1] = sam;
    game.State = "checkpoint";
    EXPECT_TRUE(tx.SaveMatch(game));
  }));
  LockAccount(Url, shut);

  std::map<std::string, srv::SignInRecord> got, composed;
  bool staleGame = true;
  ASSERT_TRUE(ReadUnit(*Db, [&](StoreTx& tx) {
    for (const char* name : {"sam", "lone", "shut", "nobody", "SAM"}) {
      got[name] = tx.SignInByName(name, 0);
      composed[name] = tx.StoreTx::SignInByName(name, 0);  // the single reads, as SQLite answers
    }
    staleGame = tx.SignInByName("sam", std::int64_t{1} << 60).OpenMatch;  // checkpointed too long ago
  }));
  EXPECT_FALSE(staleGame);

  const auto& s = got["sam"];
  ASSERT_TRUE(s.Secret);
  EXPECT_EQ(s.Secret->Id, sam);
  EXPECT_EQ(s.Secret->Salt, std::string("s\0lt", 4));
  EXPECT_EQ(s.Secret->Hash, std::string("\x00\xff\x10hash", 7));
  EXPECT_FALSE(s.Secret->Locked);
  EXPECT_EQ(s.Account.Id, sam);
  EXPECT_EQ(s.Account.UserName, "sam");
  EXPECT_EQ(s.Account.Gold, 250);
  EXPECT_EQ(s.Account.FbId, "fb-sam");
  EXPECT_EQ(s.UnreadMail, 2);
  ASSERT_EQ(s.Quests.size(), 3u);
  EXPECT_EQ(s.Quests[0].QuestId, "do");
  EXPECT_EQ(s.Quests[0].Progress, 1);
  EXPECT_EQ(s.Quests[1].QuestId, "login");
  EXPECT_TRUE(s.Quests[1].Claimed);
  EXPECT_EQ(s.Quests[2].QuestId, "wins");
  EXPECT_EQ(s.Quests[2].Progress, 4);
  EXPECT_FALSE(s.Quests[2].Claimed);
  EXPECT_TRUE(s.OpenMatch);
  EXPECT_FALSE(got["lone"].OpenMatch);

  EXPECT_EQ(got["lone"].Account.Id, lone);
  EXPECT_EQ(got["lone"].UnreadMail, 0);
  EXPECT_TRUE(got["lone"].Quests.empty());

  // Locked: the secret says so, and nothing else is read.
  ASSERT_TRUE(got["shut"].Secret);
  EXPECT_TRUE(got["shut"].Secret->Locked);
  EXPECT_EQ(got["shut"].Account.Id, 0);
  EXPECT_EQ(got["shut"].UnreadMail, 0);
  EXPECT_TRUE(got["shut"].Quests.empty());

  EXPECT_FALSE(got["nobody"].Secret);
  EXPECT_FALSE(got["SAM"].Secret);  // user names are exact

  for (const auto& [name, c] : composed) {
    const auto& g = got[name];
    SCOPED_TRACE(name);
    ASSERT_EQ(g.Secret.has_value(), c.Secret.has_value());
    if (g.Secret) {
      EXPECT_EQ(g.Secret->Id, c.Secret->Id);
      EXPECT_EQ(g.Secret->Salt, c.Secret->Salt);
      EXPECT_EQ(g.Secret->Hash, c.Secret->Hash);
      EXPECT_EQ(g.Secret->Locked, c.Secret->Locked);
    }
    const auto& a = g.Account;
    const auto& b = c.Account;
    EXPECT_EQ(std::tie(a.Id, a.UserName, a.RealName, a.Gold, a.Exp, a.Elo, a.AvatarId, a.RenameCount, a.CueId,
                       a.TableId, a.FbAccount, a.FbId, a.CountryCode, a.Win, a.Lost, a.Total, a.LastFreeGold,
                       a.Locked),
              std::tie(b.Id, b.UserName, b.RealName, b.Gold, b.Exp, b.Elo, b.AvatarId, b.RenameCount, b.CueId,
                       b.TableId, b.FbAccount, b.FbId, b.CountryCode, b.Win, b.Lost, b.Total, b.LastFreeGold,
                       b.Locked));
    EXPECT_EQ(g.UnreadMail, c.UnreadMail);
    EXPECT_EQ(g.OpenMatch, c.OpenMatch);
    ASSERT_EQ(g.Quests.size(), c.Quests.size());
    for (std::size_t i = 0; i < g.Quests.size(); ++i)
      EXPECT_EQ(std::tie(g.Quests[i].QuestId, g.Quests[i].Progress, g.Quests[i].Claimed),
                std::tie(c.Quests[i].QuestId, c.Quests[i].Progress, c.Quests[i].Claimed));
  }
}

// A read unit sees what committed before it; one that tries to write is refused whole on both back
// ends (PostgreSQL would otherwise apply its writes one by one) and takes no other unit along.
TEST_P(StoreTest, ReadUnitsReadAndRefuseToWrite) {
  const AccountId a = Create(*Db, Account("reader", 100));
  std::atomic<int> pending{3};
  std::atomic<bool> before{false}, bad{true}, after{false};
  Db->Submit([&](StoreTx& tx) { tx.AddMail(a, "first", "b", "2026-12-23"); },
             [&](bool ok) { before = ok, --pending; });
  Db->SubmitRead(
      [&](StoreTx& tx) {
        tx.AddMail(a, "from a read unit", "b", "2026-12-23");
        tx.ChangeGold(a, -50, "read unit", "");
      },
      [&](bool ok) { bad = ok, --pending; });
  Db->Submit([&](StoreTx& tx) { tx.AddMail(a, "second", "b", "2026-12-23"); },
             [&](bool ok) { after = ok, --pending; });
  while (pending > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(before);
  EXPECT_FALSE(bad);
  EXPECT_TRUE(after);

  int unread = -1;
  double gold = -1;
  EXPECT_TRUE(ReadUnit(*Db, [&](StoreTx& tx) {
    unread = tx.UnreadMailCount(a);
    gold = tx.AccountById(a)->Gold;
  }));
  EXPECT_EQ(unread, 2);
  EXPECT_EQ(gold, 100);
  // A write refused after a read that changed nothing, and a refusable update (a savepoint elsewhere).
  EXPECT_FALSE(ReadUnit(*Db, [&](StoreTx& tx) {
    tx.AccountById(a);
    tx.SetRealName(a, "writer");
  }));
  EXPECT_TRUE(ReadUnit(*Db, [&](StoreTx& tx) { EXPECT_EQ(tx.AccountById(a)->RealName, "reader"); }));
  EXPECT_FALSE(ReadUnit(*Db, [](StoreTx&) { throw std::runtime_error("work failed"); }));

  Db->Close();
  EXPECT_FALSE(ReadUnit(*Db, [](StoreTx&) {}));  // after Close, as Submit
}

TEST_P(StoreTest, ReopeningFindsTheSchemaCurrentAndTheDataKept) {
  const AccountId a = Create(*Db, Account("keeper", 42));
  Db->Close();
  Db = Open();
  Db->Close();
  Db = Open();  // migrations ran once; opening again changes nothing
  ASSERT_TRUE(Unit(*Db, [&](StoreTx& tx) { EXPECT_EQ(tx.AccountById(a)->Gold, 42); }));
}

// Two stores on one database are two server nodes. Each buys the same items for the same account at
// once and moves gold between two accounts: every purchase is charged once, none is lost, and every
// ledger explains its balance to the last unit.
TEST_P(StoreTest, TwoNodesOnOneAccountKeepGoldAndPurchasesExact) {
  constexpr int kItems = 40, kTransfers = 40;
  constexpr double kStart = 100000, kPrice = 7;
  const AccountId buyer = Create(*Db, Account("buyer", kStart));
  const AccountId other = Create(*Db, Account("other", kStart));
  auto second = Open();

  struct Result {
    std::atomic<bool> Done{false}, Committed{false};
    bool Bought = false;  // what the last run of the work saw
  };
  std::vector<std::unique_ptr<Result>> buys, moves;
  std::atomic<int> pending{0};
  auto submit = [&](srv::Store& S, std::vector<std::unique_ptr<Result>>& Into, std::function<bool(StoreTx&)> Work) {
    Into.push_back(std::make_unique<Result>());
    Result* r = Into.back().get();
    ++pending;
    S.Submit([r, Work](StoreTx& tx) { r->Bought = Work(tx); },
             [r, &pending](bool ok) {
               r->Committed = ok;
               r->Done = true;
               --pending;
             });
  };
  for (int i = 0; i < kItems; ++i) {
    for (srv::Store* s : {Db.get(), second.get()}) {
      submit(*s, buys, [buyer, i](StoreTx& tx) {
        const auto owned = tx.OwnedItems(buyer, ItemKind::Cue);
        if (std::find(owned.begin(), owned.end(), i + 1) != owned.end()) return false;
        if (!tx.ChangeGold(buyer, -kPrice, "buy cue", "cue:" + std::to_string(i + 1))) return false;
        return tx.AddItem(buyer, ItemKind::Cue, i + 1);
      });
    }
  }
  for (int i = 0; i < kTransfers; ++i) {
    srv::Store* s = i % 2 ? Db.get() : second.get();
    const AccountId from = i % 3 ? buyer : other, to = from == buyer ? other : buyer;
    submit(*s, moves, [from, to](StoreTx& tx) {
      if (!tx.ChangeGold(from, -3, "gift", "")) throw std::runtime_error("gift refused");
      return tx.ChangeGold(to, 3, "gift", "").has_value();
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (pending > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(pending, 0);

  int bought = 0;
  for (int i = 0; i < kItems; ++i) {
    const Result& x = *buys[2 * i];
    const Result& y = *buys[2 * i + 1];
    EXPECT_TRUE(x.Committed && y.Committed) << "item " << i + 1;
    const int n = (x.Committed && x.Bought) + (y.Committed && y.Bought);
    EXPECT_EQ(n, 1) << "item " << i + 1 << " bought " << n << " times";
    bought += n;
  }
  for (const auto& m : moves) EXPECT_TRUE(m->Committed && m->Bought);
  ASSERT_TRUE(Unit(*second, [&](StoreTx& tx) {
    const double b = tx.AccountById(buyer)->Gold, o = tx.AccountById(other)->Gold;
    EXPECT_EQ(tx.OwnedItems(buyer, ItemKind::Cue).size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(b + o, 2 * kStart - kPrice * bought);
    EXPECT_EQ(tx.LedgerSum(buyer), b);
    EXPECT_EQ(tx.LedgerSum(other), o);
    for (int i = 0; i < kItems; ++i) EXPECT_TRUE(tx.LedgerHasKey(buyer, "cue:" + std::to_string(i + 1)));
  }));
  EXPECT_EQ(bought, kItems);
  // The two nodes did race: PostgreSQL refused units that then ran again (SQLite's writers take turns).
  if (Postgres()) {
    EXPECT_GT(Db->Stats().Retries + second->Stats().Retries, 0u);
  }
  second->Close();
}

TEST(StoreSchema, PostgresMigrationsKeepNothingOfSqlitesDialect) {
  const auto pg = srv::SchemaMigrations(srv::SqlDialect::Postgres);
  ASSERT_EQ(pg.size(), srv::SchemaMigrations(srv::SqlDialect::Sqlite).size());
  for (const std::string& m : pg) {
    for (const char* word : {"NOCASE", "WITHOUT ROWID", "AUTOINCREMENT", "PRAGMA", " REAL", "BLOB", " INTEGER"})
      EXPECT_EQ(m.find(word), std::string::npos) << word << " in\n" << m;
  }
  EXPECT_EQ(srv::ToPostgres("id INTEGER PRIMARY KEY, n INTEGER, x REAL, b BLOB, real_gold REAL"),
            "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, n BIGINT, x DOUBLE PRECISION, b BYTEA, "
            "real_gold DOUBLE PRECISION");
}

TEST(StoreUrl, PasswordsAreRedacted) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://u:s3cret@db:5432/r", "postgresql://u:***@db:5432/r"},
      {"postgres://u:p@ss:w@rd@db/r?sslmode=require", "postgres://u:***@db/r?sslmode=require"},
      {"postgresql://u@db/r?password=s3cret&sslmode=require", "postgresql://u@db/r?password=***&sslmode=require"},
      {"postgresql://db/r", "postgresql://db/r"},
      {"host=db password='a b\\'c' user=u", "host=db password=*** user=u"},
      {"sqlite:/tmp/x.db", "sqlite:/tmp/x.db"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(srv::RedactStoreUrl(in), out) << in;
}

// A store URL that cannot be used says why without the password.
TEST(StoreUrl, PostgresErrorsNeverShowThePassword) {
  auto& pg = testsupport::SharedPostgres();
  if (pg.Missing()) GTEST_SKIP() << pg.Why();
  ASSERT_TRUE(pg.Ok()) << pg.Why();
  const std::string url = pg.Url();
  const std::string password = url.substr(url.find(':', 14) + 1, url.find('@') - url.find(':', 14) - 1);
  ASSERT_GT(password.size(), 8u);
  const std::string wrong = "postgresql://rackmoor:" + password + "x@" + url.substr(url.find('@') + 1);
  const std::string nowhere = "postgresql://rackmoor:" + password + "@127.0.0.1:1/rackmoor";
  for (const std::string& u : {wrong, nowhere, std::string("postgresql:rackmoor:" + password)}) {
    srv::StoreOptions o;
    o.Url = u;
    try {
      srv::OpenStore(o);
      ADD_FAILURE() << "opened " << srv::RedactStoreUrl(u);
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()), "");
    }
  }
}

// Everything the server logs while the database goes away and comes back, from stderr.
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& File) : Path(File) {
    std::fflush(stderr);
    Saved = ::dup(2);
    const int fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    return testsupport::ReadFile(Path);
  }

 private:
  void Restore() {
    if (Saved < 0) return;
    std::fflush(stderr);
    ::dup2(Saved, 2);
    ::close(Saved);
    Saved = -1;
  }
  std::filesystem::path Path;
  int Saved = -1;
};

// The restart fault on a server of its own: while PostgreSQL is down a purchase gets the protocol's
// error answer and the player stays connected; once it is back the same purchase succeeds, and nothing
// of the failed attempts was applied.
class PostgresRestartTest : public ServerFixture {
 protected:
  void SetUp() override {
    srv::SetLogLevel(srv::LogLevel::Error);
    ASSERT_TRUE(Tmp.Made());
    if (Pg.Missing()) GTEST_SKIP() << Pg.Why();
    ASSERT_TRUE(Pg.Ok()) << Pg.Why();
    StoreUrl = Pg.Url();
    StartServer();
  }
  void Adjust(srv::ServerOptions& O) override {
    O.Store.PoolSize = 3;
    O.Config.StartingGold = 20000;  // enough for the oak cue (2000) and the maple cue (5000)
  }
  testsupport::TempPostgres Pg;
};

struct Bought {
  int Result = -1;
  std::string Text;
  double Gold = -1;
};

Bought BuyCue(WireClient& C, int Item) {
  CPacket p(MT_BIA_BUY_CUE);
  p.WriteInt(Item);
  EXPECT_TRUE(C.Send(p));
  auto a = C.NextWithId(MT_BIA_BUY_CUE);
  Bought b;
  if (!a) return b;
  b.Result = a->ReadInt();
  b.Text = a->ReadString(MAX_MAIL_LENGTH);
  a->ReadInt();
  a->ReadDouble();
  b.Gold = a->ReadDouble();
  return b;
}

TEST_F(PostgresRestartTest, RequestsFailWhileItIsDownAndSucceedAfter) {
  const std::string password = StoreUrl.substr(StoreUrl.find(':', 14) + 1, StoreUrl.find('@') - StoreUrl.find(':', 14) - 1);
  StderrCapture log(Tmp.Path() / "stderr.txt");
  auto c = SignedInClient();
  const Bought first = BuyCue(*c, 2);
  ASSERT_EQ(first.Result, 0) << first.Text;

  ASSERT_TRUE(Pg.Down());
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    const Bought down = BuyCue(*c, 3);
    EXPECT_EQ(down.Result, 1);
    EXPECT_EQ(down.Text, "The purchase could not be completed. Please try again");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));  // failing is quick

  ASSERT_TRUE(Pg.Up());
  Bought after;
  for (int i = 0; i < 50 && after.Result != 0; ++i) {
    after = BuyCue(*c, 3);
    if (after.Result != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(after.Result, 0) << after.Text;
  EXPECT_EQ(after.Gold, first.Gold - 5000);  // charged once, for the try that succeeded
  StopServer();

  const std::string text = log.Text();
  EXPECT_NE(text.find("store: "), std::string::npos);  // the outage was logged...
  EXPECT_EQ(text.find(password), std::string::npos);    // ...without the password

  auto store = srv::OpenStore({StoreUrl, false, 8, 1});
  ASSERT_TRUE(Unit(*store, [&](StoreTx& tx) {
    const auto all = tx.TopUsers(srv::TopOrder::Gold, 10);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Gold, after.Gold);
    EXPECT_EQ(tx.LedgerSum(all[0].Id), all[0].Gold);  // one charge per cue, none for the failed tries
    EXPECT_EQ(tx.OwnedItems(all[0].Id, ItemKind::Cue).size(), 3u);  // the starting cue, 2 and 3
  }));
  store->Close();
}

// Read units meet a restart as write units do: they fail quickly while the database is away, and the
// first one after it is back succeeds on a fresh connection (the pooled one died while idle).
TEST(PostgresRestart, ReadUnitsFailWhileDownAndReconnectAfter) {
  srv::SetLogLevel(srv::LogLevel::Off);
  testsupport::TempPostgres pg;
  if (pg.Missing()) GTEST_SKIP() << pg.Why();
  ASSERT_TRUE(pg.Ok()) << pg.Why();
  auto db = srv::OpenStore({pg.Url(), false, 8, 1});
  Create(*db, Account("steady", 5));
  auto gold = [&] {
    double g = -1;
    return ReadUnit(*db, [&](StoreTx& tx) { g = tx.SignInByName("steady", 0).Account.Gold; }) ? g : -1;
  };
  EXPECT_EQ(gold(), 5);
  // Restarted while the store was idle: the first read finds its connection dead and runs again on a
  // fresh one.
  ASSERT_TRUE(pg.Down());
  ASSERT_TRUE(pg.Up());
  EXPECT_EQ(gold(), 5);

  ASSERT_TRUE(pg.Down());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(gold(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_TRUE(pg.Up());
  // The spacing of connection attempts after the failure may refuse a try or two.
  double after = -1;
  for (int i = 0; i < 50 && after < 0; ++i) {
    after = gold();
    if (after < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(after, 5);
  db->Close();
}

// A unit in the middle of its transaction when the database stops is rolled back whole.
TEST(PostgresRestart, UnitCutOffMidwayLeavesNothingBehind) {
  srv::SetLogLevel(srv::LogLevel::Off);
  testsupport::TempPostgres pg;
  if (pg.Missing()) GTEST_SKIP() << pg.Why();
  ASSERT_TRUE(pg.Ok()) << pg.Why();
  auto db = srv::OpenStore({pg.Url(), false, 8, 2});
  const AccountId a = Create(*db, Account("midway", 100));

  std::promise<void> inside;
  std::atomic<bool> release{false};
  std::promise<bool> done;
  db->Submit(
      [&, first = std::make_shared<bool>(true)](StoreTx& tx) {
        tx.ChangeGold(a, -60, "buy cue 9", "cue:9");
        tx.AddItem(a, ItemKind::Cue, 9);
        if (*first) {
          *first = false;
          inside.set_value();
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        tx.AddMail(a, "Receipt", "cue 9", "2026-12-23");
      },
      [&](bool ok) { done.set_value(ok); });
  inside.get_future().wait();
  ASSERT_TRUE(pg.Down());
  release = true;
  EXPECT_FALSE(done.get_future().get());
  ASSERT_TRUE(pg.Up());

  bool checked = false;
  for (int i = 0; i < 50 && !checked; ++i) {
    checked = Unit(*db, [&](StoreTx& tx) {
      EXPECT_EQ(tx.AccountById(a)->Gold, 100);
      EXPECT_FALSE(tx.LedgerHasKey(a, "cue:9"));
      EXPECT_TRUE(tx.OwnedItems(a, ItemKind::Cue).empty());
      EXPECT_EQ(tx.UnreadMailCount(a), 0);
    });
    if (!checked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(checked) << "the store did not reconnect";
  db->Close();
}

}  // namespace
}  // namespace servertest
