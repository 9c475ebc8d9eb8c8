#include "physics/ball_contacts.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "physics/common_geometry.h"
#include "physics/pool.h"

namespace physics {

bool BallsTouch(const CBall& Ball1, const CBall& Ball2) {
  if (Ball1.LastTouchBall != -1 && Ball1.LastTouchBall == Ball2.Id && Ball2.LastTouchBall == Ball1.Id) return false;
  const CVector3 d = Ball2.Position - Ball1.Position;
  const CVector3 r = Ball2.Velocity - Ball1.Velocity;
  const CVector3 dn = Ball2.NewPosition - Ball1.NewPosition;
  if (CVector3::Dot(d, r) >= 0.0) return false;
  if (dn.sqrMagnitude() - 1.0 < 0.0) return true;
  const CRay ray(d, r);
  const double perp = CVector3::Cross(ray.direction, -d).magnitude();
  const double along = std::sqrt(d.sqrMagnitude() - perp * perp);
  return perp - 1.0 < 0.0 && along < (d - dn).magnitude();
}

void ContactNormals(const CBall& B, const CBall& B2, CVector3& N12, CVector3& N21) {
  const CVector3 p1 = B.Position, v1 = B.Velocity, p2 = B2.Position, v2 = B2.Velocity;
  const CRay ray(p1, v1 - v2);
  const double dist = (p2 - p1).magnitude();
  const double perp = CVector3::Cross(ray.direction, p2 - p1).magnitude();
  const double f = std::sqrt(std::fabs(1.0 - perp * perp));
  const double h = std::sqrt(std::fabs(dist * dist - perp * perp));
  const double rel = (v1 - v2).magnitude();
  // The time until the centres are one diameter apart, less a margin.
  double a = 0.0;
  if (rel > 0.0001) {
    a = (h - f) / rel - 0.0001;
    if (a < 0.0) a = 0.0;
  }
  const CVector3 m = p1 + v1 * a;
  const CVector3 t = p2 + v2 * a;
  N12 = t - m;
  N21 = m - t;
}

void ExchangeNormalParts(CBall& B, CBall& B2, const CVector3& N12, const CVector3& N21, const CVector3& V1,
                         const CVector3& V2, const SpinPush* spin) {
  const double bounce = B.Bouncing, keep = B.Inertial;
  if (V1 != CVector3::zero) {
    const CVector3 C = N12.normalized() * (std::cos(CCommon::GetAngle(N12, V1)) * V1.magnitude());
    B2.AddForce(C * bounce);
    B.AddForce(-C * bounce + C * keep);
    if (spin) {
      const CVector3 w = CQuaternion::AngleAxis(spin->theta, CVector3::forward) * V1;
      B.AddForce(w * spin->ratio * spin->scale);
    }
  }
  if (V2 != CVector3::zero) {
    const CVector3 D = N21.normalized() * (std::cos(CCommon::GetAngle(N21, V2)) * V2.magnitude());
    B.AddForce(D * bounce);
    B2.AddForce(-D * bounce + D * keep);
  }
}

namespace {
inline double Travel(const CBall& b) {
  return std::fabs(b.NewPosition.x - b.Position.x) + std::fabs(b.NewPosition.y - b.Position.y) +
         std::fabs(b.NewPosition.z - b.Position.z);
}

// The judgement of rows [c0, c1) (bit j of row c: balls c < j could meet, geometry only), four
// pairs at a time where the processor has AVX2 and two at a time (SSE2, every x86-64) otherwise.
// Only the rejection depends on it, never a result: both compute the same IEEE products and sums,
// written as "not farther than the bound", so that a NaN anywhere keeps the pair. Rows without a
// partner in play (ball c out of play, or resting with no later ball moving) are left empty.
struct RowInput {
  const double *xs, *ys, *ts;
  int n;
  std::uint64_t alive, moving;
  const std::uint64_t* lists;  // when set, only the pairs these rows list are judged
  double extra;                // added to every pair's bound (the list's skin)
};
using RowJudge = void (*)(const RowInput&, int c0, int c1, std::uint64_t* rows);

inline std::uint64_t RowPartners(const RowInput& in, int c) {
  const std::uint64_t cBit = std::uint64_t{1} << c;
  if (!(in.alive & cBit) || c + 1 >= in.n) return 0;
  const std::uint64_t w = in.alive & ((in.moving & cBit) ? ~std::uint64_t{0} : in.moving) & (~std::uint64_t{0} << (c + 1));
  return in.lists ? w & in.lists[c] : w;
}

inline bool AtLeastThree(std::uint64_t w) {
  const std::uint64_t a = w & (w - 1);
  return (a & (a - 1)) != 0;
}

// A row with a partner or two (a resting ball late in a shot) is judged pair by pair.
inline std::uint64_t JudgeFew(const RowInput& in, int c, std::uint64_t wanted) {
  std::uint64_t near = 0;
  const double xc = in.xs[c], yc = in.ys[c], rc = 1.0 + in.extra + in.ts[c] + kReach;
  while (wanted) {
    const int j = PopLowest(wanted);
    const double dx = in.xs[j] - xc, dy = in.ys[j] - yc, r = rc + in.ts[j];
    if (!(dx * dx + dy * dy > r * r)) near |= std::uint64_t{1} << j;
  }
  return near;
}

void JudgeSse2(const RowInput& in, int c0, int c1, std::uint64_t* rows) {
  for (int c = c0; c < c1; ++c) {
    const std::uint64_t wanted = RowPartners(in, c);
    std::uint64_t near = 0;
    if (!AtLeastThree(wanted)) {
      near = JudgeFew(in, c, wanted);
    } else {
      const double xc = in.xs[c], yc = in.ys[c], rc = 1.0 + in.extra + in.ts[c] + kReach;
      const __m128d vx = _mm_set1_pd(xc), vy = _mm_set1_pd(yc), vr = _mm_set1_pd(rc);
      int j = (c + 1) & ~1;
      for (; j + 1 < in.n; j += 2) {
        if (!((wanted >> j) & 3)) continue;
        const __m128d dx = _mm_sub_pd(_mm_load_pd(in.xs + j), vx);
        const __m128d dy = _mm_sub_pd(_mm_load_pd(in.ys + j), vy);
        const __m128d r = _mm_add_pd(vr, _mm_load_pd(in.ts + j));
        const __m128d far = _mm_cmpgt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(r, r));
        near |= static_cast<std::uint64_t>(~_mm_movemask_pd(far) & 3) << j;
      }
      if (j < in.n) {
        const double dx = in.xs[j] - xc, dy = in.ys[j] - yc, r = rc + in.ts[j];
        if (!(dx * dx + dy * dy > r * r)) near |= std::uint64_t{1} << j;
      }
    }
    rows[c] = near & wanted;
  }
}

__attribute__((target("avx2"))) void JudgeAvx2(const RowInput& in, int c0, int c1, std::uint64_t* rows) {
  for (int c = c0; c < c1; ++c) {
    const std::uint64_t wanted = RowPartners(in, c);
    std::uint64_t near = 0;
    if (!AtLeastThree(wanted)) {
      near = JudgeFew(in, c, wanted);
    } else {
      const __m256d vx = _mm256_set1_pd(in.xs[c]), vy = _mm256_set1_pd(in.ys[c]);
      const __m256d vr = _mm256_set1_pd(1.0 + in.extra + in.ts[c] + kReach);
      // Whole groups of four: the slots past the last ball are masked off by `wanted`.
      for (int j = (c + 1) & ~3; j < in.n; j += 4) {
        if (!((wanted >> j) & 15)) continue;
        const __m256d dx = _mm256_sub_pd(_mm256_load_pd(in.xs + j), vx);
        const __m256d dy = _mm256_sub_pd(_mm256_load_pd(in.ys + j), vy);
        const __m256d r = _mm256_add_pd(vr, _mm256_load_pd(in.ts + j));
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d far = _mm256_cmp_pd(d2, _mm256_mul_pd(r, r), _CMP_GT_OQ);
        near |= static_cast<std::uint64_t>(~_mm256_movemask_pd(far) & 15) << j;
      }
    }
    rows[c] = near & wanted;
  }
}

RowJudge Judge() {
  static const RowJudge judge = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &JudgeAvx2 : &JudgeSse2;
  }();
  return judge;
}
}  // namespace

