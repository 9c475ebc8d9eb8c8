// Which balls make up a group. The table's records, the aiming guide, the bot and the rules all
// ask "is ball n in group g"; they ask it here, so the three groups are written down once.
#pragma once

namespace physics {

// A player's group as the table's TargetId names it.
inline constexpr int kGroupOpen = -1;    // groups not decided yet
inline constexpr int kGroupSolids = 1;   // balls 1 to 7
inline constexpr int kGroupEight = 8;    // the eight ball alone
inline constexpr int kGroupStripes = 9;  // balls 9 to 15

inline constexpr int kCueBall = 0;
inline constexpr int kEightBall = 8;
inline constexpr int kLastObjectBall = 15;

constexpr bool IsSolid(int id) { return id >= 1 && id <= 7; }
constexpr bool IsStripe(int id) { return id >= 9 && id <= kLastObjectBall; }
// One of the fifteen object balls of the game (bench tables may hold more balls; those are none).
constexpr bool IsObjectBall(int id) { return id >= 1 && id <= kLastObjectBall; }

// The target names one of the three groups (not open, not an unknown value).
constexpr bool IsGroupTarget(int target) {
  return target == kGroupSolids || target == kGroupEight || target == kGroupStripes;
}

// Ball `id` belongs to the group `target`; false for an open or unknown target.
constexpr bool InGroup(int id, int target) {
  switch (target) {
    case kGroupSolids: return IsSolid(id);
    case kGroupStripes: return IsStripe(id);
    case kGroupEight: return id == kEightBall;
    default: return false;
  }
}

// The group a ball gives its shooter when it decides the groups: solids or stripes; open for the
// cue ball, the eight ball and anything else.
constexpr int GroupOf(int id) {
  return IsSolid(id) ? kGroupSolids : IsStripe(id) ? kGroupStripes : kGroupOpen;
}

}  // namespace physics
