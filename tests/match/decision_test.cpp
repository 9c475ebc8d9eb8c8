// The end-of-shot decision of the offline modes, one table situation per row.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "rules_fixture.h"

namespace {

// Plays one shot per row and checks the end-of-shot decision from several sides: the returned
// outcome, the table's state, both players' groups and ball lists, and what the view was told. A
// row's earlier pots and groups are set up before the shooter is named, and the shot is then fed
// in as facts rather than simulated. The checks common to all rows come first, then they split on
// Then: a game that goes on is checked for turn and notice, a finished one for winner, ranking and
// score.
enum class Then { Continue, ShooterWins, ShooterLoses };

// Rows fill these fields by position, so a field added or moved here has to be added or moved in
// every row of kCases too.
struct DecisionCase {
  const char* Name;
  // before the shot (Alice shoots; groups -1 open, 1 solids, 9 stripes, 8 on the 8-ball)
  bool IsBreak;
  // -1 leaves the player as the fixture made them; other values are handed out with GiveGroup. A
  // row starting on 8 must also list that player's seven balls in Down.
  int MyGroup;
  int OtherGroup;
  // These balls count as gone in the expected lists, together with the ones in Falls.
  std::vector<int> Down;  // pocketed in earlier shots
  // the shot
  int FirstTouch;
  // The order decides the groups on an open table: {12, 3} gives the shooter stripes and {5, 12}
  // gives solids. The cue ball counts as a low number, so {0, 12} gives solids, while the 8 is
  // passed over, so {8, 11} gives stripes.
  std::vector<int> Falls;  // in dropping order
  bool Cushion;
  // Separate from Cushion, because a break without a pot needs four balls here: true with 3 is a
  // foul. A pot lifts that demand, so a break that drops ball 3 with a count of 2 is legal.
  int CushionBalls;
  // expected
  EShootFoul Foul;
  // True keeps the shooter on turn. It stays false in the rows that end the game, even the winning
  // ones.
  bool Nice;
  int MyGroupAfter;
  int OtherGroupAfter;
  bool BallInHand;
  // A turn that passes without a foul names the next player, a foul gives its reason, and a
  // shooter who goes again gets no text. Rows that end the game leave this empty and do not
  // compare it with the outcome.
  const char* Notice;  // "" none
  // Foul cannot stand in for this: Ball8Fall is expected for a win as well as for a loss.
  Then Result;
  bool Ball8Respotted;
};

const char* kTurnOfOther = "Player Two's turn";
const char* kIllegalBreak = "Illegal break: fewer than four balls hit the rail";

// clang-format off
const DecisionCase kCases[] = {
  // --- the break ---
  {"legal break: four balls reach a cushion", true, -1, -1, {}, 1, {}, true, 4,
   EShootFoul::None, false, -1, -1, false, kTurnOfOther, Then::Continue, false},
  {"illegal break: three balls reach a cushion", true, -1, -1, {}, 1, {}, true, 3,
   EShootFoul::DontTouchCushion4, false, -1, -1, true, kIllegalBreak, Then::Continue, false},
  {"illegal break: only the cue ball reached a cushion", true, -1, -1, {}, 1, {}, true, 0,
   EShootFoul::DontTouchCushion4, false, -1, -1, true, kIllegalBreak, Then::Continue, false},
  {"break pots a ball: breaker again, groups stay open", true, -1, -1, {}, 1, {3}, true, 2,
   EShootFoul::None, true, -1, -1, false, "", Then::Continue, false},
  {"break pots one of each group: still open", true, -1, -1, {}, 1, {12, 3}, true, 5,
   EShootFoul::None, true, -1, -1, false, "", Then::Continue, false},
  {"break pots the 8 alone: re-spotted, breaker again", true, -1, -1, {}, 1, {8}, true, 5,
   EShootFoul::None, true, -1, -1, false, "", Then::Continue, true},
  {"break pots the 8 and the cue ball", true, -1, -1, {}, 1, {8, 0}, true, 5,
   EShootFoul::Ball0Fall, false, -1, -1, true, "The cue ball falls down", Then::Continue, true},
  {"scratch on the break", true, -1, -1, {}, 1, {0}, true, 6,
   EShootFoul::Ball0Fall, false, -1, -1, true, "The cue ball falls down", Then::Continue, false},
  {"break misses the rack", true, -1, -1, {}, -1, {}, true, 0,
   EShootFoul::DontTouchBall, false, -1, -1, true, "The cue ball did not strike another ball", Then::Continue, false},

  // --- open table: the first fall decides the groups ---
  {"first fall a stripe, then a solid: stripes, shooter again", false, -1, -1, {}, 12, {12, 3}, true, 1,
   EShootFoul::None, true, 9, 1, false, "", Then::Continue, false},
  {"first fall a solid, then a stripe: solids", false, -1, -1, {}, 5, {5, 12}, true, 0,
   EShootFoul::None, true, 1, 9, false, "", Then::Continue, false},
  {"wrong ball on the assigning shot: hit 3, pot 12", false, -1, -1, {}, 3, {12}, true, 1,
   EShootFoul::TouchWrongBall, false, 9, 1, true, "The cue ball strikes wrong ball", Then::Continue, false},
  {"cue ball first, then 12: solids and a foul", false, -1, -1, {}, 12, {0, 12}, true, 1,
   EShootFoul::Ball0Fall, false, 1, 9, true, "The cue ball falls down", Then::Continue, false},
  {"8 first then a stripe on an open table: stripes, and lost", false, -1, -1, {}, 8, {8, 11}, true, 0,
   EShootFoul::Ball8Fall, false, 9, 1, true, "", Then::ShooterLoses, false},
  {"8 alone on an open table: no group, lost", false, -1, -1, {}, 8, {8}, true, 0,
   EShootFoul::Ball8Fall, false, -1, -1, true, "", Then::ShooterLoses, false},
  {"open table, legal miss", false, -1, -1, {2}, 4, {}, true, 2,
   EShootFoul::None, false, -1, -1, false, kTurnOfOther, Then::Continue, false},
  {"open table, contact but no rail", false, -1, -1, {}, 4, {}, false, 0,
   EShootFoul::DontTouchCushion, false, -1, -1, true, "No ball hit the rail", Then::Continue, false},
  {"every stripe left goes with the assigning ball: straight on the 8", false, -1, -1,
   {9, 10, 11, 13, 14}, 15, {15, 12}, true, 0,
   EShootFoul::None, true, 8, 1, false, "", Then::Continue, false},

  // --- groups decided ---
  {"solids pots its own", false, 1, 9, {}, 2, {2}, true, 0,
   EShootFoul::None, true, 1, 9, false, "", Then::Continue, false},
  {"solids pots only a stripe: legal, turn passes", false, 1, 9, {}, 2, {13}, true, 0,
   EShootFoul::None, false, 1, 9, false, kTurnOfOther, Then::Continue, false},
  {"solids pots own and a stripe: again", false, 1, 9, {}, 2, {13, 2}, true, 0,
   EShootFoul::None, true, 1, 9, false, "", Then::Continue, false},
  {"solids pots the last two: on the 8", false, 1, 9, {1, 2, 3, 4, 7}, 5, {5, 6}, true, 0,
   EShootFoul::None, true, 8, 9, false, "", Then::Continue, false},
  {"solids pots the opponent's last stripe", false, 1, 9, {9, 10, 11, 12, 13, 14}, 3, {15}, true, 0,
   EShootFoul::None, false, 1, 8, false, kTurnOfOther, Then::Continue, false},
  {"solids pots own, then the cue ball", false, 1, 9, {}, 2, {2, 0}, true, 0,
   EShootFoul::Ball0Fall, false, 1, 9, true, "The cue ball falls down", Then::Continue, false},
  {"stripes hits a solid first", false, 9, 1, {}, 3, {}, true, 0,
   EShootFoul::TouchWrongBall, false, 9, 1, true, "The cue ball strikes wrong ball", Then::Continue, false},
  {"stripes hits the 8 first", false, 9, 1, {}, 8, {}, true, 0,
   EShootFoul::TouchWrongBall, false, 9, 1, true, "The cue ball strikes wrong ball", Then::Continue, false},
  {"solids hits the 8 first", false, 1, 9, {}, 8, {}, true, 0,
   EShootFoul::TouchWrongBall, false, 1, 9, true, "The cue ball strikes wrong ball", Then::Continue, false},
  {"solids hits a stripe first and pots its own: still wrong ball", false, 1, 9, {}, 12, {4}, true, 0,
   EShootFoul::TouchWrongBall, false, 1, 9, true, "The cue ball strikes wrong ball", Then::Continue, false},
  {"stripes touches nothing", false, 9, 1, {}, -1, {}, true, 0,
   EShootFoul::DontTouchBall, false, 9, 1, true, "The cue ball did not strike another ball", Then::Continue, false},
  {"solids touches nothing", false, 1, 9, {}, -1, {}, false, 0,
   EShootFoul::DontTouchBall, false, 1, 9, true, "The cue ball did not strike another ball", Then::Continue, false},
  {"stripes: contact but no rail", false, 9, 1, {}, 10, {}, false, 0,
   EShootFoul::DontTouchCushion, false, 9, 1, true, "No ball hit the rail", Then::Continue, false},
  {"a pot counts as reaching the rail", false, 9, 1, {}, 10, {10}, false, 0,
   EShootFoul::None, true, 9, 1, false, "", Then::Continue, false},

  // --- the 8-ball ---
  {"on the 8: pots it, cue ball stays up: wins", false, 8, 9, Range(1, 7), 8, {8}, true, 0,
   EShootFoul::Ball8Fall, false, 8, 9, true, "", Then::ShooterWins, false},
  {"on the 8: pots it and the cue ball: loses", false, 8, 9, Range(1, 7), 8, {8, 0}, true, 0,
   EShootFoul::Ball8Fall, false, 8, 9, true, "", Then::ShooterLoses, false},
  {"on the 8: cue ball first, then the 8: loses", false, 8, 9, Range(1, 7), 8, {0, 8}, true, 0,
   EShootFoul::Ball8Fall, false, 8, 9, true, "", Then::ShooterLoses, false},
  {"solids pots the 8 early: loses", false, 1, 9, {}, 3, {8}, true, 0,
   EShootFoul::Ball8Fall, false, 1, 9, true, "", Then::ShooterLoses, false},
  {"last solid and the 8 in one shot: wins", false, 1, 9, Range(1, 6), 7, {7, 8}, true, 0,
   EShootFoul::Ball8Fall, false, 8, 9, true, "", Then::ShooterWins, false},
  {"on the 8: a stripe first is no foul", false, 8, 9, Range(1, 7), 12, {}, true, 0,
   EShootFoul::None, false, 8, 9, false, kTurnOfOther, Then::Continue, false},
  {"on the 8: missing everything is a foul", false, 8, 9, Range(1, 7), -1, {}, true, 0,
   EShootFoul::DontTouchBall, false, 8, 9, true, "The cue ball did not strike another ball", Then::Continue, false},
};
// clang-format on

std::vector<int> ExpectedList(int group, const std::vector<int>& gone) {
  // The 8 stays listed even after it has dropped, so gone is ignored: the winning row pots {8} and
  // still expects {8}.
  if (group == 8) return {8};
  // A group is named by its lowest ball, so 1 covers 1 to 7 and 9 covers 9 to 15. With group 1 and
  // {5, 12} gone, the list is 1, 2, 3, 4, 6, 7; the 12 lies outside the range and changes nothing.
  if (group == 1 || group == 9) return Range(group, group + 6, gone);
  return {};
}

// A new fixture is built for each row, so no row sees the balls, turn or view calls left by
// another.
class DecisionTable : public RulesTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTable, Decides) {
  const DecisionCase& c = GetParam();
  AlreadyDown(c.Down);
  if (c.MyGroup != -1) GiveGroup(Me(), c.MyGroup);
  if (c.OtherGroup != -1) GiveGroup(Other(), c.OtherGroup);
  pool.IsFirstShoot = c.IsBreak;
  pool.IsShootFoul = false;
  SetShooter(Me());
  // Stops the row when the table does not start on the shooter's group, since the results below
  // would then belong to a different situation.
  ASSERT_EQ(pool.TargetId, c.MyGroup);

