// A game taken over from its checkpoint: a fresh table restored from the bytes written when a turn
// began judges that turn's strike exactly as the table that wrote them, for every turn of a frame.
#include <gtest/gtest.h>

#include <optional>

#include "table_rig.h"

namespace {

using namespace rackmoor::wire::pool;
using tablerig::CPacket;
using tablerig::Rig;

// Keeps the checkpoint of every turn and the strike played in it.
struct Recorder : Rig {
  struct Turn {
    std::string Checkpoint;
    int Chair = -1;
    std::optional<CPacket> Strike;
    double Began = 0, Struck = 0;
  };
  std::vector<Turn> Turns;
  void TurnBegan(int) override { Turns.push_back({match->Checkpoint(), -1, std::nullopt, now, now}); }
};

// A new table of another id on "another server": nothing but the bytes is shared.
struct Taker : Rig {
  Taker() { match = std::make_unique<referee::CMatch>(config_, tablerig::Layout(), 9, 1, 1, *this); }
  std::vector<std::string> Checkpoints;
  void TurnBegan(int) override { Checkpoints.push_back(match->Checkpoint()); }
};

TEST(Checkpoint, EveryTurnOfAFrameReplaysOnARestoredTableBitForBit) {
  Recorder a;
  a.AddClient(11, 1);
  a.AddClient(12, 2);
  a.Tamper = [&a](int From, CPacket& P) {
    if (P.Id == MT_BIA_PUSH && !a.Turns.empty() && !a.Turns.back().Strike) {
      a.Turns.back().Strike = P;
      a.Turns.back().Chair = From == 11 ? 0 : 1;
      a.Turns.back().Struck = a.now;
    }
  };
  a.Pump();
  ASSERT_TRUE(a.PlayFrame());
  ASSERT_GT(a.Turns.size(), 3u);
  const referee::CMatchResult result = a.results.back();

  int replayed = 0;
  for (std::size_t k = 0; k < a.Turns.size(); ++k) {
    const auto& turn = a.Turns[k];
    ASSERT_FALSE(turn.Checkpoint.empty()) << "turn " << k;
    if (!turn.Strike) continue;  // the turn ran out
    Taker b;
    ASSERT_TRUE(b.match->Restore(turn.Checkpoint, b.now)) << "turn " << k;
    ASSERT_TRUE(b.match->InGame());
    EXPECT_EQ(b.match->MatchKey(), a.match->MatchKey());
    // Restoring writes the same game again, under the new table.
    ASSERT_EQ(b.Checkpoints.size(), 1u);
    EXPECT_EQ(b.Checkpoints[0], turn.Checkpoint) << "turn " << k;
    // Nobody has signed in again: the strike comes from the seat's stand-in id.
    const int seatId = -1000000 - 2 * 9 - turn.Chair;
    // The strike after as long as it took on the first table: the match clock pays the same.
    b.now += turn.Struck - turn.Began;
    CPacket strike = tablerig::Wire(*turn.Strike);
    b.match->OnMessage(seatId, strike, b.now);
    ASSERT_EQ(b.match->Stats().Refused, 0) << b.logs.back();
    for (int i = 0; i < 120 && b.Checkpoints.size() < 2 && b.results.empty(); ++i) b.Advance(0.5);
    ++replayed;
    if (!b.results.empty()) {
      // The game's last strike: decided as the first table decided it (the next turns are a rematch).
      ASSERT_EQ(b.results.size(), 1u);
      EXPECT_EQ(b.results[0].GameId, result.GameId);
      EXPECT_EQ(b.results[0].Players[0].Place, result.Players[0].Place);
      EXPECT_EQ(b.results[0].Players[0].GoldAdd, result.Players[0].GoldAdd);
      EXPECT_EQ(b.results[0].Players[1].EloAdd, result.Players[1].EloAdd);
      break;
    }
    ASSERT_LT(k + 1, a.Turns.size());
    ASSERT_EQ(b.Checkpoints.size(), 2u) << "turn " << k;
    EXPECT_EQ(b.Checkpoints[1], a.Turns[k + 1].Checkpoint) << "turn " << k << " judged differently";
  }
  EXPECT_GT(replayed, 3);
}

// The players sign in again on the new table: each gets the running game and the frame is played
// to its result with gold moved once.
TEST(Checkpoint, PlayersComeBackToATakenOverGameAndFinishIt) {
  Recorder a;
  a.AddClient(11, 1);
  a.AddClient(12, 2);
  a.Pump();
  a.Advance(6);
  ASSERT_TRUE(a.match->InGame());
  ASSERT_FALSE(a.Turns.empty());
  Taker b;
  ASSERT_TRUE(b.match->Restore(a.Turns.back().Checkpoint, b.now));
  for (int id : {21, 22}) {
    b.clients[id] = std::make_unique<referee::CSimClient>(tablerig::Layout(), id);
    referee::CPlayerInfo p;
    p.ClientId = id;
    p.AccountId = id - 20;
    ASSERT_TRUE(b.match->Rejoin(p, b.now));
    EXPECT_EQ(b.Count(id, rackmoor::wire::MT_GAME_DATA), 1);
  }
  b.gold[1] = b.gold[2] = 1000;
  b.Pump();
  ASSERT_TRUE(b.PlayFrame());
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_FALSE(b.results[0].Exit);
  EXPECT_EQ(b.results[0].GameId, a.match->GameKey());
  EXPECT_EQ(b.match->Stats().Refused, 0) << (b.logs.empty() ? "" : b.logs.back());
}

// A player who never comes back to the taken-over game forfeits it after the grace period.
TEST(Checkpoint, ATakenOverSeatNobodyClaimsIsForfeitedAfterTheGrace) {
  Recorder a;
  a.AddClient(11, 1);
  a.AddClient(12, 2);
  a.Pump();
  Taker b;
  ASSERT_TRUE(b.match->Restore(a.Turns.back().Checkpoint, b.now));
  b.clients[21] = std::make_unique<referee::CSimClient>(tablerig::Layout(), 21);
  referee::CPlayerInfo p;
  p.ClientId = 21;
  p.AccountId = 1;
  ASSERT_TRUE(b.match->Rejoin(p, b.now));
  b.Advance(b.config_.ReconnectGrace + 5, 1.0);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_TRUE(b.results[0].Exit);
  EXPECT_EQ(b.results[0].Players[0].Place, 1) << "the player who came back wins";
}

// Bytes that are not a whole checkpoint change nothing: every cut, a wrong tag, a bad count.
TEST(Checkpoint, DamagedBytesAreRefusedAndChangeNothing) {
  Recorder a;
  a.AddClient(11, 1);
  a.AddClient(12, 2);
  a.Pump();
  const std::string good = a.Turns.back().Checkpoint;
  ASSERT_GT(good.size(), 100u);
  Taker b;
  for (std::size_t n = 0; n < good.size(); n += 7) EXPECT_FALSE(b.match->Restore(good.substr(0, n), 0)) << n;
  std::string tag = good;
  tag[0] = 'X';
  std::string longer = good + "x";
  std::string count = good;
  count[8] = '\xff';  // the match key's length
  for (const std::string* bad : {&tag, &longer, &count}) EXPECT_FALSE(b.match->Restore(*bad, 0));
  EXPECT_FALSE(b.match->InGame());
  EXPECT_TRUE(b.Checkpoints.empty());
  EXPECT_TRUE(b.match->Restore(good, 0));
}

// Outside a running turn there is nothing to take over.
TEST(Checkpoint, NoCheckpointBeforeTheGameOrDuringAShot) {
  Rig rig;
  EXPECT_TRUE(rig.match->Checkpoint().empty());
  rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  rig.Pump();
  EXPECT_TRUE(rig.match->Stage() == referee::CMatch::EStage::Judging || !rig.match->Checkpoint().empty());
}

// A field added to the ball or the table state must join the checkpoint (checkpoint.cpp), or a
// taken-over game would lose it: these sizes move with any new field.
TEST(Checkpoint, BallAndTableStateHaveTheFieldsTheCheckpointKnows) {
  EXPECT_EQ(sizeof(CBall), 200u);
  EXPECT_EQ(sizeof(physics::TableState), 216u);
}

}  // namespace
