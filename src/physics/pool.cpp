#include "physics/pool.h"

#include <algorithm>
#include <cmath>

#include "physics/common_geometry.h"
#include "physics/geometry_checks.h"
#include "physics/log.h"
#include "physics/shot_record.h"


namespace {
// Pocket mouth rows: the two outline markers where the cushion faces end on either side.
constexpr int kHoleSegmentMarkers[CPool::HOLE_COUNT][2] = {{37, 3}, {4, 9}, {10, 16}, {17, 23}, {24, 29}, {30, 36}};

CVector3 Reflect2D(const CVector3& v, const CVector3& n) {
  return CVector3(CVector2::Reflect(CVector2(v), CVector2(n)) * 0.95);
}
}  // namespace

CPool::CPool(const TableLayout& layout) {
  for (int i = 0; i < BALL_COUNT; ++i) {
    CBall& b = BallList[static_cast<std::size_t>(i)];
    const auto& t = layout.Balls[static_cast<std::size_t>(i)];
    b.Id = i;
    b.Friction = t.Friction;
    b.ThresholdVelocity = t.ThresholdVelocity;
    b.Bouncing = t.Bouncing;
    b.Inertial = t.Inertial;
    b.DeltaTime = &CurrentDeltaTime;
    // Scene placement of the ball's component.
    const auto& p = layout.FreeLayout[static_cast<std::size_t>(i)];
    b.Position = CVector3::FromFloat(p.x, p.y);
  }
  for (int i = 0; i < EDGE_COUNT; ++i) {
    const auto& e = layout.Edges[static_cast<std::size_t>(i)];
    EdgeList[static_cast<std::size_t>(i)] = CVector3::FromFloat(e.x, e.y);
  }
  for (int i = 0; i < HOLE_COUNT; ++i) {
    const auto& h = layout.Holes[static_cast<std::size_t>(i)];
    CHole& hole = HoleList[static_cast<std::size_t>(i)];
    hole.Id = i;
    hole.Radius = h.Radius;
    hole.Position = CVector3::FromFloat(h.x, h.y);
  }
  RackRandom = [this](int min, int max) { return defaultRandom_.Range(min, max); };
  BuildDerivedGeometry();
}

CPool::~CPool() = default;

void CPool::Start() {
  if (PoolMode == EPoolMode::Replay) {
    StartReplay();
  } else if (PoolMode != EPoolMode::Tutorial) {
    PositionList.clear();
    for (const CBall& b : BallList) PositionList.push_back(b.Position);
  }
  BuildDerivedGeometry();
}

void CPool::StartReplay() {
  const RecordedShotResult r = ParseRecordedShot(DataAsset, ERecordCheck::Layout);
  physics::Log("Num ball = " + std::to_string(r.Shot.Records.size()));
  for (const auto& rec : r.Shot.Records) {
    physics::Log("Id = " + std::to_string(rec.Id) + " x = " + FormatDouble(rec.x) + " y = " + FormatDouble(rec.y) +
                 " Alive = " + std::to_string(rec.AliveFlag));
    if (rec.AliveFlag == 1 && (rec.Id == 0 || rec.Id == 2 || rec.Id == 5)) {
      // A broken number in the file would put the ball nowhere and poison every contact test.
      if (!std::isfinite(rec.x) || !std::isfinite(rec.y)) {
        physics::Log("Replay: ball " + std::to_string(rec.Id) + " has no finite position; left where it is");
        continue;
      }
      CBall& b = BallList[static_cast<std::size_t>(rec.Id)];
      b.Reset();
      b.SetAlive();
      b.SetPosition(CVector3(rec.x, rec.y, 0.0));
    }
  }
  if (!r.HaveForce) {
    // Shorter than its count promises: nothing to strike, the table stays as placed so far.
    physics::Log("Replay: " + r.Error);
    return;
  }
  physics::Log("fx = " + FormatDouble(r.Shot.fx) + " fy = " + FormatDouble(r.Shot.fy));
  SetTableState(EPoolState::Moving);
  Shoot(CVector3(r.Shot.fx, r.Shot.fy, 0.0));
}

int CPool::RackDraw(int min, int max) {
  int v = RackRandom ? RackRandom(min, max) : min;
  // A host source that strays outside the range must not index outside the rack.
  if (v < min) v = min;
  if (v >= max) v = max - 1;
  return v;
}

void CPool::PutInPlay(CBall& b) {
  b.SetActive(true);
  b.SetAlive();
  b.Reset();
}

