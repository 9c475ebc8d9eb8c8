// Running games in the store: checkpoints and the result are compare-and-sets on the holder and its
// epoch, so a server that lost a game to a takeover can neither overwrite nor decide it.
#include <gtest/gtest.h>

#include <future>

#include "server/store.h"
#include "support/temp_env.h"
#include "support/temp_postgres.h"

namespace {

namespace srv = rackmoor::server;

class MatchStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.Made());
    const testsupport::TestStore store = testsupport::TestStoreIn(Tmp.Path());
    if (store.Skip) GTEST_SKIP() << store.Why;
    ASSERT_FALSE(store.Url.empty()) << store.Why;
    srv::StoreOptions o;
    o.Url = store.Url;
    o.FullSync = false;
    Store = srv::OpenStore(o);
  }
  void TearDown() override {
    if (Store) Store->Close();
  }
  // Runs one unit and waits; false when it rolled back.
  template <class F>
  bool Tx(F&& Work) {
    std::promise<bool> done;
    Store->Submit([&Work](srv::StoreTx& tx) { Work(tx); }, [&done](bool ok) { done.set_value(ok); });
    return done.get_future().get();
  }
  static srv::MatchRecord Game(const std::string& Owner, std::int64_t Epoch, std::int64_t Seq, const std::string& State) {
    srv::MatchRecord r;
    r.Key = "run1.1-1";
    r.Owner = Owner;
    r.Epoch = Epoch;
    r.Seq = Seq;
    r.Players[0] = 7;
    r.Players[1] = 8;
    r.State = State;
    return r;
  }
  static std::int64_t Ms(std::int64_t S) { return S * 1000; }

  testsupport::TempDir Tmp{"rackmoor-match-store"};
  std::unique_ptr<srv::Store> Store;
};

// A whole takeover: A checkpoints, goes silent, B claims (epoch 2) and decides; A, late, can do neither.
TEST_F(MatchStoreTest, ATakeoverMovesTheGameAndTheOldHolderCanNoLongerWriteOrDecideIt) {
  const std::int64_t now = 10'000'000;
  ASSERT_TRUE(Tx([&](srv::StoreTx& tx) {
    tx.NodeAlive("a/1", now);
    tx.NodeAlive("b/1", now);
    EXPECT_TRUE(tx.SaveMatch(Game("a/1", 1, 1, std::string("s1\0x", 4))));
    EXPECT_TRUE(tx.SaveMatch(Game("a/1", 1, 2, "s2")));
    EXPECT_TRUE(tx.SaveMatch(Game("a/1", 1, 1, "old"))) << "a late older checkpoint is ignored, the game still A's";
  }));
  // The sign-in's probe, as a read unit: both players have the game, nobody else does.
  std::promise<bool> read;
  Store->SubmitRead(
      [](srv::StoreTx& tx) {
        EXPECT_TRUE(tx.HasOpenMatch(7, 0));
        EXPECT_TRUE(tx.HasOpenMatch(8, 0));
        EXPECT_FALSE(tx.HasOpenMatch(9, 0));
      },
      [&read](bool ok) { read.set_value(ok); });
  ASSERT_TRUE(read.get_future().get());
  struct Step {
    const char* What;
    const char* Player;  // who signs in where: the claimant
    std::int64_t StaleBefore;
    srv::ClaimOutcome Expect;
  } steps[] = {
      {"A is alive: B must wait", "b/1", now - Ms(2), srv::ClaimOutcome::Held},
      {"A asks about its own game", "a/1", now - Ms(2), srv::ClaimOutcome::Mine},
      {"A's heartbeat is stale: B takes it", "b/1", now + 1, srv::ClaimOutcome::Claimed},
      {"B again: it holds it now", "b/1", now + 1, srv::ClaimOutcome::Mine},
  };
  for (const Step& s : steps) {
    srv::MatchClaim c;
    ASSERT_TRUE(Tx([&](srv::StoreTx& tx) { c = tx.ClaimMatchOf(8, s.Player, s.StaleBefore, 0); }));
    EXPECT_EQ(c.Outcome, s.Expect) << s.What;
    if (s.Expect == srv::ClaimOutcome::Claimed) {
      EXPECT_EQ(c.Match.Epoch, 2) << s.What;
      EXPECT_EQ(c.Match.Owner, "b/1");
      EXPECT_EQ(c.From, "a/1");
      EXPECT_EQ(c.Match.State, "s2") << "the newest checkpoint";
      EXPECT_EQ(c.Match.Players[0], 7);
    }
  }
  ASSERT_TRUE(Tx([&](srv::StoreTx& tx) {
    EXPECT_FALSE(tx.SaveMatch(Game("a/1", 1, 3, "late"))) << "A lost it";
    EXPECT_FALSE(tx.CloseMatch("run1.1-1", "a/1", 1)) << "A cannot decide it";
    EXPECT_TRUE(tx.SaveMatch(Game("b/1", 2, 3, "s3")));
    EXPECT_TRUE(tx.CloseMatch("run1.1-1", "b/1", 2));
    EXPECT_FALSE(tx.CloseMatch("run1.1-1", "b/1", 2)) << "decided once";
    EXPECT_FALSE(tx.SaveMatch(Game("b/1", 2, 4, "after"))) << "a decided game takes no checkpoint";
    EXPECT_EQ(tx.ClaimMatchOf(7, "c/1", now + Ms(100), 0).Outcome, srv::ClaimOutcome::None);
    EXPECT_FALSE(tx.HasOpenMatch(7, 0)) << "decided";
  }));
}

