/*
 * Carries potted balls from the pocket to a resting slot in the tray, one fixed step at a time. A
 * ball's index in BallList is both its turn in the update and its slot number. FixedUpdate moves a
 * ball from Hole through HoleFall to Pocket by setting velocity, force and corrected positions.
 * HasBallInTransit repeats the same resting conditions as a read-only test, so the two must change
 * together.
 */
#include "physics/tray.h"

#include <cmath>

#include "physics/pool_links.h"


void PocketController::AddBall(const CBall& Ball) {
  for (int id : BallList)
    if (id == Ball.Id) return;
  BallList.push_back(Ball.Id);
}

// Ids index the ball vector directly, so the vector must stay ordered by id.
bool PocketController::HasBallInTransit(const std::vector<CBall>& balls) const {
  for (std::size_t k = 0; k < BallList.size(); ++k) {
    const CBall& b = balls[static_cast<std::size_t>(BallList[k])];
    const CVector3& P = b.Position;
    switch (b.State) {
      case BallState::Hole:
      case BallState::HoleFall:
        return true;
      case BallState::Pocket:
        if (P.x > ColumnX) return true;
        // Exact comparison works because FixedUpdate assigns this same expression: slot 3 rests at
        // 3 - 9.32 = -6.32.
        if (P.x == ColumnX && P.y != static_cast<double>(k) + SlotOffset) return true;
        if (P.x < ColumnX && (k < ColumnSlots || P.x < OverflowStopX)) return true;
        break;
      case BallState::Alive:
        break;
    }
  }
  return false;
}

// Later balls move down one slot, so their targets drop by 1 and settled ones start rolling again
// on the next step.
void PocketController::RemoveBall(const CBall& Ball) {
  for (auto it = BallList.begin(); it != BallList.end(); ++it) {
    if (*it == Ball.Id) {
      BallList.erase(it);
      return;
    }
  }
}

void PocketController::FixedUpdate(std::vector<CBall>& balls, IPoolSound* Sound) {
  for (std::size_t k = 0; k < BallList.size(); ++k) {
    CBall& b = balls[static_cast<std::size_t>(BallList[k])];
    // Copies, so every test below sees the ball as it was before this step's corrections.
    const CVector3 P = b.Position;
    const CVector3 v = b.Velocity;
    const CVector3 C = b.Hole.Position;
    const double R = b.Hole.Radius;
    switch (b.State) {
      case BallState::Hole: {
        const double d = (P - C).magnitude();
        // 90 degrees or more means moving away from the cup's centre. A ball at rest gives 0 and
        // is not bounced.
        const double a = CVector3::Angle(C - P, v);
        if (a >= 90.0 && d > R - 0.5) {
          // Off the rim of the cup: back onto it with half the reflected speed. The rest of the
          // tray waits for the next step.
          b.SetPosition(C + (P - C).normalized() * (R - 0.5 - 1e-05));
          b.SetVelocity(CVector3(CVector2::Reflect(CVector2(v), CVector2((C - P).normalized())) * 0.5));
          return;
        }
        if (P.z < Depth && ((d < R - 0.5 && v.magnitude() < 1.0) || d > R)) {
          b.SetPosition(CVector3(P.x, P.y, Depth));
          b.SetState(BallState::HoleFall);
          if (Sound) Sound->PlayOneShot(EPoolSound::Pocket, 1.0);
        }
        break;
      }
      case BallState::HoleFall:
        // The force below pushes the ball from its hole towards the table's origin; the 25 limits
        // catch one that strays outwards.
        if ((P.x > -10.0 && P.x < 10.0 && P.y > -6.0 && P.y < 3.0) || std::fabs(P.x) > 25.0 || std::fabs(P.y) > 25.0) {
          b.Reset();
          b.HideShadowLight();
          b.SetState(BallState::Pocket);
          b.SetPosition(CVector3(EntryX, EntryY, Depth));
        } else {
          b.AddForce(-C.normalized() * 0.5);
        }
        break;
      case BallState::Pocket:
        if (P.x > ColumnX) {
          b.SetVelocity(CVector3::zero);
          b.SetPosition(CVector3(ColumnX, P.y, P.z));
        }
        if (P.x < ColumnX) {
          // Slot k is in the column for the first fifteen; a sixteenth waits in the channel.
          if (k < ColumnSlots) {
            b.SetVelocity(CVector3(TravelSpeed, 0.0, 0.0));
          } else if (P.x < OverflowStopX) {
            b.SetVelocity(CVector3::zero);
            b.SetPosition(CVector3(OverflowStopX, P.y, P.z));
          }
        }
        if (P.x == ColumnX) {
          const double target = static_cast<double>(k) + SlotOffset;
          // A ball rolls down until a step carries it past its target, then is lifted onto the
          // exact value.
          if (P.y < target) {
            b.SetVelocity(CVector3::zero);
            b.SetPosition(CVector3(P.x, target, P.z));
          } else if (P.y > target) {
            b.SetVelocity(CVector3(0.0, -TravelSpeed, 0.0));
          }
        }
        break;
      case BallState::Alive:
        break;
    }
  }
}