void CPool::InitBall8() {
  CBall& cue = BallList[0];
  PutInPlay(cue);
  cue.SetPosition(CVector3(HEAD_SPOT_X, CENTER_Y, 0.0));

  std::array<CVector3, 15> pos;
  int n = 0;
  for (int r = 1; r <= 5; ++r) {
    for (int k = 0; k < r; ++k) {
      const int jx = RackDraw(0, 11);
      const int jy = RackDraw(0, 11);
      const double x = (r - 1) * 0.8833459118601273 + 7.45 + (jx - 5) * 0.002;
      const double y = k * 1.02 - 1.47 - (r - 1) * 0.51 + (jy - 5) * 0.002;
      pos[static_cast<std::size_t>(n++)] = CVector3(x, y, 0.0);
    }
  }
  std::array<int, 15> order;
  for (int j = 0; j < 15; ++j) order[static_cast<std::size_t>(j)] = j + 1;
  for (int j = 0; j < 15; ++j) std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(RackDraw(0, 15))]);
  for (int j = 0; j < 15; ++j)
    if (order[static_cast<std::size_t>(j)] == 8) std::swap(order[static_cast<std::size_t>(j)], order[4]);
  for (int j = 0; j < 15; ++j)
    if (order[static_cast<std::size_t>(j)] < 8) {
      std::swap(order[static_cast<std::size_t>(j)], order[10]);
      break;
    }
  for (int j = 0; j < 15; ++j)
    if (order[static_cast<std::size_t>(j)] > 8) {
      std::swap(order[static_cast<std::size_t>(j)], order[14]);
      break;
    }
  for (int i = 0; i < 15; ++i) {
    CBall& b = BallList[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    PutInPlay(b);
    b.SetPosition(pos[static_cast<std::size_t>(i)]);
  }
}

void CPool::InitBallFree() {
  for (int i = 0; i < BALL_COUNT && static_cast<std::size_t>(i) < PositionList.size(); ++i) {
    CBall& b = BallList[static_cast<std::size_t>(i)];
    PutInPlay(b);
    b.SetPosition(CVector3(PositionList[static_cast<std::size_t>(i)].x, PositionList[static_cast<std::size_t>(i)].y, 0.0));
  }
}

void CPool::InitBallTutorial() {
  InitBall(0, -10.1, -3.9, false);
  InitBall(1, 14.38, 5.26, false);
}

namespace {
bool ValidId(int Id) { return Id >= 0 && Id < CPool::BALL_COUNT; }
}  // namespace

