// Derived geometry: what the collision pass needs from the outline, computed once per table with
// the very operations the contact tests would otherwise repeat every step, and the rejection grid
// that tells a ball which rails and pockets it could possibly reach.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/ball.h"
#include "physics/vector.h"

namespace physics {

inline constexpr int kEdgeCount = 41;  // outline markers; 40 lies on 0
inline constexpr int kHoleCount = 6;

// Margin of the conservative rejections: far above the rounding of any test (coordinates are
// tens of units, rounding 1e-14) and far below any distance that matters.
inline constexpr double kReach = 1e-6;
inline constexpr std::uint64_t kAllSegments = (std::uint64_t{1} << (kEdgeCount - 1)) - 1;
inline constexpr std::uint64_t kAllVertices = (std::uint64_t{1} << kEdgeCount) - 1;
inline constexpr std::uint32_t kAllHoles = (1u << kHoleCount) - 1;

inline int PopLowest(std::uint64_t& mask) {
  const int i = __builtin_ctzll(mask);
  mask &= mask - 1;
  return i;
}

// One outline segment moved inward by a radius: the line a ball centre must not cross.
struct Segment {
  CVector3 a, c, n;
  double ux = 0, uy = 0, length = 0;  // unit direction a->c and its length
};

// One outline vertex with the inward normals of the segments meeting there.
struct Vertex {
  CVector3 p, n1, n2, toPrev, toNext;
  double normalsAngle = 0;  // GetAngle(n1, n2)
};

// A cell of the rejection grid: what a ball whose centre lies in the cell, travelling at most
// kGridTravel in this step, could possibly touch. Bit i stands for segment i+1 (from PointList[i]
// to PointList[i+1]), vertex i, pocket i.
struct Cell {
  std::uint64_t segments = 0;
  std::uint64_t vertices = 0;
  std::uint32_t holes = 0;
};

struct TableGeometry {
  // Half-unit cells for the travel of a full-power stroke (0.5 a step, a little more in single
  // precision): a ball rolling more than a ball's width from every cushion tests none.
  static constexpr double kGridX0 = -20.0, kGridY0 = -14.0, kGridCell = 0.5;
  static constexpr int kGridW = 80, kGridH = 52;
  static constexpr double kGridTravel = 0.55;

  std::array<Segment, kEdgeCount - 1> segments{};
  std::array<Vertex, kEdgeCount> vertices{};
  // The grid holds a cell code: an index into the distinct cells (0 is the empty cell, everywhere
  // well inside the cushions) and two flags saying whether the cell lists a pocket or a rail, so
  // that the per-ball lookup reads two bytes from a table that stays in cache, and reads the cell
  // itself only when there is something in it.
  static constexpr std::uint16_t kCodeHoles = 0x8000, kCodeRails = 0x4000, kCodeIndex = 0x3fff;
  static constexpr std::uint16_t kCodeOutside = 0xffff;  // outside the grid: test everything
  std::vector<Cell> cells;
  std::vector<std::uint16_t> grid;
  // Vertex 40 on vertex 0 is the same test with the same neighbours.
  bool lastVertexRepeatsFirst = false;

  // From the rounded outline and the pockets (a copy of an earlier build from the same ones).
  void Build(const std::array<CVector3, kEdgeCount>& points, const std::array<CHole, kHoleCount>& holes);
  void BuildNew(const std::array<CVector3, kEdgeCount>& points, const std::array<CHole, kHoleCount>& holes);
  // The cell of a centre, or null outside the grid (NaN included): such a ball gets the full scan.
  std::uint16_t CellCode(const CVector3& p) const {
    const double fx = (p.x - kGridX0) / kGridCell, fy = (p.y - kGridY0) / kGridCell;
    if (!(fx >= 0.0 && fx < kGridW && fy >= 0.0 && fy < kGridH)) return kCodeOutside;
    return grid[static_cast<std::size_t>(static_cast<int>(fy) * kGridW + static_cast<int>(fx))];
  }
  // The cell of a code, or null outside the grid.
  const Cell* CellOf(std::uint16_t code) const { return code == kCodeOutside ? nullptr : &cells[code & kCodeIndex]; }
  const Cell* FindCell(const CVector3& p) const { return CellOf(CellCode(p)); }
};

}  // namespace physics