  const CShotOutcome o = PlayAndDecide({c.FirstTouch, c.Falls, c.Cushion, c.CushionBalls});

  ASSERT_TRUE(o.Decided);
  EXPECT_EQ(o.Foul, c.Foul) << ShootFoulName(o.Foul);
  EXPECT_EQ(o.Nice, c.Nice);
  EXPECT_EQ(Group(Me()), c.MyGroupAfter);
  EXPECT_EQ(Group(Other()), c.OtherGroupAfter);
  // Balls 0 and 8 may end up in here although they are back on the table; that is harmless, as
  // neither belongs to 1 to 7 or 9 to 15.
  std::vector<int> gone = c.Down;
  gone.insert(gone.end(), c.Falls.begin(), c.Falls.end());
  EXPECT_EQ(List(Me()), ExpectedList(c.MyGroupAfter, gone));
  EXPECT_EQ(List(Other()), ExpectedList(c.OtherGroupAfter, gone));
  EXPECT_EQ(pool.IsShootFoul, c.BallInHand);
  EXPECT_EQ(o.BallInHand, c.BallInHand);
  EXPECT_EQ(o.Ball8Respotted, c.Ball8Respotted);
  EXPECT_TRUE(pool.BallList[0].IsAlive()) << "the cue ball is always back on the table";
  // Without a re-spot nothing is asserted about the 8, because it may be down for good in a
  // finished game.
  if (c.Ball8Respotted) {
    EXPECT_TRUE(pool.BallList[8].IsAlive());
  }
  EXPECT_EQ(view.Calls.front(), "players") << "panels refreshed after the lists changed";

