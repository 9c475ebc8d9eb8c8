// Everything about a table that changes while it is played: the balls, the tray, the table state
// and the per-shot and per-frame records the rules read. A plain value with no links and no
// pointers inside (fallen balls are kept by id), so a copy for the bot's look-ahead or the
// referee's re-simulation is an ordinary assignment and a new field is copied with the rest.
#pragma once
#include <set>
#include <vector>

#include "physics/ball.h"
#include "physics/enums.h"
#include "physics/tray.h"
#include "physics/vector.h"

namespace physics {

// Length of one fixed simulation step, single precision as the engine keeps it.
inline constexpr float kFixedStep = 1.0f / 120.0f;

struct TableState {
  std::vector<CBall> BallList;        // index = Id
  PocketController ObjectPocket;      // the tray: ball ids in slot order
  std::vector<CVector3> PositionList;  // the free layout
  EPoolMode PoolMode = EPoolMode::Online;
  EPoolState PoolState = EPoolState::None;

  // Per shot.
  bool IsTouchBall = false;
  bool IsTouchCushion = false;
  std::set<int> TouchCushionBalls;
  int FirstTouchId = -1;
  std::vector<int> BallsFall;      // ids, in capture order, cue ball included
  bool IsBall0Curve = false;
  int StepCount = 0;

  // Per frame.
  std::vector<int> BallsInPocket;  // object-ball ids, in capture order
  bool IsFirstShoot = false;
  bool IsFirstFall = false;
  bool IsShootFoul = false;
  int TargetId = -1;

  // The engine's current delta time as every ball's AddForce sees it.
  float CurrentDeltaTime = kFixedStep;
};

}  // namespace physics
