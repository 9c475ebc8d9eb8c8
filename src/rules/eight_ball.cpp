#include "rules/eight_ball.h"

#include <algorithm>

#include "physics/ball_groups.h"

namespace rules {

namespace {

// Object balls that reached a straight cushion during the shot.
int CushionBallCount(const CPool& pool) {
  return static_cast<int>(std::count_if(pool.TouchCushionBalls.begin(), pool.TouchCushionBalls.end(),
                                        [](int id) { return id >= 1 && id < CPool::BALL_COUNT; }));
}

}  // namespace

const char* ShootFoulName(EShootFoul Foul) {
  switch (Foul) {
    case EShootFoul::None: return "None";
    case EShootFoul::Ball8Fall: return "Ball8Fall";
    case EShootFoul::Ball0Fall: return "Ball0Fall";
    case EShootFoul::Timeout: return "Timeout";
    case EShootFoul::DontTouchBall: return "DontTouchBall";
    case EShootFoul::DontTouchCushion: return "DontTouchCushion";
    case EShootFoul::TouchWrongBall: return "TouchWrongBall";
    case EShootFoul::DontTouchCushion4: return "DontTouchCushion4";
  }
  return "Unknown";
}

EShootFoul JudgeFoul(const CPool& Pool, int group) {
  const bool isBreak = Pool.IsFirstShoot;
  if (Pool.CheckBallFall(8) && !isBreak) return EShootFoul::Ball8Fall;
  if (Pool.CheckBallFall(0)) return EShootFoul::Ball0Fall;
  const int first = Pool.FirstTouchId;
  if ((group == GROUP_STRIPES || group == GROUP_SOLIDS) && physics::IsObjectBall(first) && !physics::InGroup(first, group))
    return EShootFoul::TouchWrongBall;
  if (!Pool.IsTouchBall) return EShootFoul::DontTouchBall;
  if (Pool.IsTouchCushion || !Pool.BallsFall.empty()) {
    if (isBreak && CushionBallCount(Pool) <= 3 && Pool.BallsFall.empty()) return EShootFoul::DontTouchCushion4;
    return EShootFoul::None;
  }
  return EShootFoul::DontTouchCushion;
}

bool IsNiceShot(const CPool& Pool, EShootFoul Foul) {
  // A legal shot has not dropped the cue ball.
  return Foul == EShootFoul::None && !Pool.BallsFall.empty() && Pool.HasBallFallNice();
}

int GroupFromFirstFall(const CPool& Pool) {
  const auto& fall = Pool.BallsFall;
  if (fall.empty()) return GROUP_OPEN;
  // The first ball down decides; the cue ball counts as the solids' side, the eight ball defers to
  // the second ball.
  const int first = fall[0];
  if (physics::IsStripe(first)) return GROUP_STRIPES;
  if (first < physics::kEightBall) return GROUP_SOLIDS;
  if (fall.size() >= 2) return physics::IsStripe(fall[1]) ? GROUP_STRIPES : GROUP_SOLIDS;
  return GROUP_OPEN;
}

std::vector<int> GroupBallsOnTable(const CPool& Pool, int Group) {
  std::vector<int> out;
  for (int id = Group; id <= Group + 6; ++id) {
    if (id < 1 || id >= CPool::BALL_COUNT) continue;
    if (!Pool.CheckBallInPocket(id)) out.push_back(id);
  }
  return out;
}

void RemoveDropped(const CPool& Pool, int& Group, std::vector<int>& BallList) {
  // On the 8-ball there is nothing left to remove; on an open table there is no list yet, and an
  // empty one must not put the player on the 8-ball.
  if (Group == GROUP_EIGHT || Group == GROUP_OPEN) return;
  BallList.erase(std::remove_if(BallList.begin(), BallList.end(), [&Pool](int id) { return Pool.CheckBallFall(id); }),
                 BallList.end());
  if (BallList.empty()) {
    BallList.push_back(8);
    Group = GROUP_EIGHT;
  }
}

namespace {

void AssignGroup(const CPool& Pool, CSeat& Seat, int Group) {
  Seat.Group = Group;
  Seat.BallList = GroupBallsOnTable(Pool, Group);
  // Every ball of the group may already be down when groups are decided; the player is then on
  // the 8-ball, as after pocketing the last one.
  if (Seat.BallList.empty()) {
    Seat.BallList.push_back(8);
    Seat.Group = GROUP_EIGHT;
  }
}

}  // namespace

CShotDecision DecideShot(const CPool& Pool, const CSeat& Shooter, const CSeat& Other) {
  CShotDecision d;
  d.Shooter = Shooter;
  d.Other = Other;
  // Groups are settled before the checks: the foul check must judge the first contact against the
  // group this very shot gave the shooter.
  if (Pool.IsFirstFall) {
    const int start = GroupFromFirstFall(Pool);
    if (start != GROUP_OPEN) {
      AssignGroup(Pool, d.Shooter, start);
      AssignGroup(Pool, d.Other, 10 - start);
      d.AssignedGroup = start;
    }
  } else if (Pool.HasBallFall() && !Pool.IsFirstShoot) {
    RemoveDropped(Pool, d.Shooter.Group, d.Shooter.BallList);
    RemoveDropped(Pool, d.Other.Group, d.Other.BallList);
  }

  const bool ball8Down = Pool.CheckBallFall(8) && !Pool.BallList[8].IsAlive();
  d.Foul = JudgeFoul(Pool, d.Shooter.Group);
  if (IsNiceShot(Pool, d.Foul)) {
    d.Nice = true;
    d.Ball8Respot = ball8Down;  // only the break can get here with the 8-ball down
    return d;
  }
  if (d.Foul == EShootFoul::Ball8Fall) {
    d.GameOver = true;
    d.ShooterWins = d.Shooter.Group == GROUP_EIGHT && !Pool.CheckBallFall(0);
    d.BallInHand = true;
    return d;
  }
  d.BallInHand = d.Foul != EShootFoul::None;
  d.Ball8Respot = ball8Down;  // the 8-ball can only be down here after the break
  return d;
}

}  // namespace rules
