// The server's table and referee, played by simulated clients through the real messages.
#include <gtest/gtest.h>

#include <set>

#include "table_rig.h"

namespace {

using namespace rackmoor::wire::pool;
using tablerig::CPacket;
namespace CCommon = rackmoor::wire;
using tablerig::Rig;

double TotalGold(const Rig& rig) {
  double sum = rig.ledger;
  for (const auto& [account, g] : rig.gold) sum += g;
  return sum;
}

TEST(Referee, TwoClientsPlayAFrameEveryTableAgreesAndGoldIsConserved) {
  Rig rig;
  auto& a = rig.AddClient(11, 1);
  auto& b = rig.AddClient(12, 2);
  const double before = TotalGold(rig);
  rig.Pump();
  ASSERT_TRUE(rig.match->InGame()) << "both ready: the game starts";
  const bool done = rig.PlayFrame();
  ASSERT_TRUE(done);

  const auto& st = rig.match->Stats();
  EXPECT_GT(st.Shots, 1);
  EXPECT_EQ(st.Desyncs, 0) << (rig.logs.empty() ? "" : rig.logs.back());
  EXPECT_EQ(st.Refused, 0) << (rig.logs.empty() ? "" : rig.logs.back());
  // Every client ended each shot on exactly the server's table, so its last report is the server's.
  EXPECT_EQ(a.Pool().BallList[0].Position.x, rig.match->Table().Pool().BallList[0].Position.x);

  const referee::CMatchResult& r = rig.results.back();
  EXPECT_EQ(TotalGold(rig), before);
  EXPECT_EQ(r.Players[0].GoldAdd + r.Players[1].GoldAdd + r.Fee, 0.0);
  EXPECT_EQ(r.Players[0].EloAdd, -r.Players[1].EloAdd);
  EXPECT_EQ(a.Results, 1);
  EXPECT_EQ(b.Results, 1);
  EXPECT_NE(a.LastPlace, b.LastPlace);
  const auto& winner = a.LastPlace == 1 ? a : b;
  EXPECT_EQ(winner.Gold, 1000 + 100 - r.Fee);
  EXPECT_GT(winner.Elo, 1000);
  EXPECT_EQ(rig.Count(11, MT_BIA_GAME_RESULT), 1);
}

// The server re-plays a strike after other work: reports that come first are held for the re-play,
// so a frame judged that way agrees as well.
TEST(Referee, ReportsThatArriveBeforeTheReplayAreCheckedAgainstIt) {
  Rig rig;
  rig.DeferReplays = true;
  auto& a = rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  const double before = TotalGold(rig);
  ASSERT_TRUE(rig.PlayFrame());
  const auto& st = rig.match->Stats();
  EXPECT_GT(st.Shots, 1);
  EXPECT_EQ(st.Desyncs, 0) << (rig.logs.empty() ? "" : rig.logs.back());
  EXPECT_EQ(st.Refused, 0) << (rig.logs.empty() ? "" : rig.logs.back());
  EXPECT_EQ(a.Pool().BallList[0].Position.x, rig.match->Table().Pool().BallList[0].Position.x);
  EXPECT_EQ(TotalGold(rig), before);
}

// A player leaving while the strike is still being re-played ends the frame once; the late
// re-play judges nothing, and the table can then be closed.
TEST(Referee, APlayerLeavingDuringTheReplayEndsTheFrameOnce) {
  Rig rig;
  rig.DeferReplays = true;
  rig.AutoReplay = false;
  rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  rig.Pump();
  ASSERT_TRUE(rig.match->Simulating()) << "the break was struck and waits for its re-play";
  const int turns = rig.Count(12, MT_BIA_SET_TURN);
  CPacket quit(CCommon::MT_QUIT_GAME);
  rig.Deliver(12, quit);
  ASSERT_EQ(rig.results.size(), 1u);
  EXPECT_TRUE(rig.results.back().Exit);
  rig.RunReplays();
  EXPECT_FALSE(rig.match->Simulating());
  rig.Advance(2.0);
  EXPECT_EQ(rig.results.size(), 1u);
  EXPECT_EQ(rig.Count(12, MT_BIA_SET_TURN), turns) << "no turn after the frame ended";
  EXPECT_EQ(rig.match->Stats().Shots, 1);
}

// The mirrors carry no sender: the one who aims must not get its own back, the watcher gets it.
TEST(Referee, AimMirrorsReachOnlyTheOpponent) {
  Rig rig;
  rig.AddClient(11, 1);  // the owner breaks
  rig.AddClient(12, 2);
  rig.Pump();
  EXPECT_EQ(rig.Count(11, MT_BIA_UPDATE_CUE), 0);
  EXPECT_EQ(rig.Count(12, MT_BIA_UPDATE_CUE), 1);
  // The strike goes to both, with the shooter's id.
  EXPECT_EQ(rig.Count(11, MT_BIA_PUSH), 1);
  EXPECT_EQ(rig.Count(12, MT_BIA_PUSH), 1);
  // The watcher may not aim.
  const int refused = rig.match->Stats().Refused;
  rig.Deliver(12, matchwire::WriteUpdateCue(10));
  EXPECT_EQ(rig.match->Stats().Refused, refused + 1);
  EXPECT_EQ(rig.Count(11, MT_BIA_UPDATE_CUE), 0);
}

// Everything a cheating client claims is refused or ignored; the frame goes on for the other.
TEST(Referee, ACheatingClientChangesNothing) {
  Rig rig;
  rig.AddClient(11, 1);
  auto& honest = rig.AddClient(12, 2);
  // Client 11 reports every object ball pocketed after each shot.
  matchwire::CShotReport forged;
  for (int id = 0; id < 16; ++id) forged.Balls.push_back({id, -100.0, -100.0, id == 0 ? 1 : 0});
  forged.BallCount = 16;
  forged.Pocketed = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
  rig.Tamper = [&forged](int from, CPacket& p) {
    if (from == 11 && p.Id == MT_BIA_PUSH_END) p = matchwire::WriteShotReport(forged);
  };
  rig.clients[11]->Rematch = honest.Rematch = false;  // one frame, then both leave
  rig.Pump();
  ASSERT_TRUE(rig.match->InGame());

  const int refusedBefore = rig.match->Stats().Refused;
  // A second strike, a strike no cue can give, values that are not numbers, a report for no
  // shot, a cue ball moved without ball in hand, a gold claim, a stranger's strike.
  const bool elevenToMove = rig.match->Stage() == referee::CMatch::EStage::Playing;
  (void)elevenToMove;
  rig.Deliver(11, matchwire::WriteStrikeRequest({0, 1e9, 0, 0, 0}));
  rig.Deliver(12, matchwire::WriteStrikeRequest({0, std::nan(""), 0, 0, 0}));
  rig.Deliver(11, matchwire::WriteStrikeRequest({0, 10, 0, 0, 5}));
  rig.Deliver(11, matchwire::WriteUpdateBall0(0.0, 0.0, 1));
  CPacket gold(CCommon::MT_UPDATE_GOLD);
  gold.WriteDouble(1e9);
  rig.Deliver(11, gold);
  rig.Deliver(99, matchwire::WriteStrikeRequest({0, 10, 0, 0, 0}));
  EXPECT_GE(rig.match->Stats().Refused, refusedBefore + 5);

  ASSERT_TRUE(rig.PlayFrame());
  EXPECT_GT(rig.match->Stats().Desyncs, 0) << "each forged report is counted";
  EXPECT_TRUE(std::any_of(rig.logs.begin(), rig.logs.end(),
                          [](const std::string& l) { return l.find("first differing ball") != std::string::npos; }));
  EXPECT_EQ(rig.gold[1] + rig.gold[2] + rig.ledger, 2000.0);
  EXPECT_EQ(honest.Results, 1);
  EXPECT_LE(std::abs(rig.gold[1] - 1000), 100.0) << "gold moves only by the stake";
  // The honest client never disagreed with the server.
  EXPECT_FALSE(std::any_of(rig.logs.begin(), rig.logs.end(),
                           [](const std::string& l) { return l.find("desync from client 12") != std::string::npos; }));
}

TEST(Referee, AStalledPlayerIsWarnedAndLosesTheTurn) {
  referee::CMatchConfig cfg;
  cfg.TurnTime = 20;
  Rig rig(cfg);
  auto& a = rig.AddClient(11, 1);
  a.Passive = true;  // never strikes
  rig.AddClient(12, 2);
  rig.Pump();
  ASSERT_TRUE(rig.match->InGame());
  rig.Advance(11);
  EXPECT_EQ(rig.Count(12, MT_BIA_NO_RESPONSE), 1);
  rig.Advance(10);
  EXPECT_GE(rig.Count(12, MT_BIA_SET_TURN), 2) << "the turn passed to the other player";
}

TEST(Referee, ADroppedPlayerComesBackIntoTheRunningGame) {
  Rig rig;
  rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  rig.Pump();
  rig.Advance(3);
  rig.match->Dropped(12, rig.now);
  rig.dropped.insert(12);
  rig.Advance(5);
  EXPECT_TRUE(rig.match->InGame()) << "the seat is kept during the grace period";
  // The same account signs in again with a new session.
  referee::CPlayerInfo p = rig.infos[12];
  p.ClientId = 22;
  rig.clients[22] = std::make_unique<referee::CSimClient>(tablerig::Layout(), 22);
  ASSERT_TRUE(rig.match->Rejoin(p, rig.now));
  EXPECT_EQ(rig.Count(22, CCommon::MT_GAME_DATA), 1);
  EXPECT_EQ(rig.Count(11, CCommon::MT_GAME_CLIENT_LEFT), 1) << "the opponent learns the new session id";
  rig.Pump();
  ASSERT_TRUE(rig.PlayFrame());
  EXPECT_EQ(rig.results.back().Exit, false);
  EXPECT_EQ(rig.match->Stats().Desyncs, 0);
}

TEST(Referee, PastTheGracePeriodTheFrameIsForfeitedWithTheExitFlag) {
  referee::CMatchConfig cfg;
  cfg.ReconnectGrace = 10;
  Rig rig(cfg);
  rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  rig.Pump();
  rig.match->Dropped(12, rig.now);
  rig.dropped.insert(12);
  rig.Advance(11);
  ASSERT_EQ(rig.results.size(), 1u);
  EXPECT_TRUE(rig.results[0].Exit);
  EXPECT_EQ(rig.results[0].Players[0].Place, 1);
  EXPECT_EQ(rig.gold[1] + rig.gold[2] + rig.ledger, 2000.0);
}

TEST(Referee, AFailedCommitMovesNoGold) {
  Rig rig;
  rig.commitOk = false;
  auto& a = rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  rig.Pump();
  rig.Deliver(12, CPacket(CCommon::MT_QUIT_GAME));
  ASSERT_EQ(a.Results, 1);
  EXPECT_EQ(a.Gold, 1000.0);
}

TEST(Referee, EloGainFollowsTheRatingGap) {
  EXPECT_EQ(referee::EloGain(1000, 1000, 32), 16);
  EXPECT_LT(referee::EloGain(1400, 1000, 32), 16);
  EXPECT_GT(referee::EloGain(1000, 1400, 32), 16);
}

// The match clock is the frame's outer bound: a player who lets it run out loses the frame (not
// an exit), whether the tick sees it or a strike arrives after it.
TEST(Referee, AMatchClockThatRunsOutLosesTheFrame) {
  for (const bool lateStrike : {false, true}) {
    SCOPED_TRACE(lateStrike ? "strike after the clock ran out" : "clock runs out while aiming");
    referee::CMatchConfig cfg;
    cfg.TurnTime = 20;
    cfg.MatchClock = 26;
    Rig rig(cfg);
    rig.AddClient(11, 1).Passive = true;  // the owner: breaks first, never strikes
    rig.AddClient(12, 2);
    rig.Pump();
    ASSERT_TRUE(rig.match->InGame());
    // The first turn runs out and costs 20 of the 26 seconds; 12 plays at once until it misses.
    rig.Advance(21);
    for (int i = 0; i < 400 && !(rig.turns.back().ClientId == 11 &&
                                  rig.match->Stage() == referee::CMatch::EStage::Playing); ++i)
      rig.Advance(0.25);
    ASSERT_TRUE(rig.results.empty());
    ASSERT_EQ(rig.turns.back().ClientId, 11);
    EXPECT_EQ(rig.turns.back().TurnTime, 6) << "the turn offers only what the clock still holds";
    EXPECT_EQ(rig.turns.back().GameTime, 6);
    if (lateStrike) {
      rig.now += 7;  // no tick in between
      rig.Deliver(11, matchwire::WriteStrikeRequest({0, 5, 0, 0, 0}));
    } else {
      rig.Advance(7);
    }
    ASSERT_EQ(rig.results.size(), 1u) << "the frame ended by the clock";
    const referee::CMatchResult& r = rig.results[0];
    EXPECT_FALSE(r.Exit);
    EXPECT_EQ(r.Players[0].Place, 2) << "the player whose clock ran out lost";
    EXPECT_EQ(r.Players[1].Place, 1);
    EXPECT_EQ(rig.gold[1] + rig.gold[2] + rig.ledger, 2000.0);
    EXPECT_TRUE(std::any_of(rig.logs.begin(), rig.logs.end(),
                            [](const std::string& l) { return l.find("ran out of match time") != std::string::npos; }));
    EXPECT_EQ(rig.Count(11, MT_BIA_GAME_RESULT), 1);
    EXPECT_EQ(rig.Count(12, MT_BIA_GAME_RESULT), 1);
    EXPECT_EQ(rig.Count(12, MT_BIA_PUSH), rig.match->Stats().Shots) << "the late strike was not relayed";
  }
}

// A rematch that one player can no longer pay for is refused at ready, with the lobby's answer to
// that player and the seat freed for the other, instead of a game whose result cannot be stored.
TEST(Referee, ARematchThePlayerCannotPayForIsRefusedAtReady) {
  Rig rig({}, 100);
  auto& a = rig.AddClient(11, 1, 100);
  auto& b = rig.AddClient(12, 2, 100);
  rig.Pump();
  ASSERT_TRUE(rig.PlayFrame());
  // Both clients asked for a rematch right after the result; the loser has nothing left.
  rig.Advance(5);
  const bool aLost = a.LastPlace == 2;
  const int loser = aLost ? 11 : 12, winner = aLost ? 12 : 11;
  EXPECT_EQ(rig.Count(loser, CCommon::MT_NOTIFY_ERROR), 1);
  EXPECT_EQ(rig.Count(winner, CCommon::MT_NOTIFY_ERROR), 0);
  EXPECT_EQ(rig.Count(winner, CCommon::MT_GAME_CLIENT_LEFT), 1) << "the winner sees the seat go";
  EXPECT_GE(rig.Count(winner, CCommon::MT_SET_GAME_STAGE), 3) << "and gets its result buttons back";
  EXPECT_FALSE(rig.match->HasClient(loser));
  EXPECT_TRUE(rig.match->HasClient(winner));
  EXPECT_FALSE(rig.match->InGame());
  EXPECT_EQ(rig.results.size(), 1u) << "no game was started that could not be settled";
  EXPECT_EQ((aLost ? b : a).Results, 1);
  EXPECT_EQ(rig.gold[1] + rig.gold[2] + rig.ledger, 200.0);
}

}  // namespace
