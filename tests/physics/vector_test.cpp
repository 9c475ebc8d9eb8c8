/*
 * Pins down the numerical behaviour of the vector, ray and quaternion types and of the CCommon
 * angle and geometry helpers. Inputs sit on the edges: lengths at the normalising threshold,
 * parallel and collinear lines, a tangent, an empty random range. Results are compared exactly
 * where the arithmetic must land on one value, and with a tolerance where trigonometry or division
 * may round. Apart from the random generator, which its own test seeds first, the tests share no
 * state and need no order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "physics/common_geometry.h"
#include "physics/vector.h"

namespace {

TEST(Vector, NormalizeUsesAStrictEpsilon) {
  // A length of exactly 1e-05 still counts as zero, and 1.00001e-05 on the next line is already
  // scaled to a unit vector.
  EXPECT_EQ(CVector3(0, 1e-05, 0).normalized(), CVector3::zero);
  EXPECT_EQ(CVector3(0, 1.00001e-05, 0).normalized(), CVector3(0, 1, 0));
  EXPECT_EQ(CVector2(0, 1e-05).normalized(), CVector2::zero);
  CVector3 v(3, 4, 0);
  v.Normalize();
  EXPECT_EQ(v, CVector3(0.6, 0.8, 0));
  // The ray normalises its direction on construction, so one of length 1e-06 becomes the zero
  // vector.
  EXPECT_EQ(CRay(CVector3(1, 1, 0), CVector3(0, 1e-06, 0)).direction, CVector3::zero);
}

TEST(Vector, AngleRoundsTheCosineToSinglePrecision) {
  struct Case {
    CVector3 from, to;
    double degrees, tolerance;
  } cases[] = {
      {{1, 0, 0}, {0, 0, 0}, 0.0, 0.0},
      {{0, 0, 0}, {0, 0, 0}, 0.0, 0.0},
      {{1, 0, 0}, {1, 0.0001, 0}, 0.0, 0.0},  // true angle 0.0057 degrees; the float cosine is 1
      {{1, 0, 0}, {0, 2, 0}, 90.0, 1e-12},
      {{1, 0, 0}, {-3, 0, 0}, 180.0, 1e-12},
  };
  for (const auto& c : cases) EXPECT_NEAR(CVector3::Angle(c.from, c.to), c.degrees, c.tolerance);
  // About 0.056 degrees instead of the true 0.0573.
  const double a = CVector3::Angle({1, 0, 0}, {1, 0.001, 0});
  // The cosine is about 1 - 5e-7. Floats just below 1 are 2^-24 apart, so it rounds to 1 - 8 *
  // 2^-24, whose arc cosine is about 0.05595 degrees.
  EXPECT_GT(a, 0.0555);
  EXPECT_LT(a, 0.0565);
  EXPECT_EQ(CVector2::Angle({1, 0}, {1, 0.001}), a);
  EXPECT_EQ(CCommon::GetAngle({1, 0, 0}, {1, 0.001, 0}), a * CCommon::Deg2Rad);
}

// Opposite vectors give 0 and not 180, so a zero result alone does not tell the same direction
// from the reverse one.
TEST(Vector, SignedAngleIsZeroForParallelAndOpposite) {
  EXPECT_EQ(CVector2::SignedAngle({0, 1}, {0, -1}), 0.0);
  EXPECT_EQ(CVector2::SignedAngle({2, 3}, {2, 3}), 0.0);
  EXPECT_NEAR(CVector2::SignedAngle({1, 0}, {0, 1}), 90.0, 1e-12);
  EXPECT_NEAR(CVector2::SignedAngle({1, 0}, {0, -1}), -90.0, 1e-12);
  EXPECT_NEAR(CVector3::SignedAngle({1, 0, 0}, {0, 1, 0}, CVector3::forward), 90.0, 1e-12);
  EXPECT_EQ(CVector3::SignedAngle({1, 0, 0}, {-1, 0, 0}, CVector3::forward), 0.0);
}

TEST(Vector, EqualityIsExactAndEqualsTreatsNanAsEqual) {
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so a comparison with any tolerance would wrongly
  // call these equal.
  EXPECT_NE(CVector3(0.1 + 0.2, 0, 0), CVector3(0.3, 0, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(CVector3(nan, 0, 0), CVector3(nan, 0, 0));
  EXPECT_TRUE(CVector3(nan, 0, 0).Equals(CVector3(nan, 0, 0)));
  EXPECT_EQ(CVector3(1, 2, 3).GetHashCode(), CVector3(1, 2, 3).GetHashCode());
  EXPECT_EQ(CVector3(1, 0.5, -2).ToString(), "[1,0.5,-2]");
}

TEST(Vector, CrossWithForwardTurnsAQuarterClockwise) {
  EXPECT_EQ(CVector3::Cross({3, 4, 0}, CVector3::forward), CVector3(4, -3, 0));
  EXPECT_EQ(CVector2(1, 0).Cross({0, 1}), 1.0);
  // The dot product with the normal is -1, so twice the normal is added: (1, -1) becomes (1, 1).
  EXPECT_EQ(CVector2::Reflect({1, -1}, {0, 1}), CVector2(1, 1));
  EXPECT_EQ(CVector2(1, 2) * 2.0f, CVector2(2, 4));
  EXPECT_EQ(0.5f * CVector2(1, 2), CVector2(0.5, 1));
}

TEST(Vector, QuaternionTurnsAboutTheNormal) {
  const CVector3 r = CQuaternion::AngleAxis(90, CVector3::forward) * CVector3(1, 0, 0);
  EXPECT_NEAR(r.x, 0, 1e-15);
  EXPECT_NEAR(r.y, 1, 1e-15);
  EXPECT_EQ(r.z, 0);
  const CVector3 s = CQuaternion::AngleAxis(-30, CVector3::forward) * CVector3(2, 1, 0);
  const double t = -30 * CCommon::Deg2Rad;
  EXPECT_NEAR(s.x, 2 * std::cos(t) - std::sin(t), 1e-14);
  EXPECT_NEAR(s.y, 2 * std::sin(t) + std::cos(t), 1e-14);
  // A zero axis yields the identity rotation, whatever the angle.
  EXPECT_EQ(CQuaternion::AngleAxis(45, CVector3::zero) * CVector3(1.5, -2, 3), CVector3(1.5, -2, 3));
}

TEST(Geometry, SegmentIntersection) {
  struct Case {
    CVector2 p1, p2, p3, p4;
    bool hit;
    CVector2 at;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
      {{0, 0}, {1, 0}, {1, 0}, {1, 5}, true, {1, 0}},      // touching at an endpoint
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {7, 7}},     // parallel, disjoint: point untouched
      {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {2, 0}},    // lines cross beyond segment A: point written
      {{0, 0}, {1, 0}, {0.5, 0.1}, {0.5, 2}, false, {0.5, 0}},  // beyond segment B
  };
  for (const auto& c : cases) {
    // No intersection in the table lies at (7, 7), so finding it afterwards proves the output was
    // left alone.
    CVector2 at(7, 7);
    EXPECT_EQ(CCommon::CheckLineSegmentIntersection(c.p1, c.p2, c.p3, c.p4, at), c.hit);
    EXPECT_NEAR(at.x, c.at.x, 1e-15);
    EXPECT_NEAR(at.y, c.at.y, 1e-15);
  }
  CVector2 at;
  EXPECT_FALSE(CCommon::CheckLineSegmentIntersection({0, 0}, {1, 0}, {2, 0}, {3, 0}, at));  // collinear: NaN
  // Unlike the parallel case above, the collinear one overwrites the point, so a caller must check
  // the result before using it.
  EXPECT_TRUE(std::isnan(at.x));
}

TEST(Geometry, LineCircleGivesTheEntryPoint) {
  EXPECT_TRUE(CCommon::CheckLineCircleIntersections({0, 0, 0}, 0.5, {1, 1, 0}, {1, 1, 0}).empty());
  const auto through = CCommon::CheckLineCircleIntersections({0, 0, 0}, 0.5, {-2, 0, 0}, {2, 0, 0});
  ASSERT_EQ(through.size(), 2);
  EXPECT_EQ(through[0], CVector3(-0.5, 0, 0));
  // Both elements hold the entry point; the exit at (0.5, 0, 0) is not reported.
  EXPECT_EQ(through[1], through[0]);
  const auto tangent = CCommon::CheckLineCircleIntersections({0, 0, 0}, 0.5, {-2, 0.5, 3}, {2, 0.5, 3});
  ASSERT_EQ(tangent.size(), 1);
  EXPECT_NEAR(tangent[0].x, 0, 1e-15);
  EXPECT_EQ(tangent[0].z, 0);
  EXPECT_TRUE(CCommon::CheckLineCircleIntersections({0, 0, 0}, 0.5, {-2, 0.6, 0}, {2, 0.6, 0}).empty());
  std::vector<CVector3> list{{9, 9, 9}};
  CCommon::CheckLineCircleIntersections({0, 0, 0}, 0.5, {0, -2, 0}, {0, 2, 0}, list);
  // The element put in beforehand is gone: the list is replaced, not appended to.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], CVector3(0, -0.5, 0));
}

TEST(Geometry, DistanceFromARayIgnoresItsStart) {
  const CRay ray({0, 0, 0}, {2, 0, 0});
  // The point lies behind the ray's start, yet the result is the perpendicular 3 to the infinite
  // line, not the 5.83 to the origin.
  EXPECT_EQ(CCommon::GetDistance({-5, 3, 0}, ray), 3.0);
  EXPECT_EQ(ray.GetPoint(2.5), CVector3(2.5, 0, 0));
}

TEST(Geometry, RandomNumberExcludesMax) {
  CCommon::SeedRandomNumber(42);
  EXPECT_EQ(CCommon::RandomNumber(3, 3), 3);
  std::unordered_set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = CCommon::RandomNumber(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