// Written as "not farther than the bound", so that a NaN anywhere keeps the pair.
bool BallBroadPhase::Near(int i, int j) const {
  const double dx = x_[j] - x_[i], dy = y_[j] - y_[i], r = 1.0 + travel_[i] + kReach + travel_[j];
  return !(dx * dx + dy * dy > r * r);
}

void BallBroadPhase::JudgeRow(int c) { Judge()({x_, y_, travel_, n_, alive_, moving_, nullptr, 0.0}, c, c + 1, rows_); }

namespace {
alignas(32) constexpr double kNoTravel[BallBroadPhase::kMaxBalls] = {};
}  // namespace

void BallBroadPhase::BuildList(double maxTravel) {
  // A skin of a few steps' travel: rebuilt every few steps while balls roll fast, rarely late in
  // a shot; at least two units so that slow balls keep it for many steps, at most four so that a
  // ball that jumps (a placement, a stale prediction) does not list the whole table.
  skin_ = std::min(4.0, std::max(2.0, 4.0 * maxTravel));
  listN_ = n_;
  for (int i = 0; i < n_; ++i) {
    anchorX_[i] = x_[i];
    anchorY_[i] = y_[i];
  }
  // Every pair, in play or not: the list is geometry only.
  const std::uint64_t all = n_ >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n_) - 1;
  Judge()({anchorX_, anchorY_, kNoTravel, n_, all, all, nullptr, skin_}, 0, n_, list_);
  listRows_ = 0;
  for (int c = 0; c < n_; ++c) listRows_ |= static_cast<std::uint64_t>(list_[c] != 0) << c;
}

