// The house player's level: level 1 is the plain planner's fixed stroke; a searching level plays a
// stroke the referee accepts (within the cue's full power, spin inside the disc) that pots where
// the table offers a pot.
#include <gtest/gtest.h>

#include <cmath>

#include "referee/sim_client.h"
#include "rules/shot_table.h"
#include "table_rig.h"

namespace {

TEST(HouseLevel, SearchingLevelPlaysAnAcceptedStrikeThatPots) {
  rules::CShotTable table(tablerig::Layout());
  CPool& pool = table.Pool();
  table.Rack(11);
  table.BeginTurn(false, false, 5);
  // One solid straight in front of a corner, the rest of the rack off the cloth.
  for (int id = 1; id < CPool::BALL_COUNT; ++id) pool.KillBall(id);
  const auto& seg = pool.HoleSegmentList[0];
  const CVector3 mouth = (seg[0] + seg[1]) * 0.5;
  const CVector3 in = (CVector3(0, CPool::CENTER_Y, 0) - mouth).normalized();
  pool.RestoreBall(2, (mouth + in * 4.0).x, (mouth + in * 4.0).y);
  pool.BallList[0].SetAllPosition(mouth + in * 9.0);
  const double full = rules::FullPowerImpulse(0);

  const matchwire::CStrike plain = referee::PlanStrike(pool, rules::GROUP_SOLIDS, 1, full);
  const matchwire::CStrike searched = referee::PlanStrike(pool, rules::GROUP_SOLIDS, 5, full);
  EXPECT_NEAR(std::hypot(plain.ForceX, plain.ForceY), 28.0, 1e-9);
  EXPECT_LE(std::hypot(searched.ForceX, searched.ForceY), full);
  EXPECT_LE(std::hypot(searched.SpinX, searched.SpinY), 1.0);
  table.Strike(searched.ForceX, searched.ForceY, searched.SpinX, searched.SpinY);
  ASSERT_TRUE(table.RunUntilRest());
  EXPECT_TRUE(pool.CheckBallFall(2));
  EXPECT_FALSE(pool.CheckBallFall(0));
}

}  // namespace
