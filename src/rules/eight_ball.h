// The 8-ball judgement of a finished shot, free of any screen, seat or network type so that the
// local matches and the server's referee reach the same decision from the same table.
#pragma once

#include <vector>

#include "physics/pool.h"

namespace rules {

// Why a shot passes the turn. Values are fixed: match statistics and the wire use them.
enum class EShootFoul {
  None = 0,               // legal shot
  Ball8Fall = 1,          // the 8-ball dropped after the break: decides the game
  Ball0Fall = 2,          // the cue ball dropped
  Timeout = 3,            // the player ran out of time
  DontTouchBall = 4,      // the cue ball touched no ball
  DontTouchCushion = 5,   // contact, but no ball reached a cushion and none dropped
  TouchWrongBall = 6,     // the first contact was not a ball of the shooter's group
  DontTouchCushion4 = 7,  // illegal break: fewer than four object balls reached a cushion, none dropped
};

const char* ShootFoulName(EShootFoul Foul);

// Group codes of a player: open table, solids (1-7), only the 8-ball left, stripes (9-15).
constexpr int GROUP_OPEN = -1;
constexpr int GROUP_SOLIDS = 1;
constexpr int GROUP_EIGHT = 8;
constexpr int GROUP_STRIPES = 9;

// The foul of the shot just played by a shooter of this group.
EShootFoul JudgeFoul(const CPool& Pool, int ShooterGroup);
// A legal shot that dropped a ball the shooter may pot (the table's own group at turn start).
bool IsNiceShot(const CPool& Pool, EShootFoul Foul);
// The group the first drops of an open table give the shooter, or GROUP_OPEN.
int GroupFromFirstFall(const CPool& Pool);
// The group's balls still on the table (before this shot's drops are removed).
std::vector<int> GroupBallsOnTable(const CPool& Pool, int Group);
// A ball list after this shot: the dropped balls leave; an empty list means the 8-ball.
void RemoveDropped(const CPool& Pool, int& Group, std::vector<int>& BallList);

// One seat as the judgement sees it.
struct CSeat {
  int Group = GROUP_OPEN;
  std::vector<int> BallList;
};

// Everything a finished shot decides. Shooter and Other are the seats after the decision.
struct CShotDecision {
  EShootFoul Foul = EShootFoul::None;
  bool Nice = false;             // the shooter keeps the turn
  int AssignedGroup = GROUP_OPEN;  // the group the shooter received on this shot
  bool GameOver = false;
  bool ShooterWins = false;      // meaningful when GameOver
  bool BallInHand = false;       // the incoming player may place the cue ball
  bool Ball8Respot = false;      // the 8-ball dropped on the break and goes back on the foot spot
  CSeat Shooter;
  CSeat Other;
};

// The decision for a shot on a table at rest, before any ball is put back. Pure: the table is
// not changed; the caller applies the respots (RestoreBall0, RestoreBall8).
CShotDecision DecideShot(const CPool& Pool, const CSeat& Shooter, const CSeat& Other);

}  // namespace rules
