// Integration: every ball's motion step, in Id order, after the collision pass.
#pragma once
#include <vector>

#include <array>

#include "physics/ball.h"
#include "physics/table_geometry.h"

namespace physics {

// Every ball's step after the collision pass (which has checked the pockets for each ball in play).
void StepBalls(std::vector<CBall>& balls);

// The collision pass and the motion step of a table on which no ball moves, in one sweep: every
// ball's contact flag cleared and its step taken. Does nothing and returns false when a ball in
// play lies inside a pocket radius (the full pass captures it, with its records and calls out).
// Each ball it steps is marked Settled when the step left it a fixed point (IsFixedPoint).
bool StepRestingTable(std::vector<CBall>& balls, const TableGeometry& g, const std::array<CHole, kHoleCount>& holes);

// A step at rest leaves the ball as it is: velocity +0, no contact, last touch cleared, and its
// position, start and end of step the same bits.
bool IsFixedPoint(const CBall& b);

// Every ball is Settled: a step at rest would change nothing and capture nothing.
bool AllSettled(const std::vector<CBall>& balls);

}  // namespace physics