  if (c.Result == Then::Continue) {
    // Any shot that is not Nice passes the turn, whether it was a foul or a legal miss.
    CGameClient& next = c.Nice ? Me() : Other();
    EXPECT_EQ(game->Turn, &next);
    EXPECT_EQ(o.Next, &next);
    EXPECT_EQ(view.TurnsShown, std::vector<std::string>{next.RealName});
    // After solids pots only a stripe, the target moves from 1 to 9; if that was the last stripe,
    // it moves to 8.
    EXPECT_EQ(pool.TargetId, Group(next)) << "the table plays the group of the player on turn";
    EXPECT_EQ(pool.GetPoolState(), EPoolState::CueRotate);
    // Holds after an illegal break too: play goes on from there and the break is not repeated.
    EXPECT_FALSE(pool.IsFirstShoot);
    EXPECT_EQ(o.Notice, c.Notice);
    // An empty notice must not reach the view at all, not even as a blank message.
    if (std::string(c.Notice).empty()) {
      EXPECT_TRUE(view.Notices.empty());
    } else {
      EXPECT_EQ(view.Notices, std::vector<std::string>{c.Notice});
      // Together with the check on the first call this fixes the order: panels first, notice last.
      EXPECT_EQ(view.Calls.back(), std::string("notice:") + c.Notice + ":3");
    }
    EXPECT_TRUE(view.Results.empty());
    EXPECT_FALSE(o.GameOver);
    EXPECT_FALSE(rules.IsGameFinished());
  } else {
    const bool shooterWins = c.Result == Then::ShooterWins;
    EXPECT_TRUE(o.GameOver);
    EXPECT_EQ(o.Winner, shooterWins ? &Me() : &Other());
    // Ranking 1 is the winner and 2 the loser. The one point goes to the winner, so a shooter who
    // pots the 8 early leaves with 0 and the opponent with 1.
    EXPECT_EQ(Me().Ranking, shooterWins ? 1 : 2);
    EXPECT_EQ(Other().Ranking, shooterWins ? 2 : 1);
    EXPECT_EQ(Me().Score, shooterWins ? 1 : 0);
    EXPECT_EQ(Other().Score, shooterWins ? 0 : 1);
    // The winner is kept apart from the turn: after a loss LastWinner is the opponent while Turn
    // still points at the shooter.
    EXPECT_EQ(game->LastWinner, o.Winner);
    EXPECT_EQ(game->Turn, &Me()) << "the turn does not change";
    EXPECT_EQ(pool.GetPoolState(), EPoolState::None);
    // Fatal on failure, because the next line reads the first element.
    ASSERT_EQ(view.Results.size(), 1u);
    EXPECT_EQ(view.Results[0], std::make_pair(shooterWins, false));
    EXPECT_TRUE(view.Notices.empty());
    EXPECT_TRUE(view.TurnsShown.empty());
    EXPECT_TRUE(rules.IsGameFinished());
  }
}

// Test names may hold only letters, digits and underscores and must be unique, so other characters
// become underscores and the row index goes in front. Row 0 becomes
// 0_legal_break__four_balls_reach_a_cushion, with two underscores for the colon and the space.
std::string CaseName(const ::testing::TestParamInfo<DecisionCase>& info) {
  std::string n;
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold.
  for (const char* p = info.param.Name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return std::to_string(info.index) + "_" + n;
}

// The index in each name is the row's position in kCases, so a row inserted in the middle
// renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Offline, DecisionTable, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
