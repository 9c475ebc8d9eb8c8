// Gold claims against the in-process server: a rewarded video pays its reward within the daily
// limit and the interval; a gold pack pays once, and only against this account's verified receipt
// for that pack; forged, replayed, altered and foreign claims pay nothing and are answered with the
// stored gold; every credit is a ledger row.
#include <atomic>
#include <cmath>
#include <future>
#include <limits>

#include "receipts/receipt.h"
#include "server/store.h"
#include "server_fixture.h"

namespace servertest {
namespace {

constexpr std::int64_t kDay0 = 20000 * 86400LL + 3600;  // one in the morning, UTC

class RewardsTest : public ServerFixture {
 protected:
  void Adjust(srv::ServerOptions& o) override {
    o.Config.Rewards.StoreKeys = {Store.PublicKeyHex()};
    o.Config.Rewards.VideoClaimsPerDay = 2;
    o.Config.Rewards.VideoIntervalSeconds = 60;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    Srv->Core().Clock = [this] { return Now.load(); };
  }

  struct Account {
    std::unique_ptr<WireClient> C;
    std::int64_t Id = 0;
  };
  Account SignIn() {
    Account a;
    a.C = std::make_unique<WireClient>(Port());
    const Credentials who = Register(*a.C);
    auto r = Login(*a.C, who);
    EXPECT_TRUE(r);
    if (r) a.Id = r->ReadIntAt(8);
    return a;
  }
  // The answer to one claim: (credited, gold now).
  static std::pair<double, double> Claim(Account& a, double amount) {
    CPacket p(MT_UPDATE_GOLD);
    p.WriteDouble(amount);
    EXPECT_TRUE(a.C->Send(p));
    auto r = a.C->NextWithId(MT_UPDATE_GOLD);
    if (!r) {
      ADD_FAILURE() << "no answer to the claim of " << amount;
      return {-1, -1};
    }
    const double credited = r->ReadDouble();
    return {credited, r->ReadDouble()};
  }
  static void SendReceipt(Account& a, const std::string& receipt) {
    CPacket p(MT_STORE_RECEIPT);
    p.WriteString(receipt, MAX_RECEIPT_LENGTH);
    EXPECT_TRUE(a.C->Send(p));
  }
  std::string Receipt(std::int64_t account, const char* product, const std::string& txn,
                      const receipts::ReceiptSigner* by = nullptr) {
    return (by ? *by : Store).Sign({txn, product, account, Now.load()});
  }
  // Ledger sum and gold of an account, from the store after the server stopped.
  std::pair<double, double> LedgerAndGold(std::int64_t id) {
    StopServer();
    srv::StoreOptions so;
    so.Url = StoreUrl;
    auto db = srv::OpenStore(so);
    std::promise<std::pair<double, double>> out;
    db->Submit([&](srv::StoreTx& tx) { out.set_value({tx.LedgerSum(id), tx.AccountById(id)->Gold}); }, [](bool) {});
    auto f = out.get_future();
    const auto v = f.get();
    db->Close();
    return v;
  }

  receipts::ReceiptSigner Store = receipts::ReceiptSigner::Generate();
  std::atomic<std::int64_t> Now{kDay0};
};

using Paid = std::pair<double, double>;

TEST_F(RewardsTest, RewardedVideoPaysWithinTheDailyLimitAndTheInterval) {
  Account a = SignIn();
  EXPECT_EQ(Claim(a, 250), Paid(250, 5250));
  EXPECT_EQ(Claim(a, 250), Paid(0, 5250));  // within the interval
  Now += 61;
  EXPECT_EQ(Claim(a, 250), Paid(250, 5500));
  Now += 61;
  EXPECT_EQ(Claim(a, 250), Paid(0, 5500));  // two a day
  Now += 86400;
  EXPECT_EQ(Claim(a, 250), Paid(250, 5750));  // a new day
  EXPECT_EQ(LedgerAndGold(a.Id), Paid(5750, 5750));
}

TEST_F(RewardsTest, ForgedClaimsPayNothingAndAreAnsweredWithTheStoredGold) {
  Account a = SignIn();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double amount : {-250.0, 0.0, nan, HUGE_VAL, -HUGE_VAL, 1e300, 249.99, 251.0, 20000.0, 400000.0, 1e9})
    EXPECT_EQ(Claim(a, amount), Paid(0, 5000)) << amount;
  EXPECT_EQ(LedgerAndGold(a.Id), Paid(5000, 5000));
}

TEST_F(RewardsTest, GoldPackPaysOnceAgainstThisAccountsVerifiedReceiptForThatPack) {
  Account a = SignIn();
  const std::string receipt = Receipt(a.Id, "pinwell.game.rackmoor.iap3", "t-1");
  SendReceipt(a, receipt);
  EXPECT_EQ(Claim(a, 400000), Paid(0, 5000));  // another pack's gold
  EXPECT_EQ(Claim(a, 100000), Paid(100000, 105000));
  EXPECT_EQ(Claim(a, 100000), Paid(0, 105000));  // the receipt is used up
  SendReceipt(a, receipt);                         // replayed
  EXPECT_EQ(Claim(a, 100000), Paid(0, 105000));

  // Another transaction of the same pack pays again.
  SendReceipt(a, Receipt(a.Id, "pinwell.game.rackmoor.iap3", "t-2"));
  EXPECT_EQ(Claim(a, 100000), Paid(100000, 205000));
  EXPECT_EQ(LedgerAndGold(a.Id), Paid(205000, 205000));
}

TEST_F(RewardsTest, AlteredForeignAndOtherAccountsReceiptsPayNothing) {
  Account a = SignIn();
  Account b = SignIn();
  const receipts::ReceiptSigner otherStore = receipts::ReceiptSigner::Generate();
  std::string altered = Receipt(a.Id, "pinwell.game.rackmoor.iap1", "t-3");
  altered.replace(altered.find("iap1"), 4, "iap5");
  const std::string cases[] = {
      Receipt(b.Id, "pinwell.game.rackmoor.iap5", "t-4"),              // issued to another account
      altered,                                                          // pack changed after signing
      Receipt(a.Id, "pinwell.game.rackmoor.iap5", "t-5", &otherStore),  // a store we do not trust
      Receipt(a.Id, "diamond6", "t-6"),                                 // not a pack
      "RKR1|t-7|pinwell.game.rackmoor.iap5|" + std::to_string(a.Id) + "|0|" + std::string(128, '0'),
      std::string(400, 'x'),
  };
  for (const std::string& r : cases) {
    SendReceipt(a, r);
    EXPECT_EQ(Claim(a, 400000), Paid(0, 5000)) << r;
  }
  // b's own receipt still pays b, once; a sending it first did not use it up.
  SendReceipt(b, Receipt(b.Id, "pinwell.game.rackmoor.iap5", "t-4"));
  EXPECT_EQ(Claim(b, 400000), Paid(400000, 405000));
  EXPECT_EQ(LedgerAndGold(a.Id), Paid(5000, 5000));
}

}  // namespace
}  // namespace servertest
