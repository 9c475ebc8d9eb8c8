// The pocket tray: potted balls roll in the pocket, drop under the table, reappear at the tray
// entry beside the table and roll along the channel into a column, in the order they were potted.
// The tray holds ball ids, not balls: it is part of the table's copyable state and works on the
// ball list the table hands it.
#pragma once
#include <cstddef>
#include <vector>

#include "physics/ball.h"

class IPoolSound;

class PocketController {
 public:
  static constexpr double EntryX = 15.58;
  static constexpr double EntryY = 3.65;
  static constexpr double ColumnX = 18.17;
  static constexpr double OverflowStopX = 17.17;
  static constexpr double SlotOffset = -9.32;
  static constexpr double TravelSpeed = 8.0;
  static constexpr double Depth = 6.0;
  // Balls the column takes; from then on a new ball stops in the channel at OverflowStopX.
  static constexpr std::size_t ColumnSlots = 15;

  // Process-wide tray of the running table scene; set by the game layer.

  std::vector<int> BallList;  // ball ids; index = slot in the column

  // Appends the ball; a ball already in the tray keeps its one slot.
  void AddBall(const CBall& Ball);
  void RemoveBall(const CBall& Ball);
  void Reset() { BallList.clear(); }
  // Some ball is still on its way to its resting place (in a pocket, under the table, about to
  // roll along the channel or down the column). Between two stages the tray leaves a ball at rest
  // for a step; the table counts such a ball as moving so that the shot lasts until the tray is
  // settled.
  bool HasBallInTransit(const std::vector<CBall>& balls) const;
  // One fixed simulation step over the table's balls.
  void FixedUpdate(std::vector<CBall>& balls, IPoolSound* sound);
};
