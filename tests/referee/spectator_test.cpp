// A spectator at a table: it joins a running frame, gets the running table and then every shot as
// the players do, ends on the same table as they do, never acts, and stops hearing when it goes.
#include <gtest/gtest.h>

#include "table_rig.h"

namespace {

using namespace rackmoor::wire::pool;
using tablerig::CPacket;
namespace CCommon = rackmoor::wire;
using tablerig::Rig;

referee::CSimClient& AddViewer(Rig& rig, int clientId) {
  rig.clients[clientId] = std::make_unique<referee::CSimClient>(tablerig::Layout(), clientId);
  referee::CPlayerInfo v;
  v.ClientId = clientId;
  v.AccountId = 100 + clientId;
  v.RealName = "watcher";
  EXPECT_TRUE(rig.match->Watch(v, rig.now));
  return *rig.clients[clientId];
}

// The live balls of a table: id, position and state.
std::vector<std::tuple<int, double, double, int>> Balls(const CPool& pool) {
  std::vector<std::tuple<int, double, double, int>> v;
  for (const auto& b : pool.BallList) v.emplace_back(b.Id, b.Position.x, b.Position.y, static_cast<int>(b.State));
  return v;
}

TEST(Spectator, WatchesARunningFrameShotByShotToItsResult) {
  Rig rig;
  auto& a = rig.AddClient(11, 1);
  auto& b = rig.AddClient(12, 2);
  rig.Pump();
  ASSERT_TRUE(rig.match->InGame());
  rig.Advance(3);  // the break is under way before the spectator arrives
  auto& v = AddViewer(rig, 30);
  EXPECT_EQ(rig.match->CountViewer(), 1);
  rig.Pump();
  EXPECT_EQ(rig.Count(30, CCommon::MT_JOIN_GAME_RESULT), 1);
  EXPECT_EQ(rig.Count(30, CCommon::MT_GAME_CLIENT_JOIN), 3);  // both players and its own join
  EXPECT_EQ(rig.Count(30, CCommon::MT_GAME_DATA), 1);

  // Every shot the players see, the spectator sees; after each one all three tables agree.
  const int refusedBefore = rig.match->Stats().Refused;
  int shots = rig.match->Stats().Shots, compared = 0;
  const std::size_t results = rig.results.size();
  for (int second = 0; second < 3600 && rig.results.size() == results; ++second) {
    rig.Advance(1.0);
    // Every client has played the same strike by now (the rig delivers everything before it returns).
    if (rig.match->Stats().Shots != shots) {
      shots = rig.match->Stats().Shots;
      EXPECT_EQ(Balls(v.Pool()), Balls(a.Pool())) << "after shot " << shots;
      EXPECT_EQ(Balls(v.Pool()), Balls(b.Pool())) << "after shot " << shots;
      ++compared;
    }
  }
  ASSERT_GT(rig.results.size(), results) << "the frame ended";
  EXPECT_GT(compared, 0);
  EXPECT_EQ(rig.Count(30, MT_BIA_GAME_RESULT), rig.Count(11, MT_BIA_GAME_RESULT));
  // Whatever the spectator's client answered changed nothing the referee judged.
  EXPECT_GE(rig.match->Stats().Refused, refusedBefore);
  EXPECT_EQ(rig.match->Stats().Desyncs, 0);
}

TEST(Spectator, CannotActAndStopsHearingWhenItGoes) {
  Rig rig;
  rig.AddClient(11, 1);
  rig.AddClient(12, 2);
  rig.Pump();
  AddViewer(rig, 30);
  rig.Pump();
  // Neither a second watch nor a seated player's watch is taken.
  referee::CPlayerInfo again;
  again.ClientId = 30;
  EXPECT_FALSE(rig.match->Watch(again, rig.now));
  referee::CPlayerInfo seated;
  seated.ClientId = 11;
  EXPECT_FALSE(rig.match->Watch(seated, rig.now));

  // A spectator's strike, aim or chat changes nothing and reaches nobody.
  const int pushes11 = rig.Count(11, MT_BIA_PUSH), cues12 = rig.Count(12, MT_BIA_UPDATE_CUE);
  const int refused = rig.match->Stats().Refused;
  matchwire::CStrike strike;
  strike.ClientId = 30;
  strike.ForceX = 40;
  rig.Deliver(30, matchwire::WriteStrikeRequest(strike));
  rig.Deliver(30, matchwire::WriteUpdateCue(1.5));
  EXPECT_EQ(rig.Count(11, MT_BIA_PUSH), pushes11);
  EXPECT_EQ(rig.Count(12, MT_BIA_UPDATE_CUE), cues12);
  EXPECT_EQ(rig.match->Stats().Refused, refused + 2);

  rig.match->StopWatching(30);
  EXPECT_EQ(rig.match->CountViewer(), 0);
  EXPECT_EQ(rig.Count(30, CCommon::MT_GAME_CLIENT_LEFT), 1);
  const std::size_t heard = rig.sent[30].size();
  rig.Advance(5);
  EXPECT_EQ(rig.sent[30].size(), heard);
}

TEST(Spectator, TheGalleryIsBoundedByWhatTheLobbyCanCount) {
  Rig rig;
  rig.AddClient(11, 1);
  for (int i = 0; i < referee::CMatch::MAX_VIEWERS; ++i) {
    referee::CPlayerInfo v;
    v.ClientId = 1000 + i;
    ASSERT_TRUE(rig.match->Watch(v, rig.now));
  }
  referee::CPlayerInfo oneMore;
  oneMore.ClientId = 5000;
  EXPECT_FALSE(rig.match->Watch(oneMore, rig.now));
  EXPECT_EQ(rig.match->CountViewer(), referee::CMatch::MAX_VIEWERS);
}

}  // namespace