void CPool::InitBall(int Id, double x, double y, bool /*Alive: the ball always ends up in play*/) {
  if (!ValidId(Id) || !std::isfinite(x) || !std::isfinite(y)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  PutInPlay(b);
  b.SetPosition(CVector3(x, y, 0.0));
}

void CPool::SetBallPosition(int Id, const CVector3& Position) {
  if (!ValidId(Id) || !std::isfinite(Position.x) || !std::isfinite(Position.y) || !std::isfinite(Position.z)) return;
  BallList[static_cast<std::size_t>(Id)].SetPosition(Position);
}

void CPool::UpdateTable(int TableId) {
  const std::string name = "Tables/table_" + std::to_string(TableId);
  if (View) View->SetTableImages(name, name + "_rear");
}

// ---------------------------------------------------------------------------------------------
// Collision pass

namespace {
// Margin of the conservative rejections: far above the rounding of any test (coordinates are
// tens of units, rounding 1e-14) and far below any distance that matters.
constexpr double kReach = 1e-6;
constexpr std::uint64_t kAllSegments = (std::uint64_t{1} << 40) - 1;
constexpr std::uint64_t kAllVertices = (std::uint64_t{1} << 41) - 1;
constexpr std::uint32_t kAllHoles = (1u << CPool::HOLE_COUNT) - 1;

inline int PopLowest(std::uint64_t& mask) {
  const int i = __builtin_ctzll(mask);
  mask &= mask - 1;
  return i;
}
}  // namespace

bool CPool::CushionTest(CBall& Ball, const Segment& s, CVector3& NewPosition, CVector3& NewVelocity) {
  const CVector3 P = Ball.Position, Q = Ball.NewPosition, v = Ball.Velocity;
  NewPosition = CVector3::zero;
  NewVelocity = CVector3::zero;
  if (v == CVector3::zero) return false;
  CVector2 I;
  if (!(CCommon::CheckLineSegmentIntersection(s.a, s.c, P, Q, I) && CVector3::Angle(s.n, Q - P) >= 90.0)) {
    // Already beyond the line: look back from Q through P.
    const CVector3 M = Q + (P - Q).normalized() * 1000.0;
    if (!CCommon::CheckLineSegmentIntersection(s.a, s.c, Q, M, I)) return false;
    if (!(CVector3::Angle(s.n, Q - P) > 90.0 && CVector3::Angle(s.c - s.a, P - s.a) < 90.0 &&
          CVector3::Angle(s.a - s.c, P - s.c) < 90.0))
      return false;
  }
  NewVelocity = Reflect2D(v, s.n);
  NewPosition = CVector3(I.x, I.y, 0.0) - v.normalized() * 1e-05;
  return true;
}

bool CPool::CheckBallTouchCushion(CBall& Ball, const CVector3& p1, const CVector3& p2, CVector3& NewPosition,
                                  CVector3& NewVelocity) {
  Segment s;
  s.n = CVector3::Cross(p2 - p1, CVector3::forward).normalized();
  s.a = p1 + s.n * 0.5;
  s.c = p2 + s.n * 0.5;
  return CushionTest(Ball, s, NewPosition, NewVelocity);
}

bool CPool::CornerTest(CBall& Ball, const Vertex& vx, CVector3& NewPosition, CVector3& NewVelocity) {
  const CVector3 P = Ball.Position, Q = Ball.NewPosition, v = Ball.Velocity;
  NewPosition = CVector3::zero;
  NewVelocity = CVector3::zero;
  if (v == CVector3::zero) return false;
  const CCommon::CircleIntersections hits = CCommon::CheckLineCircleIntersections(vx.p, 0.5, P, Q);
  if (hits.empty()) return false;
  const double travel = (Q - P).magnitude();
  for (int k = 0; k < hits.size(); ++k) {
    const CVector3& X = hits[k];
    const CVector3 nrm = (X - vx.p).normalized();
    if (travel >= (X - Q).magnitude() && travel >= (X - P).magnitude() &&
        std::fabs(vx.normalsAngle - (CCommon::GetAngle(vx.n1, nrm) + CCommon::GetAngle(vx.n2, nrm))) < 1e-05) {
      if (Ball.IsAlive()) {
        NewPosition = X - (Q - P).normalized() * 1e-05;
        NewVelocity = Reflect2D(v, nrm);
        IsTouchCushion = true;
        if (Ball.Id != 0) TouchCushionBalls.insert(Ball.Id);
        Ball.LastTouchBall = -1;
        PlaySound(EPoolSound::Cushion, std::min(v.magnitude() / 10.0, 1.0));
      }
      return true;
    }
  }
  return false;
}

bool CPool::CheckBallTouchCorner(CBall& Ball, const CVector3& p, const CVector3& n1, const CVector3& n2,
                                 CVector3& NewPosition, CVector3& NewVelocity) {
  Vertex vx;
  vx.p = p;
  vx.n1 = n1;
  vx.n2 = n2;
  vx.normalsAngle = CCommon::GetAngle(n1, n2);
  return CornerTest(Ball, vx, NewPosition, NewVelocity);
}

bool CPool::CheckBallTouchBall(const CBall& Ball1, const CBall& Ball2) const {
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

const CPool::Cell* CPool::FindCell(const CVector3& p) const {
  const double fx = (p.x - kGridX0) / kGridCell, fy = (p.y - kGridY0) / kGridCell;
  // Also false for NaN: such a ball gets the full scan.
  if (!(fx >= 0.0 && fx < kGridW && fy >= 0.0 && fy < kGridH)) return nullptr;
  return &grid_[static_cast<std::size_t>(static_cast<int>(fy) * kGridW + static_cast<int>(fx))];
}

void CPool::BuildDerivedGeometry() {
  for (int r = 0; r < HOLE_COUNT; ++r)
    for (int k = 0; k < 2; ++k)
      HoleSegmentList[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
          EdgeList[static_cast<std::size_t>(kHoleSegmentMarkers[r][k])];
  for (int i = 0; i < EDGE_COUNT; ++i) {
    const CVector3& e = EdgeList[static_cast<std::size_t>(i)];
    PointList[static_cast<std::size_t>(i)] =
        CVector3(geometry_checks::Round2(static_cast<float>(e.x)), geometry_checks::Round2(static_cast<float>(e.y)), 0.0);
  }
  // Values computed once per table, with the very operations the tests use.
  for (int i = 1; i < EDGE_COUNT; ++i) {
    const CVector3& p1 = PointList[static_cast<std::size_t>(i - 1)];
    const CVector3& p2 = PointList[static_cast<std::size_t>(i)];
    Segment& s = segments_[static_cast<std::size_t>(i - 1)];
    s.n = CVector3::Cross(p2 - p1, CVector3::forward).normalized();
    s.a = p1 + s.n * 0.5;
    s.c = p2 + s.n * 0.5;
    s.length = std::hypot(s.c.x - s.a.x, s.c.y - s.a.y);
    s.ux = s.length > 0 ? (s.c.x - s.a.x) / s.length : 0.0;
    s.uy = s.length > 0 ? (s.c.y - s.a.y) / s.length : 0.0;
  }
  for (int i = 0; i < EDGE_COUNT; ++i) {
    const CVector3& P = PointList[static_cast<std::size_t>(i)];
    const CVector3& Pp = PointList[static_cast<std::size_t>(i == 0 ? 39 : i - 1)];
    const CVector3& Pn = PointList[static_cast<std::size_t>(i == 40 ? 1 : i + 1)];
    Vertex& v = vertices_[static_cast<std::size_t>(i)];
    v.p = P;
    v.n1 = CVector3::Cross(P - Pp, CVector3::forward).normalized();
    v.n2 = CVector3::Cross(Pn - P, CVector3::forward).normalized();
    v.toPrev = Pp - P;
    v.toNext = Pn - P;
    v.normalsAngle = CCommon::GetAngle(v.n1, v.n2);
  }
  // Vertex 40 on vertex 0 is the same test with the same neighbours: it can never report a
  // contact that vertex 0 did not.
  lastVertexRepeatsFirst_ = PointList[40] == PointList[0];

  // The grid: a cell lists a segment when a ball in it could reach the segment's contact line
  // within kGridTravel, or could lie behind that line within its extent (the backward test); a
  // vertex when the ball could come within reach of its circle; a pocket when the ball centre
  // could be inside its radius. Every bound is widened, never narrowed.
  grid_.assign(static_cast<std::size_t>(kGridW * kGridH), Cell{});
  const double half = kGridCell * 0.5, halfDiag = kGridCell * 0.7071067811865476 + kReach;
  for (int gy = 0; gy < kGridH; ++gy) {
    for (int gx = 0; gx < kGridW; ++gx) {
      Cell& cell = grid_[static_cast<std::size_t>(gy * kGridW + gx)];
      const double x0 = kGridX0 + gx * kGridCell, y0 = kGridY0 + gy * kGridCell;
      const geometry_checks::Vec centre{x0 + half, y0 + half};
      for (int i = 0; i < EDGE_COUNT - 1; ++i) {
        const Segment& s = segments_[static_cast<std::size_t>(i)];
        const double d = geometry_checks::SegmentDistance(centre, {s.a.x, s.a.y}, {s.c.x, s.c.y});
        bool take = d - halfDiag <= kGridTravel + 10 * kReach;
        if (!take) {
          double sMin = 1e300, tMin = 1e300, tMax = -1e300;
          for (int k = 0; k < 4; ++k) {
            const double cx = x0 + (k & 1) * kGridCell, cy = y0 + (k >> 1) * kGridCell;
            const double sd = (cx - s.a.x) * s.n.x + (cy - s.a.y) * s.n.y;
            const double td = (cx - s.a.x) * s.ux + (cy - s.a.y) * s.uy;
            sMin = std::min(sMin, sd);
            tMin = std::min(tMin, td);
            tMax = std::max(tMax, td);
          }
          take = sMin <= 10 * kReach && tMin <= s.length + 10 * kReach && tMax >= -10 * kReach;
        }
        if (take) cell.segments |= std::uint64_t{1} << i;
      }
      for (int i = 0; i < EDGE_COUNT; ++i) {
        const Vertex& v = vertices_[static_cast<std::size_t>(i)];
        // The corner test's point lies within 0.71 of the vertex (0.5 on the circle; a near-tangent
        // line gives the foot of the perpendicular, at most sqrt(0.5) away).
        if (std::hypot(centre.x - v.p.x, centre.y - v.p.y) - halfDiag <= kGridTravel + 0.75)
          cell.vertices |= std::uint64_t{1} << i;
      }
      for (int h = 0; h < HOLE_COUNT; ++h) {
        const CHole& H = HoleList[static_cast<std::size_t>(h)];
        if (std::hypot(centre.x - H.Position.x, centre.y - H.Position.y) - halfDiag <= H.Radius + 10 * kReach)
          cell.holes |= 1u << h;
      }
    }
  }
}

template <bool kFast>
void CPool::CollisionPass() {
  if (kFast && !HasBallMoving()) {
    // A table at rest: no ball can meet a rail or another ball, but a ball resting inside a
    // pocket radius is still captured.
    for (CBall& B : BallList) {
      B.HasTouch = false;
      if (!B.IsAlive()) continue;
      const Cell* cell = FindCell(B.Position);
      std::uint64_t holes = cell ? cell->holes : kAllHoles;
      while (holes) {
        CHole& H = HoleList[static_cast<std::size_t>(PopLowest(holes))];
        if ((B.Position - H.Position).magnitude() < H.Radius) {
          CaptureBall(B, H);
          break;
        }
      }
    }
    return;
  }
  for (int c = 0; c < BALL_COUNT; ++c) {
    CBall& B = BallList[static_cast<std::size_t>(c)];
    const CVector3 S = B.Position;
    B.HasTouch = false;
    const Cell* startCell = kFast ? FindCell(S) : nullptr;

    // Pocket capture.
    if (B.IsAlive()) {
      std::uint64_t holes = startCell ? startCell->holes : kAllHoles;
      while (holes) {
        CHole& H = HoleList[static_cast<std::size_t>(PopLowest(holes))];
        if ((S - H.Position).magnitude() < H.Radius) {
          CaptureBall(B, H);
          break;
        }
      }
    }

    // Rails. A ball at rest or out of play gets no response from them, so the fast pass skips it;
    // a moving ball only tests what its cell lists, and only what is within its step's reach.
    bool cushionTouched = false, cornerTouched = false;
    CVector3 cushionPos, cushionVel, cornerPos, cornerVel, cornerAt;
    const bool railsMatter = !kFast || (B.IsAlive() && B.Velocity != CVector3::zero);
    if (railsMatter) {
      const CVector3 P = B.Position;
      const double travel = kFast ? (B.NewPosition - P).magnitude() : 0.0;
      const Cell* cell = (kFast && travel <= kGridTravel) ? startCell : nullptr;
      const double reach = travel + kReach;

      if (B.State != BallState::Pocket) {
        std::uint64_t segs = cell ? cell->segments : kAllSegments;
        while (segs) {
          const int i = PopLowest(segs);
          const Segment& seg = segments_[static_cast<std::size_t>(i)];
          if (kFast) {
            const double sd = (P.x - seg.a.x) * seg.n.x + (P.y - seg.a.y) * seg.n.y;
            const double td = (P.x - seg.a.x) * seg.ux + (P.y - seg.a.y) * seg.uy;
            const double out = td < 0.0 ? -td : (td > seg.length ? td - seg.length : 0.0);
            const bool nearLine = sd * sd + out * out <= reach * reach;
            const bool behind = sd <= kReach && td >= -kReach && td <= seg.length + kReach;
            if (!nearLine && !behind) continue;
          }
          CVector3 np, nv;
          if (CushionTest(B, seg, np, nv)) {
            if (B.IsAlive()) {
              IsTouchCushion = true;
              B.HasTouch = true;
              if (B.Id != 0) TouchCushionBalls.insert(B.Id);
              B.LastTouchBall = -1;
              PlaySound(EPoolSound::Cushion, std::min(B.Velocity.magnitude() / 10.0, 1.0));
              cushionPos = np;
              cushionVel = nv;
              cushionTouched = true;
            }
            break;
          }
        }
      }

      // Corners: every outline vertex the ball centre lies beyond.
      std::uint64_t verts = cell ? cell->vertices : kAllVertices;
      if (kFast && lastVertexRepeatsFirst_) verts &= ~(std::uint64_t{1} << 40);
      const double cornerReach = travel + 0.75 + kReach;
      while (verts) {
        const int i = PopLowest(verts);
        const Vertex& vx = vertices_[static_cast<std::size_t>(i)];
        if (kFast) {
          const double dx = P.x - vx.p.x, dy = P.y - vx.p.y;
          if (dx * dx + dy * dy > cornerReach * cornerReach) continue;
        }
        if (CVector3::Angle(vx.toPrev, B.Position - vx.p) + CVector3::Angle(vx.toNext, B.Position - vx.p) > 180.0) {
          CVector3 np, nv;
          if (CornerTest(B, vx, np, nv)) {
            if (B.IsAlive()) {
              B.LastTouchBall = -1;
              IsTouchCushion = true;
              B.HasTouch = true;
              PlaySound(EPoolSound::Cushion, std::min(B.Velocity.magnitude() / 20.0, 1.0));
              cornerPos = np;
              cornerVel = nv;
              cornerAt = vx.p;
              cornerTouched = true;
            }
            break;
          }
        }
      }
    }

    // Balls later in the list.
    if (!kFast || B.IsAlive()) {
      for (int j = c + 1; j < BALL_COUNT; ++j) {
        CBall& B2 = BallList[static_cast<std::size_t>(j)];
        if (!(B.IsAlive() && B2.IsAlive())) continue;
        if (kFast) {
          // Two resting balls never approach each other.
          if (!B.IsMoving() && !B2.IsMoving()) continue;
          // A contact needs |d| < 1 + |d - dn|; the L1 norm bounds |d - dn| from above.
          const double dx = B2.Position.x - B.Position.x, dy = B2.Position.y - B.Position.y,
                       dz = B2.Position.z - B.Position.z;
          const double ex = dx - (B2.NewPosition.x - B.NewPosition.x), ey = dy - (B2.NewPosition.y - B.NewPosition.y),
                       ez = dz - (B2.NewPosition.z - B.NewPosition.z);
          const double bound = 1.0 + std::fabs(ex) + std::fabs(ey) + std::fabs(ez) + kReach;
          if (dx * dx + dy * dy + dz * dz > bound * bound) continue;
        }
        if (!CheckBallTouchBall(B, B2)) continue;
        IsTouchBall = true;
        if (c == 0 && FirstTouchId == -1) {
          FirstTouchId = j;
          if (Listener) Listener->OnFirstTouchBall(B2);
        }
        B.LastTouchBall = B2.Id;
        B2.LastTouchBall = B.Id;

        const CVector3 p1 = B.Position, v1 = B.Velocity, p2 = B2.Position, v2 = B2.Velocity;
        const CRay ray(p1, v1 - v2);
        const double dist = (p2 - p1).magnitude();
        const double perp = CVector3::Cross(ray.direction, p2 - p1).magnitude();
        const double f = std::sqrt(std::fabs(1.0 - perp * perp));
        const double h = std::sqrt(std::fabs(dist * dist - perp * perp));
        const double rel = (v1 - v2).magnitude();
        double a = 0.0;
        if (rel > 0.0001) {
          a = (h - f) / rel - 0.0001;
          if (a < 0.0) a = 0.0;
        }
        const CVector3 m = p1 + v1 * a;
        const CVector3 t = p2 + v2 * a;
        const CVector3 N12 = t - m;
        const CVector3 N21 = m - t;

        const CVector3 V1 = v1, V2 = v2;
        const double bounce = B.Bouncing, keep = B.Inertial;
        PlaySound(EPoolSound::Ball, std::min((V1.magnitude() + V2.magnitude()) * 0.5 / 40.0, 1.0));
        if (V1 != CVector3::zero) {
          const CVector3 C = N12.normalized() * (std::cos(CCommon::GetAngle(N12, V1)) * V1.magnitude());
          B2.AddForce(C * bounce);
          B.AddForce(-C * bounce + C * keep);
          if (c == 0 && !IsBall0Curve) {
            // The game's only spin effect: one extra push on the cue ball after its first contact.
            const double theta = ObjectSpin ? ObjectSpin->GetAngle() : 0.0;
            const double ratio = ObjectSpin ? ObjectSpin->GetRatio() : 0.0;
            const CVector3 w = CQuaternion::AngleAxis(theta, CVector3::forward) * V1;
            const double scale = ObjectCue ? ObjectCue->GetMinSpin() + ObjectCue->GetSpinLevel() *
                                                                          (ObjectCue->GetMaxSpin() - ObjectCue->GetMinSpin()) / 11.0
                                           : 0.0;
            B.AddForce(w * ratio * scale);
            IsBall0Curve = true;
          }
        }
        if (V2 != CVector3::zero) {
          const CVector3 D = N21.normalized() * (std::cos(CCommon::GetAngle(N21, V2)) * V2.magnitude());
          B.AddForce(D * bounce);
          B2.AddForce(-D * bounce + D * keep);
        }
      }
    }

    // Rail results replace the whole velocity.
    bool useCushion = cushionTouched, useCorner = cornerTouched;
    if (cushionTouched && cornerTouched) {
      useCushion = (cushionPos - cornerAt).magnitude() < (cornerPos - cornerAt).magnitude();
      useCorner = !useCushion;
    }
    if (useCushion) {
      B.SetPosition(cushionPos);
      B.Velocity = cushionVel;
    } else if (useCorner) {
      B.SetPosition(cornerPos);
      B.Velocity = cornerVel;
    }
  }
}

void CPool::CaptureBall(CBall& B, CHole& H) {
  B.Fall(H);
  B.LastTouchBall = -1;
  ObjectPocket.AddBall(B);
  BallsFall.push_back(&B);
  if (B.Id != 0) {
    if (TargetId == -1 && !IsFirstShoot) IsFirstFall = true;
    BallsInPocket.push_back(&B);
  }
  if (Listener) Listener->OnBallFall(B, H);
}

template void CPool::CollisionPass<true>();
template void CPool::CollisionPass<false>();

// ---------------------------------------------------------------------------------------------
// Simulation loop and table state

void CPool::FixedUpdate() {
  CurrentDeltaTime = FIXED_STEP;
  if (HasBallMoving() || ObjectPocket.HasBallInTransit() || PoolState != EPoolState::Moving) {
    CollisionDetection();
    for (CBall& b : BallList) b.Step();
    ++StepCount;
  } else {
    SetTableState(EPoolState::None);
    if (Listener) Listener->OnActionFinish(EActionType::Shoot);
    IsFirstShoot = false;
    IsFirstFall = false;
  }
}

void CPool::Shoot(const CVector3& Force) {
  // The impulse may come from the network: a non-finite one would keep the balls moving forever,
  // and one above the top speed would let the ball skip contacts within a step.
  CVector3 F(Force.x, Force.y, 0.0);
  if (!std::isfinite(F.x) || !std::isfinite(F.y)) F = CVector3::zero;
  const double speed = F.magnitude();
  if (speed > MAX_SHOT_SPEED) F = F * (MAX_SHOT_SPEED / speed);
  StepCount = 0;
  BallList[0].AddForce(F);
  BallsFall.clear();
  IsTouchBall = false;
  IsTouchCushion = false;
  TouchCushionBalls.clear();
  FirstTouchId = -1;
  if (View) View->AppendDebugText("\nx = " + FormatDouble(Force.x) + "\ny = " + FormatDouble(Force.y));
}

bool CPool::HasBallMoving() const {
  for (const CBall& b : BallList)
    if (b.IsMoving()) return true;
  return false;
}

void CPool::SetTableState(EPoolState state) {
  PoolState = state;
  if (state == EPoolState::None || state == EPoolState::Moving) {
    HideCue();
    HideHand();
    HideForceBar();
    return;
  }
  ResetCue();
  ResetSpin();
  ResetForce();
  if (IsFirstShoot || IsShootFoul) ShowHand();
  else HideHand();
  if (PoolMode != EPoolMode::Tutorial) {
    const bool sharedOrLocal = (PoolMode != EPoolMode::Online && PoolMode != EPoolMode::Single1) ||
                               (Listener && Listener->IsLocalPlayerTurn());
    if (sharedOrLocal) ShowForceBar(false);
  }
}

namespace {
bool Contains(const std::vector<CBall*>& list, int Id) {
  return std::any_of(list.begin(), list.end(), [Id](const CBall* b) { return b->Id == Id; });
}
}  // namespace

bool CPool::CheckBallFall(int Id) const { return Contains(BallsFall, Id); }

bool CPool::HasBallFall() const {
  return std::any_of(BallsFall.begin(), BallsFall.end(), [](const CBall* b) { return b->Id != 0; });
}

bool CPool::HasBallFallNice() const {
  if (TargetId == -1) return HasBallFall();
  return std::any_of(BallsFall.begin(), BallsFall.end(), [this](const CBall* b) {
    return (TargetId == 1 && b->Id > 0 && b->Id < 8) || (TargetId == 9 && b->Id > 8) || (TargetId == 8 && b->Id == 8);
  });
}

bool CPool::CheckBallInPocket(int Id) const { return Contains(BallsInPocket, Id); }

void CPool::RestoreBall0() {
  CBall& b = BallList[0];
  if (!CheckBallFall(0) || b.IsAlive()) return;
  b.SetAlive();
  b.Reset();
  b.SetActive(true);
  ObjectPocket.RemoveBall(b);
  double x = 0.0;
  for (;;) {
    b.SetPosition(CVector3(x, CENTER_Y, 0.0));
    if (!CheckOverlapBall(b)) break;
    const double next = x - 0.1;
    if (!(next > -14.0)) break;
    x = next;
  }
}

void CPool::RestoreBall8() {
  CBall& b = BallList[8];
  if (!CheckBallFall(8) || b.IsAlive()) return;
  b.SetAlive();
  b.Reset();
  b.SetActive(true);
  ObjectPocket.RemoveBall(b);
  double x = FOOT_SPOT_X;
  for (;;) {
    b.SetPosition(CVector3(x, CENTER_Y, 0.0));
    if (!CheckOverlapBall(b)) break;
    const double next = x + 0.1;
    if (!(next < 14.0)) break;
    x = next;
  }
}

void CPool::RestoreBall(int Id, double x0, double y0) {
  if (!ValidId(Id) || !std::isfinite(x0) || !std::isfinite(y0)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  if (b.IsAlive()) return;
  b.SetAlive();
  b.Reset();
  b.SetActive(true);
  ObjectPocket.RemoveBall(b);
  b.SetPosition(CVector3(x0, y0, 0.0));
}

void CPool::KillBall(int Id) {
  if (!ValidId(Id)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  ObjectPocket.AddBall(b);
  b.Reset();
  b.HideShadowLight();
  b.SetState(BallState::Pocket);
  b.SetPosition(CVector3(PocketController::EntryX, PocketController::EntryY, PocketController::Depth));
}

bool CPool::CheckOverlapBall(const CBall& BallCheck) const {
  for (const CBall& b : BallList)
    if (&b != &BallCheck && b.IsAlive() && (b.Position - BallCheck.Position).magnitude() <= 1.0) return true;
  return false;
}

bool CPool::CheckOverlapBall(int Id, const CVector3& Position) const {
  for (const CBall& b : BallList)
    if (b.Id != Id && b.IsAlive() && (b.Position - Position).magnitude() <= 1.0) return true;
  return false;
}

void CPool::Reset() {
  switch (PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
    case EPoolMode::Training:
      InitBall8();
      SetTableState(EPoolState::CueRotate);
      break;
    case EPoolMode::Arcade:
      InitBallFree();
      SetTableState(EPoolState::CueRotate);
      break;
    case EPoolMode::Online:
      InitBall8();
      SetTableState(EPoolState::None);
      break;
    case EPoolMode::Tutorial:
      InitBallTutorial();
      SetTableState(EPoolState::CueRotate);
      break;
    case EPoolMode::Replay:
      break;
  }
  IsFirstShoot = true;
  IsFirstFall = false;
  TargetId = -1;
  ObjectPocket.Reset();
  ResetForce();
  BallsFall.clear();
  BallsInPocket.clear();
  if (Listener) Listener->OnActionFinish(EActionType::Init);
  PlaySound(EPoolSound::Rack, 1.0);
}

void CPool::ShowCue() {
  if (ObjectCue) ObjectCue->SetVisible(true);
}
void CPool::HideCue() {
  if (ObjectCue) ObjectCue->SetVisible(false);
}
void CPool::ResetCue() {
  if (!ObjectCue) return;
  ObjectCue->SetVisible(true);
  ObjectCue->Reset();
}
void CPool::ResetSpin() {
  if (ObjectSpin) ObjectSpin->Reset();
  IsBall0Curve = false;
}
void CPool::ResetForce() {
  if (ObjectForce) ObjectForce->Reset();
}
void CPool::ShowHand() {
  if (View) View->ShowHand(BallList[0].Position + CVector3(0.63, -0.38, -2.0));
}
void CPool::HideHand() {
  if (View) View->HideHand();
}
void CPool::ShowForceBar(bool IsTutorial) {
  if (!ObjectForce) return;
  ObjectForce->SetActive(true);
  ObjectForce->PlayShowAnimation();
  ObjectForce->ShowForce(IsTutorial);
}
void CPool::HideForceBar() {
  if (ObjectForce && ObjectForce->IsActive()) ObjectForce->PlayHideAnimation();
}
void CPool::ShowGuide() {
  if (View) View->SetGuideVisible(true);
}
void CPool::HideGuide() {
  if (View) View->SetGuideVisible(false);
}

void CPool::ShowFxMiss(const std::vector<std::string>& Content, double x, double y) {
  if (!View || Content.empty()) return;
  const int i = CCommon::RandomNumber(0, static_cast<int>(Content.size()));
  View->ShowTextFx(EPoolTextFx::Miss, Content[static_cast<std::size_t>(i)], x, y + 1.5);
}
void CPool::ShowFxWinHole(const std::vector<std::string>& Content, double x, double y) {
  if (!View || Content.empty()) return;
  const int i = CCommon::RandomNumber(0, static_cast<int>(Content.size()));
  View->ShowTextFx(EPoolTextFx::WinHole, Content[static_cast<std::size_t>(i)], x, y);
}
void CPool::ShowFxFlyingText(const std::string& Content) {
  if (View) View->ShowTextFx(EPoolTextFx::FlyingText, Content, 0.0, -4.0);
}

void CPool::CopyStateFrom(const CPool& o) {
  auto mapBall = [this, &o](const CBall* b) { return &BallList[static_cast<std::size_t>(b - o.BallList.data())]; };
  for (int i = 0; i < BALL_COUNT; ++i) {
    CBall& d = BallList[static_cast<std::size_t>(i)];
    const CBall& s = o.BallList[static_cast<std::size_t>(i)];
    IBallView* view = d.View;
    d = s;
    d.View = view;
    d.DeltaTime = &CurrentDeltaTime;
    d.Hole = s.Hole ? &HoleList[static_cast<std::size_t>(s.Hole - o.HoleList.data())] : nullptr;
  }
  PositionList = o.PositionList;
  PoolMode = o.PoolMode;
  PoolState = o.PoolState;
  IsTouchBall = o.IsTouchBall;
  IsTouchCushion = o.IsTouchCushion;
  TouchCushionBalls = o.TouchCushionBalls;
  FirstTouchId = o.FirstTouchId;
  BallsFall.clear();
  for (const CBall* b : o.BallsFall) BallsFall.push_back(mapBall(b));
  BallsInPocket.clear();
  for (const CBall* b : o.BallsInPocket) BallsInPocket.push_back(mapBall(b));
  IsFirstShoot = o.IsFirstShoot;
  IsFirstFall = o.IsFirstFall;
  IsShootFoul = o.IsShootFoul;
  TargetId = o.TargetId;
  IsBall0Curve = o.IsBall0Curve;
  StepCount = o.StepCount;
  CurrentDeltaTime = o.CurrentDeltaTime;
  ObjectPocket.BallList.clear();
  for (const CBall* b : o.ObjectPocket.BallList) ObjectPocket.BallList.push_back(mapBall(b));
}
