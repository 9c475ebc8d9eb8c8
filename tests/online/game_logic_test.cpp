#include <gtest/gtest.h>

#include <climits>

#include "model/common.h"
#include "online/game_logic.h"

namespace {

// A created pool table with the given client ids seated (0 = leave the chair empty).
struct Table : public ::testing::Test {
  CGameLogic logic;
  void SetUp() override { logic.Create(CCommon::APP_BIA, 1, 500); }
  CGameClient* Seat(int chair, int clientId) {
    EXPECT_EQ(logic.AddGameClient(chair), chair);
    CGameClient* c = &logic.GameClientList[static_cast<std::size_t>(chair)];
    c->ClientId = clientId;
    return c;
  }
};

TEST(GameLogic, ConstructionAndCreate) {
  CGameLogic logic;
  EXPECT_TRUE(logic.GameClientList.empty());
  EXPECT_TRUE(logic.ChairStage.empty());
  EXPECT_EQ(logic.CHAIR_EMPTY, 0);
  EXPECT_EQ(logic.CHAIR_LOCK, -1);
  EXPECT_EQ(logic.CHAIR_ACTIVE, 1);
  EXPECT_EQ(logic.Me, nullptr);
  EXPECT_EQ(logic.GameClientCount, 0);
  // Nothing to take before Create.
  EXPECT_EQ(logic.AddGameClient(0), -1);
  EXPECT_EQ(logic.GetNextClient(nullptr), nullptr);

  logic.Create(9, 3, 250.5);
  EXPECT_EQ(logic.AppId, 9);
  EXPECT_EQ(logic.MaxClient, 2);
  EXPECT_EQ(logic.GameId, -1);
  EXPECT_EQ(logic.GameMode, 3);
  EXPECT_EQ(logic.GoldBet, 250.5);
  ASSERT_EQ(logic.GameClientList.size(), 2u);
  EXPECT_EQ(logic.ChairStage, (std::vector<int>{0, 0}));
  for (const CGameClient& c : logic.GameClientList) {
    EXPECT_FALSE(c.InUse);
    EXPECT_EQ(c.Sex, -1);
    EXPECT_EQ(c.Result, CCommon::CR_NONE);
    EXPECT_EQ(c.Avatar, "");
  }
}

TEST_F(Table, CreateAgainDropsEverySeatReference) {
  CGameClient* a = Seat(0, 11);
  Seat(1, 22);
  logic.Me = a;
  logic.Owner = a;
  logic.LastWinner = a;
  logic.SetTurn(a);
  logic.GameStage = 4;
  logic.Create(9, 0, 0);
  EXPECT_EQ(logic.Me, nullptr);
  EXPECT_EQ(logic.Owner, nullptr);
  EXPECT_EQ(logic.LastWinner, nullptr);
  EXPECT_EQ(logic.Turn, nullptr);
  EXPECT_EQ(logic.GameClientCount, 0);
  EXPECT_EQ(logic.GameStage, 0);
  EXPECT_FALSE(logic.GameClientList[0].InUse);
}

TEST_F(Table, AddGameClientRangeAndReuse) {
  for (int bad : {-1, 2, 3, INT_MIN, INT_MAX}) {
    EXPECT_EQ(logic.AddGameClient(bad), -1) << bad;
  }
  EXPECT_EQ(logic.GameClientCount, 0);

  CGameClient* c = Seat(1, 7);
  EXPECT_TRUE(c->InUse);
  EXPECT_EQ(c->Chair, 1);
  EXPECT_EQ(logic.ChairStage[1], logic.CHAIR_ACTIVE);
  EXPECT_EQ(logic.GameClientCount, 1);

  c->RealName = "Ann";
  EXPECT_EQ(logic.AddGameClient(1), 1);  // same chair again: same record, same count
  EXPECT_EQ(logic.GameClientCount, 1);
  EXPECT_EQ(c->RealName, "Ann");
  EXPECT_EQ(c->ClientId, 7);
}

TEST_F(Table, FreedChairGivesTheNextPlayerAFreshRecord) {
  CGameClient* c = Seat(1, 7);
  c->Score = 3;
  c->IsBot = true;
  logic.RemoveGameClient(7);
  EXPECT_FALSE(c->InUse);
  EXPECT_EQ(logic.ChairStage[1], logic.CHAIR_EMPTY);
  EXPECT_EQ(logic.GameClientCount, 0);

  EXPECT_EQ(logic.AddGameClient(1), 1);
  EXPECT_EQ(logic.GameClientCount, 1);
  EXPECT_EQ(c->Score, 0);
  EXPECT_FALSE(c->IsBot);
  EXPECT_EQ(c->Chair, 1);
}

TEST_F(Table, RemoveAndFindById) {
  Seat(0, 5);
  Seat(1, 6);
  logic.RemoveGameClient(99);  // unknown: nothing
  logic.RemoveGameClient(-1);
  EXPECT_EQ(logic.GameClientCount, 2);
  EXPECT_EQ(logic.GetGameClientById(6), &logic.GameClientList[1]);
  logic.RemoveGameClient(6);
  EXPECT_EQ(logic.GameClientCount, 1);
  EXPECT_EQ(logic.GetGameClientById(6), nullptr);
  logic.RemoveGameClient(6);  // already free: the count does not go down twice
  EXPECT_EQ(logic.GameClientCount, 1);
  EXPECT_EQ(logic.GetGameClientById(INT_MIN), nullptr);
}

TEST_F(Table, OwnSeatIsAlwaysPositionZero) {
  Seat(0, 5);
  // Without an own seat the chair is its own position.
  EXPECT_EQ(logic.GetSeatByChair(0), 0);
  EXPECT_EQ(logic.GetSeatByChair(1), 1);
  logic.Me = Seat(1, 6);
  EXPECT_EQ(logic.GetSeatByChair(1), 0);
  EXPECT_EQ(logic.GetSeatByChair(0), 1);
  // Chairs from outside: any int gives a position of the table, never an overflow.
  for (int chair : {INT_MIN, INT_MIN + 1, -1, 2, 7, INT_MAX}) {
    int p = logic.GetSeatByChair(chair);
    EXPECT_TRUE(p == 0 || p == 1) << chair << " -> " << p;
  }
}

TEST_F(Table, NextAndPreviousWithTwoChairs) {
  CGameClient* a = Seat(0, 5);
  EXPECT_EQ(logic.GetNextClient(a), nullptr);  // nobody else seated
  EXPECT_EQ(logic.GetPrevClient(a), nullptr);
  CGameClient* b = Seat(1, 6);
  EXPECT_EQ(logic.GetNextClient(a), b);
  EXPECT_EQ(logic.GetNextClient(b), a);
  EXPECT_EQ(logic.GetPrevClient(a), b);
  EXPECT_EQ(logic.GetPrevClient(b), a);
  EXPECT_EQ(logic.GetNextClient(nullptr), nullptr);
  EXPECT_EQ(logic.GetNumPlayer(), 2);
}

TEST_F(Table, ForeignOrBrokenRecordsAreSafe) {
  Seat(0, 5);
  CGameClient* b = Seat(1, 6);
  CGameClient outside;
  outside.Chair = 0;
  EXPECT_EQ(logic.GetNextClient(&outside), b);  // goes by the chair it names
  for (int chair : {-1, 2, INT_MIN, INT_MAX}) {
    outside.Chair = chair;
    EXPECT_EQ(logic.GetNextClient(&outside), nullptr) << chair;
    EXPECT_EQ(logic.GetPrevClient(&outside), nullptr) << chair;
  }
  // A seat of the match whose Chair field was overwritten still walks from its real chair.
  b->Chair = INT_MIN;
  EXPECT_EQ(logic.GetNextClient(b), &logic.GameClientList[0]);
  EXPECT_EQ(logic.GetPrevClient(b), &logic.GameClientList[0]);

  // Only seats of this match become the mover.
  logic.SetTurn(b);
  logic.SetTurn(&outside);
  EXPECT_EQ(logic.Turn, b);
  logic.SetTurn(nullptr);
  EXPECT_EQ(logic.Turn, nullptr);
}

TEST_F(Table, SpectatorSkipsTheOwnSeat) {
  CGameClient* a = Seat(0, 5);
  CGameClient* b = Seat(1, 6);
  // Watching without a seat of one's own: both players count.
  logic.IsViewer = true;
  EXPECT_EQ(logic.GetNumPlayer(), 2);
  EXPECT_EQ(logic.GetNextClient(a), b);
  // The own seat marked as watching is neither counted nor visited by "next"; "previous" has no
  // such rule.
  logic.Me = a;
  EXPECT_EQ(logic.GetNumPlayer(), 1);
  EXPECT_EQ(logic.GetNextClient(b), nullptr);
  EXPECT_EQ(logic.GetPrevClient(b), a);
  logic.IsViewer = false;
  EXPECT_EQ(logic.GetNumPlayer(), 2);
  EXPECT_EQ(logic.GetNextClient(b), a);
}

TEST_F(Table, ResetDataClearsSumsOfSeatsInUseAndTheMover) {
  CGameClient* a = Seat(0, 5);
  CGameClient& empty = logic.GameClientList[1];
  a->GoldAdd = 100;
  a->ExpAdd = 3;
  a->HandAdd = 1;
  a->GoldShow = 9;
  a->TotalGoldAdd = 8;
  a->TotalBet = 7;
  a->HandChicken = 2;
  a->BetList = {1, 2};
  a->OpentCard = true;
  a->Sex = 1;
  a->Result = 1;
  a->Score = 4;
  a->Gold = 1000;
  empty.GoldAdd = 50;  // a free chair is left alone
  logic.SetTurn(a);
  logic.TimeStage = 12;
  logic.ResetData();
  EXPECT_EQ(logic.TimeStage, 0);
  EXPECT_EQ(logic.Turn, nullptr);
  EXPECT_EQ(a->GoldAdd, 0);
  EXPECT_EQ(a->ExpAdd, 0);
  EXPECT_EQ(a->HandAdd, 0);
  EXPECT_EQ(a->GoldShow, 0);
  EXPECT_EQ(a->TotalGoldAdd, 0);
  EXPECT_EQ(a->TotalBet, 0);
  EXPECT_EQ(a->HandChicken, 0);
  EXPECT_TRUE(a->BetList.empty());
  EXPECT_FALSE(a->OpentCard);
  EXPECT_EQ(a->Sex, -1);
  EXPECT_EQ(a->Result, CCommon::CR_NONE);
  EXPECT_EQ(a->Score, 4);
  EXPECT_EQ(a->Gold, 1000);
  EXPECT_EQ(empty.GoldAdd, 50);
}

TEST(GameClient, LevelUp) {
  struct Case {
    int elo, eloAdd, expected;
  };
  const Case cases[] = {
      {1205, 10, 1},   {1195, -10, -1}, {1210, 5, 0},     {1000, 0, 0},
      {1001, 1, 1},    {1000, -1, -1},  {2101, 2000, 1},  {0, -5000, -1},
      // Values from outside: the rating before the game must not overflow.
      {INT_MIN, INT_MAX, 0}, {INT_MAX, INT_MIN, 0}, {INT_MIN, 1, 0}, {INT_MAX, -1, 0},
      {INT_MAX, INT_MAX, 1}, {-1, INT_MIN, -1},
  };
  for (const Case& c : cases) {
    CGameClient g;
    g.Elo = c.elo;
    g.EloAdd = c.eloAdd;
    EXPECT_EQ(g.GetLevelUp(), c.expected) << c.elo << " " << c.eloAdd;
  }
}

}  // namespace
