// Cushion and corner contacts: the swept tests of one ball against the outline's offset segments
// and vertex circles, their responses, and the scans that find a ball's first rail contact.
#pragma once
#include "physics/ball.h"
#include "physics/table_geometry.h"
#include "physics/vector.h"

namespace physics {

// Swept test of the ball's step against one offset segment; on contact NewPosition and
// NewVelocity hold the response (both zero otherwise).
bool CushionContact(const CBall& Ball, const Segment& s, CVector3& NewPosition, CVector3& NewVelocity);
// Swept test against one vertex circle: true at the first accepted point on the step's path. The
// response is written only for a ball in play (a captured ball's contact changes nothing).
bool CornerContact(const CBall& Ball, const Vertex& v, CVector3& NewPosition, CVector3& NewVelocity);

// The scans stop at the first contact; they return its segment or vertex index, or -1. With kFast
// they test only what `cell` lists (all when null) and only what lies within the step's travel,
// given as its square `travelSq` (|NewPosition - Position|^2).
template <bool kFast>
int FirstCushionContact(const TableGeometry& g, const CBall& B, const Cell* cell, double travelSq, CVector3& NewPosition,
                        CVector3& NewVelocity);
template <bool kFast>
int FirstCornerContact(const TableGeometry& g, const CBall& B, const Cell* cell, double travelSq, CVector3& NewPosition,
                       CVector3& NewVelocity);

}  // namespace physics
