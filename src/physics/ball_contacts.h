// Ball contacts: the swept test of a pair and the exchange of normal components.
#pragma once
#include <cstdint>
#include <vector>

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

// The conservative broad phase of the ball contacts: start positions in flat arrays and, per ball,
// a bound on its travel this step (the L1 norm of NewPosition - Position). A pair can only touch
// when |d| < 1 + |d - dn| and |d - dn| <= travel1 + travel2, so a pair farther apart than that (plus
// a margin far above rounding) is skipped; everything else goes to the exact test. Only balls in
// play take part, and only pairs with a moving ball. Load judges every such pair at once; the pass
// keeps the judgement current: after a contact changes a ball it calls Update (that ball's pairs
// are judged again), after a call out that may change anything, Load.
//
// Load does not look at every pair every step. It keeps a list of the pairs that were within
// 1 + skin of each other at the list's anchor positions; a pair off the list is still farther than
// 1 + travel1 + travel2 as long as the two balls' moves since then (L1, from the anchors) plus their
// travel this step stay under the skin: the triangle inequality, whatever moved the balls. Only
// listed pairs are judged; the list is rebuilt when the two largest of those sums reach the skin.
class BallBroadPhase {
 public:
  static constexpr int kMaxBalls = 64;

  void Load(const std::vector<CBall>& balls);
  void Update(const CBall& b);
  // Balls j >= from (and > c) that might touch ball c this step, as bits.
  std::uint64_t Candidates(int c, int from) const { return Partners(c, from) & rows_[c]; }
  // Ball c as last loaded or updated: moving (IsMoving), and its travel bound (L1, at least the
  // length of NewPosition - Position).
  bool Moving(int c) const { return (moving_ >> c) & 1; }
  double TravelBound(int c) const { return travel_[c]; }

 private:
  // Balls j >= from in play that ball c (in play) could meet: two resting balls never approach.
  std::uint64_t Partners(int c, int from) const {
    const std::uint64_t cBit = std::uint64_t{1} << c;
    if (!(alive_ & cBit) || from >= kMaxBalls) return 0;
    const std::uint64_t partners = alive_ & ((moving_ & cBit) ? ~std::uint64_t{0} : moving_);
    return partners & (~std::uint64_t{0} << from);
  }
  void JudgeRow(int c);
  bool Near(int i, int j) const;
  // The pair list at the current positions, with a skin for the largest travel `maxTravel`.
  void BuildList(double maxTravel);
  bool MovesBelow(double half) const;
  int n_ = 0;
  std::uint64_t alive_ = 0, moving_ = 0;
  std::uint64_t rows_[kMaxBalls] = {};  // bit j of row c (j > c): the pair may touch
  alignas(32) double x_[kMaxBalls] = {};
  alignas(32) double y_[kMaxBalls] = {};
  alignas(32) double travel_[kMaxBalls] = {};
  alignas(32) std::uint64_t inPlay_[kMaxBalls] = {};  // all bits set for a ball in play
  // The pair list: bit j of list_[c] (j > c) when the pair was within 1 + skin_ at the anchors.
  int listN_ = 0;  // ball count the list was built for; 0: no list
  double skin_ = 0;
  std::uint64_t list_[kMaxBalls] = {};
  std::uint64_t listRows_ = 0;  // bit c: list_[c] is not empty
  alignas(32) double anchorX_[kMaxBalls] = {};
  alignas(32) double anchorY_[kMaxBalls] = {};
};

}  // namespace physics
