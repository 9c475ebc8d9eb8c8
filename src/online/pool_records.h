// Ball, shot and action records the 8-ball match keeps. The ball record, the vectors and the
// action kind are the table's own; only the per-player shot parameters and the action record,
// which the table has no use for, are defined here.
#pragma once

#include <vector>

#include "physics/enums.h"
#include "physics/shot_record.h"
#include "physics/vector.h"

namespace pool_records {

using ::CBallInfo;
using ::CVector2;
using ::CVector3;
using ::EActionType;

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

struct CAction {
  std::vector<CBallInfo> BallList;
  EActionType Type = EActionType::Init;
};

}  // namespace pool_records