// Every ball in play has moved since the anchors and will travel less than `half` (false on a NaN).
// Two balls at a time; the slots past the last ball are out of play.
bool BallBroadPhase::MovesBelow(double half) const {
  const __m128d h = _mm_set1_pd(half), sign = _mm_set1_pd(-0.0);
  __m128d below = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  for (int i = 0; i < n_; i += 2) {
    const __m128d dx = _mm_andnot_pd(sign, _mm_sub_pd(_mm_load_pd(x_ + i), _mm_load_pd(anchorX_ + i)));
    const __m128d dy = _mm_andnot_pd(sign, _mm_sub_pd(_mm_load_pd(y_ + i), _mm_load_pd(anchorY_ + i)));
    const __m128d m = _mm_add_pd(_mm_add_pd(dx, dy), _mm_load_pd(travel_ + i));
    const __m128d inPlay = _mm_load_pd(reinterpret_cast<const double*>(inPlay_ + i));
    // Out of play counts as below; in play, "below" must hold (false for a NaN).
    below = _mm_and_pd(below, _mm_or_pd(_mm_andnot_pd(inPlay, below), _mm_cmplt_pd(m, h)));
  }
  return _mm_movemask_pd(below) == 3;
}

void BallBroadPhase::Load(const std::vector<CBall>& balls) {
  n_ = static_cast<int>(std::min<std::size_t>(balls.size(), kMaxBalls));
  std::uint64_t alive = 0, moving = 0;
  for (int i = 0; i < n_; ++i) {
    const CBall& b = balls[static_cast<std::size_t>(i)];
    x_[i] = b.Position.x;
    y_[i] = b.Position.y;
    const bool inPlay = b.IsAlive();
    inPlay_[i] = inPlay ? ~std::uint64_t{0} : 0;
    alive |= static_cast<std::uint64_t>(inPlay) << i;
    // A settled ball's velocity is +0 and its prediction is its position, bit for bit.
    if (b.Settled) {
      travel_[i] = 0.0;
      continue;
    }
    travel_[i] = Travel(b);
    moving |= static_cast<std::uint64_t>(b.IsMoving()) << i;
  }
  alive_ = alive;
  moving_ = moving;
  // Unlisted pairs are farther than 1 + skin at the anchors: the list holds while any two balls in
  // play have moved since and will travel less than the skin together. kReach covers the rounding
  // of the sums (far above it) and of the list's own bound.
  const double limit = skin_ - kReach;
  bool useList = listN_ == n_ && MovesBelow(limit * 0.5);
  bool sane = true;
  if (!useList) {
    // The exact test on the two largest sums (and a NaN or a huge value anywhere means no list).
    double m1 = 0, m2 = 0;
    for (int i = 0; i < n_; ++i) {
      if (!((alive >> i) & 1)) continue;
      const double m = std::fabs(x_[i] - anchorX_[i]) + std::fabs(y_[i] - anchorY_[i]) + travel_[i];
      sane &= m < 1e12;
      const double lo = std::min(m, m1);
      m1 = std::max(m, m1);
      m2 = std::max(m2, lo);
    }
    useList = sane && listN_ == n_ && m1 + m2 < limit;
  }
  if (sane && !useList) {
    double t1 = 0, t2 = 0;
    for (int i = 0; i < n_; ++i) {
      if (!((alive >> i) & 1)) continue;
      const double lo = std::min(travel_[i], t1);
      t1 = std::max(travel_[i], t1);
      t2 = std::max(t2, lo);
    }
    BuildList(t1);
    useList = t1 + t2 < skin_ - kReach;
  }
  if (!useList) {
    Judge()({x_, y_, travel_, n_, alive_, moving_, nullptr, 0.0}, 0, n_, rows_);
    return;
  }
  // Only listed pairs: most rows have none or one or two.
  const RowInput in{x_, y_, travel_, n_, alive_, moving_, list_, 0.0};
  std::fill(rows_, rows_ + n_, std::uint64_t{0});
  for (std::uint64_t r = listRows_ & alive; r;) {
    const int c = PopLowest(r);
    const std::uint64_t wanted = list_[c] & alive & (((moving >> c) & 1) ? ~std::uint64_t{0} : moving);
    if (!wanted) continue;
    if (!AtLeastThree(wanted)) {
      rows_[c] = JudgeFew(in, c, wanted);
    } else {
      Judge()(in, c, c + 1, rows_);
    }
  }
}