// A result committed before its first checkpoint landed still closes the game, and the checkpoint
// arriving after it cannot reopen it; an abandoned game (no checkpoint within the window) is not
// offered; a forgotten server's games can be claimed at once.
TEST_F(MatchStoreTest, EdgesOfTheGameRecord) {
  ASSERT_TRUE(Tx([&](srv::StoreTx& tx) {
    EXPECT_TRUE(tx.CloseMatch("run1.1-1", "a/1", 1));
    EXPECT_FALSE(tx.SaveMatch(Game("a/1", 1, 1, "s")));
    srv::MatchRecord other = Game("a/1", 1, 1, "t");
    other.Key = "run1.1-2";
    EXPECT_TRUE(tx.SaveMatch(other));
    EXPECT_EQ(tx.ClaimMatchOf(7, "b/1", 1, std::int64_t{1} << 60).Outcome, srv::ClaimOutcome::None) << "too old";
    EXPECT_FALSE(tx.HasOpenMatch(7, std::int64_t{1} << 60)) << "too old";
    EXPECT_TRUE(tx.HasOpenMatch(7, 0));
    tx.NodeAlive("a/1", std::int64_t{1} << 50);
    EXPECT_EQ(tx.ClaimMatchOf(7, "b/1", 1, 0).Outcome, srv::ClaimOutcome::Held);
    tx.ForgetNode("a/1");
    EXPECT_EQ(tx.ClaimMatchOf(7, "b/1", 1, 0).Outcome, srv::ClaimOutcome::Claimed);
  }));
}

// A checkpoint is one compare-and-set statement, so it is submitted without a transaction around
// it: it writes while the game is the holder's and newer, and refuses an older one or another holder.
TEST_F(MatchStoreTest, ACheckpointWithoutATransactionIsStillACompareAndSet) {
  struct Save {
    const char* What;
    srv::MatchRecord Record;
    bool Expect;
  } saves[] = {
      {"the first checkpoint", Game("a/1", 1, 1, "s1"), true},
      {"a newer one", Game("a/1", 1, 2, "s2"), true},
      {"an older one, late: ignored, the game still A's", Game("a/1", 1, 1, "old"), true},
      {"another server", Game("b/1", 1, 3, "b"), false},
      {"a later epoch A does not hold", Game("a/1", 2, 4, "e2"), false},
  };
  for (const Save& s : saves) {
    std::promise<bool> saved;
    Store->SubmitAutocommit([&](srv::StoreTx& tx) { saved.set_value(tx.SaveMatch(s.Record)); }, [](bool) {});
    EXPECT_EQ(saved.get_future().get(), s.Expect) << s.What;
  }
  srv::MatchClaim c;
  ASSERT_TRUE(Tx([&](srv::StoreTx& tx) { c = tx.ClaimMatchOf(7, "a/1", 0, 0); }));
  EXPECT_EQ(c.Outcome, srv::ClaimOutcome::Mine);
  EXPECT_EQ(c.Match.State, "s2") << "only the holder's newest checkpoint was written";
}

}  // namespace
