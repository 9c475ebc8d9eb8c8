// Pocket capture: a ball in play whose centre lies inside a pocket's radius falls into it.
#pragma once
#include <array>

#include "physics/ball.h"
#include "physics/table_geometry.h"

namespace physics {

// The first pocket (outline order) whose radius holds the centre S, or -1. Only the pockets `cell`
// lists are tested (all when null).
int FindPocket(const std::array<CHole, kHoleCount>& holes, const Cell* cell, const CVector3& S);

}  // namespace physics