void BallBroadPhase::Update(const CBall& b) {
  const int i = b.Id;
  if (i < 0 || i >= n_) return;
  const std::uint64_t bit = std::uint64_t{1} << i;
  x_[i] = b.Position.x;
  y_[i] = b.Position.y;
  travel_[i] = Travel(b);
  alive_ = b.IsAlive() ? (alive_ | bit) : (alive_ & ~bit);
  moving_ = b.IsMoving() ? (moving_ | bit) : (moving_ & ~bit);
  JudgeRow(i);
  for (int k = 0; k < i; ++k) rows_[k] = Near(k, i) ? (rows_[k] | bit) : (rows_[k] & ~bit);
}

}  // namespace physics

bool CPool::CheckBallTouchBall(const CBall& Ball1, const CBall& Ball2) const { return physics::BallsTouch(Ball1, Ball2); }

template <bool kFast>
void CPool::BallContacts(int c) {
  CBall& B = BallList[static_cast<std::size_t>(c)];
  const int n = BallCount();
  if (kFast) {
    std::uint64_t candidates = broad_.Candidates(c, c + 1);
    while (candidates) {
      const int j = physics::PopLowest(candidates);
      CBall& B2 = BallList[static_cast<std::size_t>(j)];
      if (!physics::BallsTouch(B, B2)) continue;
      const bool callsOut = c == 0 && FirstTouchId == -1 && Listener;
      Contact(c, j);
      // The listener may have changed any ball; a contact changes these two.
      if (callsOut) {
        broad_.Load(BallList);
      } else {
        broad_.Update(B);
        broad_.Update(B2);
      }
      // B's travel has changed: the remaining partners are judged again.
      candidates = broad_.Candidates(c, j + 1);
    }
    return;
  }
  for (int j = c + 1; j < n; ++j) {
    CBall& B2 = BallList[static_cast<std::size_t>(j)];
    if (!(B.IsAlive() && B2.IsAlive())) continue;
    if (!physics::BallsTouch(B, B2)) continue;
    Contact(c, j);
  }
}

void CPool::Contact(int c, int j) {
  CBall& B = BallList[static_cast<std::size_t>(c)];
  CBall& B2 = BallList[static_cast<std::size_t>(j)];
  IsTouchBall = true;
  if (c == 0 && FirstTouchId == -1) {
    FirstTouchId = j;
    if (Listener) Listener->OnFirstTouchBall(B2);
  }
  B.LastTouchBall = B2.Id;
  B2.LastTouchBall = B.Id;
  CVector3 N12, N21;
  physics::ContactNormals(B, B2, N12, N21);
  const CVector3 V1 = B.Velocity, V2 = B2.Velocity;
  PlaySound(EPoolSound::Ball, std::min((V1.magnitude() + V2.magnitude()) * 0.5 / 40.0, 1.0));
  physics::SpinPush spin;
  const bool withSpin = c == 0 && !IsBall0Curve && V1 != CVector3::zero;
  if (withSpin) {
    spin.theta = ObjectSpin ? ObjectSpin->GetAngle() : 0.0;
    spin.ratio = ObjectSpin ? ObjectSpin->GetRatio() : 0.0;
    spin.scale = ObjectCue ? ObjectCue->GetMinSpin() + ObjectCue->GetSpinLevel() * (ObjectCue->GetMaxSpin() - ObjectCue->GetMinSpin()) / 11.0
                           : 0.0;
  }
  physics::ExchangeNormalParts(B, B2, N12, N21, V1, V2, withSpin ? &spin : nullptr);
  if (withSpin) IsBall0Curve = true;
}

template void CPool::BallContacts<true>(int);
template void CPool::BallContacts<false>(int);
