// Ball, shot and action records the 8-ball match keeps. They belong with the table code, which
// does not provide them yet; until it does they live here in their own namespace, so nothing
// collides when it arrives. Then this header shrinks to using-declarations of the table's types.
#pragma once

#include <vector>

namespace pool_records {

struct CVector2 {
  double x = 0;
  double y = 0;
};

struct CVector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// One ball: its number, position and whether it is on the table.
struct CBallInfo {
  int Id = 0;
  double x = 0;
  double y = 0;
  bool Alive = true;

  CBallInfo() = default;
  explicit CBallInfo(int id) : Id(id) {}
};

// Shot parameters of one player, read by the computer opponent to size its stroke.
struct CShootInfo {
  CVector3 Force;
  CVector2 Spin;
  int CueId = 0;
  double MaxForce = 60;
  double MinForce = 40;
  int ForceLevel = 0;
  double MaxSpin = 0;
  double MinSpin = 0;
  double SpinLevel = 0;
};

enum class EActionType { Init = 0, Shoot = 1 };

struct CAction {
  std::vector<CBallInfo> BallList;
  EActionType Type = EActionType::Init;
};

}  // namespace pool_records
