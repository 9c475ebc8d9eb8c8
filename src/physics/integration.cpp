#include "physics/integration.h"

namespace physics {

void StepBalls(std::vector<CBall>& balls) {
  for (CBall& b : balls) b.Step();
}

}  // namespace physics
