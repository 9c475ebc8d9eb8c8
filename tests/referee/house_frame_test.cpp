// Whole frames of a lone player against the house player, as the server seats and drives it, from
// racks that once left both seats repeating a stroke that touched no ball: snookered, or a cut
// too thin to touch the ball.
#include <gtest/gtest.h>

#include <cstdint>

#include "table_rig.h"

namespace {

class HouseRig : public tablerig::Rig {
 public:
  explicit HouseRig(std::uint64_t seed) : Rig({}, 100, seed) {}
  void HouseTurn(int) override { houseDue_ = true; }

  void SeatHouse() {
    referee::CPlayerInfo house;
    house.ClientId = -1;
    house.UserName = "house";
    house.RealName = "House Bot";
    house.IsHouse = true;
    ASSERT_GE(match->Seat(house, now), 0);
    Pump();
  }
  // Plays until a result, or false once the frame has run past maxShots.
  bool PlayToResult(int maxShots) {
    const std::size_t before = results.size();
    while (results.size() == before) {
      if (match->Stats().Shots > maxShots) return false;
      now += 0.25;
      match->Tick(now);
      Pump();
      if (houseDue_) {
        houseDue_ = false;
        if (match->HouseOnTurn()) match->HouseStrike(match->PlanHouseStrike(), now);
        Pump();
      }
    }
    return true;
  }

 private:
  bool houseDue_ = false;
};

TEST(HouseFrame, SnookeredRacksStillReachAResult) {
  for (const std::uint64_t seed : {215u, 461u, 681u, 744u, 758u, 811u, 994u, 1036u}) {
    HouseRig rig(seed);
    rig.AddClient(11, 1);
    rig.SeatHouse();
    ASSERT_TRUE(rig.match->InGame()) << "seed " << seed;
    EXPECT_TRUE(rig.PlayToResult(300)) << "seed " << seed << ": still open after " << rig.match->Stats().Shots << " shots";
    EXPECT_EQ(rig.match->Stats().Desyncs, 0) << "seed " << seed;
  }
}

}  // namespace
