// Shop, gold, free gold, quests and mail: the server alone decides gold, a repeated request never
// pays or charges twice, and the ledger explains every account's balance.
#include <future>
#include <limits>

#include "server_fixture.h"

namespace servertest {
namespace {

struct ShopAnswer {
  int Result = -1;
  std::string Text;
  int Item = 0;
  double Gold = -1;
};

ShopAnswer Buy(WireClient& C, int Id, int Item) {
  CPacket p(Id);
  p.WriteInt(Item);
  EXPECT_TRUE(C.Send(p));
  auto a = C.NextWithId(Id);
  ShopAnswer s;
  if (!a) return s;
  s.Result = a->ReadInt();
  s.Text = a->ReadString(MAX_MAIL_LENGTH);
  s.Item = a->ReadInt();
  a->ReadDouble();
  s.Gold = a->ReadDouble();
  return s;
}

double GoldOf(WireClient& C) {
  CPacket p(MT_UPDATE_GOLD);
  p.WriteDouble(0);
  EXPECT_TRUE(C.Send(p));
  auto a = C.NextWithId(MT_UPDATE_GOLD);
  if (!a) return -1;
  a->ReadDouble();
  return a->ReadDouble();
}

class EconomyTest : public ServerFixture {};

TEST_F(EconomyTest, PurchasesChargeOnceAndNeverBelowZero) {
  auto c = SignedInClient();
  struct Case {
    const char* What;
    int Id, Item, Result;
    double Gold;
  } cases[] = {
      {"cue bought", MT_BIA_BUY_CUE, 2, 0, 3000},
      {"same cue again: no second charge", MT_BIA_BUY_CUE, 2, 0, 3000},
      {"too expensive", MT_BIA_BUY_CUE, 8, 2, 3000},
      {"unknown cue", MT_BIA_BUY_CUE, 999, 3, 3000},
      {"table dearer than the gold left", MT_BIA_BUY_TABLE, 1, 2, 3000},
      {"the start table is owned already", MT_BIA_BUY_TABLE, 0, 0, 3000},
  };
  for (const Case& k : cases) {
    const ShopAnswer a = Buy(*c, k.Id, k.Item);
    EXPECT_EQ(a.Result, k.Result) << k.What << ": " << a.Text;
    EXPECT_EQ(a.Gold, k.Gold) << k.What;
    EXPECT_EQ(a.Item, k.Item) << k.What;
  }
  EXPECT_EQ(GoldOf(*c), 3000);
}

TEST_F(EconomyTest, ShopListsOwnershipAndOnlyOwnedItemsCanBeSelected) {
  auto c = SignedInClient();
  ASSERT_EQ(Buy(*c, MT_BIA_BUY_CUE, 3).Result, 0);
  EXPECT_EQ(Buy(*c, MT_BIA_SELECT_CUE, 4).Result, 1);  // not owned
  EXPECT_EQ(Buy(*c, MT_BIA_SELECT_CUE, 3).Result, 0);
  ASSERT_TRUE(c->Send(CPacket(MT_BIA_SHOP)));
  auto shop = c->NextWithId(MT_BIA_SHOP);
  ASSERT_TRUE(shop);
  const int n = shop->ReadInt();
  ASSERT_EQ(n, 8);
  std::vector<std::pair<int, int>> flags;  // owned, selected per cue
  for (int i = 0; i < n; ++i) {
    shop->ReadInt();
    shop->ReadString(MAX_USERNAME_LENGTH);
    for (int k = 0; k < 4; ++k) shop->ReadInt();
    shop->ReadDouble();
    const int owned = shop->ReadInt();
    flags.emplace_back(owned, shop->ReadInt());
  }
  EXPECT_EQ(flags[0], std::make_pair(1, 0));  // the starting cue
  EXPECT_EQ(flags[2], std::make_pair(1, 1));
  EXPECT_EQ(flags[3], std::make_pair(0, 0));
}

// A claim the server cannot verify (the rewarded video's own amount is the rewards family's: see
// rewards_test.cpp).
TEST_F(EconomyTest, ClientGoldClaimsCreditNothing) {
  auto c = SignedInClient();
  for (double claim : {20000.0, 1e12, -5000.0, std::numeric_limits<double>::quiet_NaN()}) {
    CPacket p(MT_UPDATE_GOLD);
    p.WriteDouble(claim);
    ASSERT_TRUE(c->Send(p));
    auto a = c->NextWithId(MT_UPDATE_GOLD);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ReadDouble(), 0) << claim;
    EXPECT_EQ(a->ReadDouble(), 5000) << claim;
  }
}

TEST_F(EconomyTest, FreeGoldOnItsInterval) {
  std::int64_t now = 1'800'000'000;
  Srv->Core().Clock = [&now] { return now; };
  auto c = SignedInClient();
  auto claim = [&] {
    EXPECT_TRUE(c->Send(CPacket(MT_FREE_XU)));
    auto a = c->NextWithId(MT_FREE_XU);
    struct R {
      int Result;
      double Gold, Wait;
    } r{-1, 0, 0};
    if (!a) return r;
    r.Result = a->ReadInt();
    a->ReadString(MAX_MAIL_LENGTH);
    a->ReadDouble();
    r.Gold = a->ReadDouble();
    r.Wait = a->ReadDouble();
    return r;
  };
  auto first = claim();
  EXPECT_EQ(first.Result, 0);
  EXPECT_EQ(first.Gold, 5500);
  now += 3600;
  auto early = claim();
  EXPECT_EQ(early.Result, 1);
  EXPECT_EQ(early.Gold, 5500);
  EXPECT_EQ(early.Wait, 3 * 3600);
  now += 3 * 3600;
  EXPECT_EQ(claim().Gold, 6000);
}

TEST_F(EconomyTest, QuestPaysOnceWhenDone) {
  auto c = SignedInClient();
  auto claim = [&](const std::string& id) {
    CPacket p(MT_CLAIM_QUEST);
    p.WriteString(id, MAX_PASSWORD_LENGTH);
    EXPECT_TRUE(c->Send(p));
    auto a = c->NextWithId(MT_CLAIM_QUEST);
    EXPECT_TRUE(c->NextWithId(MT_NOTIFY_QUEST));
    if (!a) return std::make_pair(-1, 0.0);
    const int result = a->ReadIntAt(0);
    return std::make_pair(result, a->ReadDoubleAt(12));
  };
  EXPECT_EQ(claim("LikeFanpage"), std::make_pair(1, 5000.0));  // not done yet
  CPacket doIt(MT_DO_QUEST);
  doIt.WriteString("LikeFanpage", MAX_USERNAME_LENGTH);
  ASSERT_TRUE(c->Send(doIt));
  auto badge = c->NextWithId(MT_NOTIFY_QUEST);
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->ReadInt(), 1);
  EXPECT_EQ(claim("LikeFanpage"), std::make_pair(0, 5100.0));
  EXPECT_EQ(claim("LikeFanpage"), std::make_pair(1, 5100.0));
  EXPECT_EQ(claim("NoSuchQuest"), std::make_pair(1, 5100.0));
  // A quest counted by matches has no do button.
  CPacket wins(MT_DO_QUEST);
  wins.WriteString("WinMatches", MAX_USERNAME_LENGTH);
  ASSERT_TRUE(c->Send(wins));
  EXPECT_FALSE(c->NextWithId(MT_NOTIFY_QUEST, Millis(300)));
}

