// Turns across several shots, the timeout, the turn preparation, the end of the game and the
// server's list updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_fixture.h"

namespace {

using TurnTest = RulesTest;

TEST_F(TurnTest, AFrameOfConsecutiveShots) {
  // Break: pots 3 and 12, breaker again with the groups still open.
  CShotOutcome o = PlayAndDecide(Hit(1, {3, 12}, true, 5));
  EXPECT_TRUE(o.Nice);
  EXPECT_EQ(Group(Me()), -1);
  EXPECT_EQ(pool.TargetId, -1);

  // The first fall after the break is a solid: Alice solids, both lists without the break's balls.
  o = PlayAndDecide(Hit(5, {5}));
  EXPECT_TRUE(o.Nice);
  EXPECT_EQ(o.AssignedGroup, 1);
  EXPECT_EQ(List(Me()), (std::vector<int>{1, 2, 4, 6, 7}));
  EXPECT_EQ(List(Other()), (std::vector<int>{9, 10, 11, 13, 14, 15}));
  EXPECT_EQ(pool.TargetId, 1) << "the next shot is judged for solids";

  // Own balls again, twice in a row.
  o = PlayAndDecide(Hit(1, {1}));
  EXPECT_TRUE(o.Nice);
  o = PlayAndDecide(Hit(2, {2, 4}));
  EXPECT_TRUE(o.Nice);
  EXPECT_EQ(List(Me()), (std::vector<int>{6, 7}));
  EXPECT_EQ(game->Turn, &Me());
  EXPECT_TRUE(view.Notices.empty()) << "a nice shot shows no notice";

  // A stripe by mistake: legal, but the turn passes and the stripe leaves the opponent's list.
  o = PlayAndDecide(Hit(6, {15}));
  EXPECT_FALSE(o.Nice);
  EXPECT_EQ(o.Foul, EShootFoul::None);
  EXPECT_EQ(game->Turn, &Other());
  EXPECT_EQ(pool.TargetId, 9);
  EXPECT_EQ(List(Other()), (std::vector<int>{9, 10, 11, 13, 14}));
  EXPECT_EQ(view.Notices.back(), "Player Two's turn");

  // The opponent hits a solid first: Alice gets the ball in hand.
  o = PlayAndDecide(Hit(7));
  EXPECT_EQ(o.Foul, EShootFoul::TouchWrongBall);
  EXPECT_EQ(game->Turn, &Me());
  EXPECT_TRUE(pool.IsShootFoul);
  EXPECT_EQ(view.Notices.back(), "The cue ball strikes wrong ball");

  // Alice clears her group with the ball in hand, which ends the ball in hand, then the 8.
  o = PlayAndDecide(Hit(6, {6, 7}));
  EXPECT_TRUE(o.Nice);
  EXPECT_FALSE(pool.IsShootFoul);
  EXPECT_EQ(Group(Me()), 8);
  EXPECT_EQ(pool.TargetId, 8);
  o = PlayAndDecide(Hit(8, {8}));
  EXPECT_TRUE(o.GameOver);
  EXPECT_EQ(o.Winner, &Me());
  EXPECT_EQ(view.Results, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(TurnTest, TheShotAfterAFoulDecidesTheBallInHandAgain) {
  AfterBreak();
  PlayAndDecide(Hit(-1));  // Alice misses everything
  ASSERT_TRUE(pool.IsShootFoul);
  CShotOutcome o = PlayAndDecide(Hit(4, {}, true, 1));  // Player Two: legal miss
  EXPECT_EQ(o.Foul, EShootFoul::None);
  EXPECT_FALSE(pool.IsShootFoul) << "a legal shot ends the ball in hand";
}

TEST_F(TurnTest, TimeoutPassesTheTurnAndKeepsTheBallInHandFlag) {
  for (bool foulBefore : {false, true}) {
    SCOPED_TRACE(foulBefore);
    StartGame();
    pool.IsShootFoul = foulBefore;
    const CShotOutcome o = rules.OnTurnTimeout();
    ASSERT_TRUE(o.Decided);
    EXPECT_EQ(o.Foul, EShootFoul::Timeout);
    EXPECT_EQ(game->Turn, &Other());
    EXPECT_EQ(o.Next, &Other());
    EXPECT_EQ(view.Notices, std::vector<std::string>{"Player Two's turn"});
    EXPECT_EQ(pool.IsShootFoul, foulBefore);
    EXPECT_EQ(o.BallInHand, foulBefore);
    EXPECT_FALSE(pool.IsFirstShoot) << "the break is over once the breaker timed out";
    EXPECT_EQ(pool.GetPoolState(), EPoolState::CueRotate);
    EXPECT_EQ(view.TurnsShown, std::vector<std::string>{"Player Two"});

    // And back again.
    rules.OnTurnTimeout();
    EXPECT_EQ(game->Turn, &Me());
    EXPECT_EQ(view.Notices.back(), "Alice's turn");
  }
}

TEST_F(TurnTest, TimeoutIsIgnoredOutsideAnAimingOfflineTurn) {
  struct Case {
    const char* What;
    EPoolMode Mode;
    EPoolState State;
  } cases[] = {
      {"balls moving", EPoolMode::Single2, EPoolState::Moving},
      {"shot being judged", EPoolMode::Single1, EPoolState::None},
      {"online: the server decides", EPoolMode::Online, EPoolState::CueRotate},
      {"training", EPoolMode::Training, EPoolState::CueRotate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    StartGame();
    pool.PoolMode = c.Mode;
    pool.SetTableState(c.State);
    EXPECT_FALSE(rules.OnTurnTimeout().Decided);
    EXPECT_EQ(game->Turn, &Me());
    EXPECT_TRUE(view.Calls.empty());
  }
}

TEST_F(TurnTest, AfterTheGameNeitherShotsNorTimeoutsCountAgain) {
  AlreadyDown(Range(1, 7));
  GiveGroup(Me(), 8);
  GiveGroup(Other(), 9);
  AfterBreak();
  SetShooter(Me());
  Play(Hit(8, {8}));
  ASSERT_TRUE(rules.OfflineDecision().GameOver);
  EXPECT_EQ(Me().Score, 1);

  // A second end-of-shot report for the same shot, and the finished turn's timer.
  EXPECT_FALSE(rules.OfflineDecision().Decided);
  pool.SetTableState(EPoolState::CueRotate);
  EXPECT_FALSE(rules.OnTurnTimeout().Decided);
  EXPECT_EQ(Me().Score, 1);
  EXPECT_EQ(view.Results.size(), 1u);

  // The rematch: the winner breaks and the score stays.
  StartGame();
  EXPECT_FALSE(rules.IsGameFinished());
  EXPECT_EQ(game->Turn, &Me());
  EXPECT_FALSE(pool.IsShootFoul) << "no ball in hand carried into the new game";
  EXPECT_EQ(Me().Score, 1);
  EXPECT_EQ(Group(Me()), -1);
}

TEST_F(TurnTest, TheLoserOfAGameIsNotTheNextBreaker) {
  AfterBreak();
  Play(Hit(3, {8}));  // open table, 8 down: Alice loses
  ASSERT_TRUE(rules.OfflineDecision().GameOver);
  EXPECT_EQ(game->LastWinner, &Other());
  EXPECT_EQ(view.Results[0], std::make_pair(false, false));
  StartGame();
  EXPECT_EQ(game->Turn, &Other());
}

TEST_F(TurnTest, DecisionRunsOnlyInTheOfflineTwoPlayerModes) {
  for (EPoolMode m : {EPoolMode::Online, EPoolMode::Training, EPoolMode::Tutorial, EPoolMode::Arcade,
                      EPoolMode::Replay}) {
    pool.PoolMode = m;
    Play(Hit(-1));
    EXPECT_FALSE(rules.OfflineDecision().Decided) << static_cast<int>(m);
  }
  EXPECT_TRUE(view.Calls.empty());
  CShotRules bare;  // nothing attached
  EXPECT_FALSE(bare.OfflineDecision().Decided);
  EXPECT_FALSE(bare.OnTurnTimeout().Decided);
  EXPECT_EQ(bare.CheckShootFoul(), EShootFoul::None);
  EXPECT_FALSE(bare.CheckShootNice());
}

TEST_F(TurnTest, UpdateTurnPreparesTheShooterAndLetsTheBotPlan) {
  StartMatch(EPoolMode::Single1);
  GiveGroup(Other(), 9);
  game->SetTurn(&Other());
  rules.UpdateTurn(30, 0, 0, 0, 0);
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"turn:Bot:30", "cue:0", "controls", "bot"}));
  EXPECT_EQ(view.Sounds, std::vector<ESfx>{ESfx::SfxTurn});
  EXPECT_EQ(view.BotPlans, std::vector<std::string>{"Bot"});
  EXPECT_EQ(pool.TargetId, 9);

  view.Clear();
  game->SetTurn(&Me());
  rules.UpdateTurn(30, 4, 1, 2, 3);
  EXPECT_TRUE(view.BotPlans.empty()) << "the computer never plans the local player's shot";
  ASSERT_EQ(view.Cues.size(), 1u);
  EXPECT_EQ(view.Cues[0].Id, 4);
  EXPECT_EQ(view.Cues[0].LevelSpin, 3);
  EXPECT_EQ(view.Calls[1], "cue:7");

  // Two people on one device: nobody is planned for.
  StartMatch(EPoolMode::Single2);
  game->SetTurn(&Other());
  rules.UpdateTurn(30, 0, 0, 0, 0);
  EXPECT_TRUE(view.BotPlans.empty());
}

TEST_F(TurnTest, TheBotPlansAfterEachDecisionThatGivesItTheTurn) {
  StartMatch(EPoolMode::Single1);
  PlayAndDecide(Hit(1, {}, true, 4));  // legal break, nothing down
  EXPECT_EQ(game->Turn, &Other());
  EXPECT_EQ(view.BotPlans.size(), 1u);
  EXPECT_EQ(view.Notices.back(), "Bot's turn");
  PlayAndDecide(Hit(2, {2}));  // the bot pots: plans again
  EXPECT_EQ(game->Turn, &Other());
  EXPECT_EQ(view.BotPlans.size(), 2u);
  PlayAndDecide(Hit(3, {}, false, 0));  // the bot plays solids, no rail
  EXPECT_EQ(game->Turn, &Me());
  EXPECT_EQ(view.BotPlans.size(), 2u);
}

TEST_F(TurnTest, ServerListsReplaceAndShrinkTheGroup) {
  rules.InitPlayerBallList(Me(), 9, {9, 10, 99, -3, 0, 12});
  EXPECT_EQ(Group(Me()), 9);
  EXPECT_EQ(List(Me()), (std::vector<int>{9, 10, 12})) << "numbers outside the rack are dropped";
  rules.RemovePlayerBallFall(Me(), {10}, false);
  EXPECT_EQ(List(Me()), (std::vector<int>{9, 12}));
  rules.RemovePlayerBallFall(Me(), {9, 12}, true);
  rules.RemovePlayerBallFall(Me(), {}, true);  // repeated
  EXPECT_EQ(List(Me()), (std::vector<int>{8}));
  EXPECT_EQ(Group(Me()), 8);
  EXPECT_EQ(view.Calls, (std::vector<std::string>(4, "player:Alice")));
}

TEST_F(TurnTest, OfflineRemovalLeavesAnOpenTableAlone) {
  // No list yet: an empty list here must not put the player on the 8-ball.
  pool.BallsFall = {3};
  rules.RemovePlayerBallFall(Me());
  EXPECT_EQ(Group(Me()), -1);
  EXPECT_TRUE(List(Me()).empty());
}

}  // namespace
