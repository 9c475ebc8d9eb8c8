// Integration: every ball's motion step, in Id order, after the collision pass.
#pragma once
#include <vector>

#include "physics/ball.h"

namespace physics {

void StepBalls(std::vector<CBall>& balls);

}  // namespace physics