TEST_F(EconomyTest, MailIsReadOnlyByItsOwner) {
  auto a = SignedInClient();
  auto b = SignedInClient();
  ASSERT_TRUE(a->Send(CPacket(MT_MESSAGE)));
  auto list = a->NextWithId(MT_MESSAGE);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->ReadInt(), 1);
  const int mailId = list->ReadInt();
  auto open = [](WireClient& C, int Id) {
    CPacket p(MT_GET_MESSAGE);
    p.WriteInt(Id);
    EXPECT_TRUE(C.Send(p));
    auto body = C.NextWithId(MT_GET_MESSAGE);
    auto unread = C.NextWithId(MT_NOTIFY_MESSAGE);
    return std::make_pair(body ? body->ReadString(MAX_MESSAGE_LENGTH) : "", unread ? unread->ReadInt() : -1);
  };
  const auto other = open(*b, mailId);
  EXPECT_EQ(other.first, "This mail does not exist");
  EXPECT_EQ(other.second, 1);  // b's own welcome mail is still unread
  const auto own = open(*a, mailId);
  EXPECT_NE(own.first.find("Welcome"), std::string::npos);
  EXPECT_EQ(own.second, 0);
}

TEST_F(EconomyTest, LedgerExplainsEveryBalance) {
  auto c = SignedInClient();
  Buy(*c, MT_BIA_BUY_CUE, 2);
  Buy(*c, MT_BIA_BUY_TABLE, 1);
  ASSERT_TRUE(c->Send(CPacket(MT_FREE_XU)));
  ASSERT_TRUE(c->NextWithId(MT_FREE_XU));
  StopServer();
  auto store = srv::OpenStore({StoreUrl, false, 8});
  std::promise<std::vector<std::pair<double, double>>> done;
  store->Submit(
      [&](srv::StoreTx& tx) {
        std::vector<std::pair<double, double>> rows;
        for (const auto& a : tx.TopUsers(srv::TopOrder::Gold, 100)) rows.emplace_back(a.Gold, tx.LedgerSum(a.Id));
        done.set_value(rows);
      },
      nullptr);
  const auto rows = done.get_future().get();
  store->Close();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, 5000 - 2000 + 500);  // the table was too dear
  EXPECT_EQ(rows[0].first, rows[0].second);
}

}  // namespace
}  // namespace servertest
