#include "physics/table_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <map>
#include <tuple>

#include "physics/common_geometry.h"
#include "physics/geometry_checks.h"
#include "physics/pool.h"

namespace physics {

namespace {
// Tables built from the same outline and pockets share one build: the grid costs milliseconds, and
// the referee and the bot build tables often. Keyed by the exact bits of what the build reads.
struct BuiltGeometry {
  std::array<CVector3, kEdgeCount> points;
  std::array<CHole, kHoleCount> holes;
  TableGeometry geometry;
};
bool SameBits(const std::array<CVector3, kEdgeCount>& a, const std::array<CVector3, kEdgeCount>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(a)) == 0;
}
bool SameHoles(const std::array<CHole, kHoleCount>& a, const std::array<CHole, kHoleCount>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i].Radius, &b[i].Radius, sizeof(double)) != 0 ||
        std::memcmp(&a[i].Position, &b[i].Position, sizeof(CVector3)) != 0)
      return false;
  return true;
}
std::mutex g_builtMutex;
std::deque<BuiltGeometry> g_built;  // newest first, a few layouts at most
constexpr std::size_t kMaxBuilt = 8;
}  // namespace

void TableGeometry::Build(const std::array<CVector3, kEdgeCount>& PointList, const std::array<CHole, kHoleCount>& HoleList) {
  {
    std::lock_guard<std::mutex> lock(g_builtMutex);
    for (const BuiltGeometry& b : g_built)
      if (SameBits(b.points, PointList) && SameHoles(b.holes, HoleList)) {
        *this = b.geometry;
        return;
      }
  }
  BuildNew(PointList, HoleList);
  std::lock_guard<std::mutex> lock(g_builtMutex);
  g_built.push_front(BuiltGeometry{PointList, HoleList, *this});
  if (g_built.size() > kMaxBuilt) g_built.pop_back();
}

void TableGeometry::BuildNew(const std::array<CVector3, kEdgeCount>& PointList, const std::array<CHole, kHoleCount>& HoleList) {
  for (int i = 1; i < kEdgeCount; ++i) {
    const CVector3& p1 = PointList[static_cast<std::size_t>(i - 1)];
    const CVector3& p2 = PointList[static_cast<std::size_t>(i)];
    Segment& s = segments[static_cast<std::size_t>(i - 1)];
    s.n = CVector3::Cross(p2 - p1, CVector3::forward).normalized();
    s.a = p1 + s.n * 0.5;
    s.c = p2 + s.n * 0.5;
    s.length = std::hypot(s.c.x - s.a.x, s.c.y - s.a.y);
    s.ux = s.length > 0 ? (s.c.x - s.a.x) / s.length : 0.0;
    s.uy = s.length > 0 ? (s.c.y - s.a.y) / s.length : 0.0;
  }
  for (int i = 0; i < kEdgeCount; ++i) {
    const CVector3& P = PointList[static_cast<std::size_t>(i)];
    const CVector3& Pp = PointList[static_cast<std::size_t>(i == 0 ? 39 : i - 1)];
    const CVector3& Pn = PointList[static_cast<std::size_t>(i == 40 ? 1 : i + 1)];
    Vertex& v = vertices[static_cast<std::size_t>(i)];
    v.p = P;
    v.n1 = CVector3::Cross(P - Pp, CVector3::forward).normalized();
    v.n2 = CVector3::Cross(Pn - P, CVector3::forward).normalized();
    v.toPrev = Pp - P;
    v.toNext = Pn - P;
    v.normalsAngle = CCommon::GetAngle(v.n1, v.n2);
  }
  lastVertexRepeatsFirst = PointList[40] == PointList[0];

  // A cell lists a segment when a ball in it could reach the segment's contact line within
  // kGridTravel, or could lie behind that line within its extent (the backward test); a vertex
  // when the ball could come within reach of its circle; a pocket when the ball centre could be
  // inside its radius. Every bound is widened, never narrowed.
  std::vector<Cell> full(static_cast<std::size_t>(kGridW * kGridH), Cell{});
  const double half = kGridCell * 0.5, halfDiag = kGridCell * 0.7071067811865476 + kReach;
  for (int gy = 0; gy < kGridH; ++gy) {
    for (int gx = 0; gx < kGridW; ++gx) {
      Cell& cell = full[static_cast<std::size_t>(gy * kGridW + gx)];
      const double x0 = kGridX0 + gx * kGridCell, y0 = kGridY0 + gy * kGridCell;
      const geometry_checks::Vec centre{x0 + half, y0 + half};
      for (int i = 0; i < kEdgeCount - 1; ++i) {
        const Segment& s = segments[static_cast<std::size_t>(i)];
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
      for (int i = 0; i < kEdgeCount; ++i) {
        const Vertex& v = vertices[static_cast<std::size_t>(i)];
        // The corner test's point lies within 0.71 of the vertex (0.5 on the circle; a near-tangent
        // line gives the foot of the perpendicular, at most sqrt(0.5) away).
        const double dx = centre.x - v.p.x, dy = centre.y - v.p.y;
        if (std::sqrt(dx * dx + dy * dy) - halfDiag <= kGridTravel + 0.75)
          cell.vertices |= std::uint64_t{1} << i;
      }
      for (int h = 0; h < kHoleCount; ++h) {
        const CHole& H = HoleList[static_cast<std::size_t>(h)];
        const double dx = centre.x - H.Position.x, dy = centre.y - H.Position.y;
        if (std::sqrt(dx * dx + dy * dy) - halfDiag <= H.Radius + 10 * kReach)
          cell.holes |= 1u << h;
      }
    }
  }
  cells.assign(1, Cell{});
  grid.assign(full.size(), 0);
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>, std::uint16_t> index{{{0, 0, 0}, 0}};
  for (std::size_t i = 0; i < full.size(); ++i) {
    const Cell& c = full[i];
    const auto [it, added] = index.try_emplace({c.segments, c.vertices, c.holes}, static_cast<std::uint16_t>(cells.size()));
    if (added) cells.push_back(c);
    // More distinct cells than the code holds would be a grid far finer than this one.
    if (it->second > kCodeIndex) std::abort();
    grid[i] = static_cast<std::uint16_t>(it->second | (c.holes ? kCodeHoles : 0) | (c.segments || c.vertices ? kCodeRails : 0));
  }
}

}  // namespace physics

namespace {
// Pocket mouth rows: the two outline markers where the cushion faces end on either side.
constexpr int kHoleSegmentMarkers[CPool::HOLE_COUNT][2] = {{37, 3}, {4, 9}, {10, 16}, {17, 23}, {24, 29}, {30, 36}};
}  // namespace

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
  geometry_.Build(PointList, HoleList);
  // A ball found outside every pocket may lie inside one of the new ones.
  for (CBall& b : BallList) b.Settled = false;
}
