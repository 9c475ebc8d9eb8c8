// Ball contacts: the swept test of a pair and the exchange of normal components.
#pragma once
#include "physics/ball.h"
#include "physics/vector.h"

namespace physics {

// Swept test of a pair over this step (two balls that last touched each other do not touch again
// until one of them touches something else).
bool BallsTouch(const CBall& Ball1, const CBall& Ball2);

// The contact normals, B towards B2 and back, at the moment the centres are one diameter apart.
void ContactNormals(const CBall& B, const CBall& B2, CVector3& N12, CVector3& N21);

// The cue ball's one extra push after its first contact: the spin point's angle (degrees), its
// ratio and the cue's spin scale.
struct SpinPush {
  double theta = 0, ratio = 0, scale = 0;
};

// Each ball passes on `bounce` of its normal component V (pre-contact copies V1, V2) and keeps
// `keep` of it; the values are the lower-index ball B's. With `spin`, the cue ball B gets its push
// right after passing on its own component.
void ExchangeNormalParts(CBall& B, CBall& B2, const CVector3& N12, const CVector3& N21, const CVector3& V1,
                         const CVector3& V2, const SpinPush* spin);

}  // namespace physics
