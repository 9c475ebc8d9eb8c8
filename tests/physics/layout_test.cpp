/*
 * Checks the table layout reader from both ends. The shipped file is loaded, handed to a CPool and
 * measured against the geometry expected of the frame. The refusals start from the same good text,
 * spoil it in one respect per case and expect ParseTableLayout to return Ok false with a message
 * naming the file and the fault. Rounding of coordinates is tested on its own, with exact
 * comparisons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "physics/geometry_checks.h"
#include "physics/pool.h"
#include "test_table.h"

namespace {

TEST(Layout, ShippedLayoutLoadsAndMeetsTheFrame) {
  const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
  ASSERT_TRUE(r.Ok) << r.Error;
  CPool pool(r.Layout);
  // Centred on y = -1.47: the long rails are symmetric about it.
  EXPECT_NEAR(pool.PointList[3].y + pool.PointList[23].y, 2 * -1.47, 1e-9);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(pool.PointList[i].z, 0.0);
  // The six straight cushion faces are the long stretches; pocket jaws are short.
  for (int i : {3, 9, 16, 23, 29, 36}) {
    // Face i runs from vertex i to vertex i + 1, so the last one, 36, still ends inside the 41
    // vertices, at 37.
    const double len = (pool.PointList[i + 1] - pool.PointList[i]).magnitude();
    EXPECT_GT(len, 10.0) << "cushion face " << i << "-" << i + 1;
  }
  for (int r0 = 0; r0 < 6; ++r0)
    for (int k = 0; k < 2; ++k) EXPECT_NE(pool.HoleSegmentList[r0][k], CVector3::zero);
  EXPECT_EQ(pool.HoleSegmentList[0][0], pool.EdgeList[37]);
  EXPECT_EQ(pool.HoleSegmentList[5][1], pool.EdgeList[36]);
}

TEST(Layout, OutlineIsRoundedToTwoDecimalsHalfToEven) {
  // 1.125 and 1.375 are exact in binary, so these are true ties: 112.5 goes to the even 112 and
  // 137.5 to the even 138. Rounding half up would give 1.13 for the first.
  EXPECT_EQ(geometry_checks::Round2(1.125f), 1.12);
  EXPECT_EQ(geometry_checks::Round2(1.375f), 1.38);
  // 1.135f widens to 1.13499999046..., so it rounds down.
  EXPECT_EQ(geometry_checks::Round2(1.135f), 1.13);
  EXPECT_EQ(geometry_checks::Round2(-15.3f), -15.3);
}

// Swaps only the first occurrence of line. The text must match the shipped file character for
// character, so editing a vertex, ball or tuning line there means editing the cases that quote it.
std::string Replace(std::string text, const std::string& line, const std::string& with) {
  const auto at = text.find(line);
  EXPECT_NE(at, std::string::npos) << line;
  return text.replace(at, line.size(), with);
}

TEST(Layout, MalformedLayoutsAreRefusedNamingTheFault) {
  const std::string good = LayoutText();
  // message is a regular expression, hence the escaped brackets. The wrong orientation case swaps
  // x and y of each vertex, which mirrors the outline and so reverses its winding while leaving it
  // closed.
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"missing vertex", Replace(good, "edge 7 0.55 7.58\n", ""), "wrong vertex count: 40 outline vertices, expected 41 \\(edge 7"},
      {"extra vertex", good + "edge 41 0 0\n", "line [0-9]+: wrong vertex count"},
      {"huge vertex index", good + "edge 99999999999999999999 0 0\n", "line [0-9]+: wrong vertex count"},
      {"open outline", Replace(good, "edge 40 -15.79 6.67", "edge 40 -15.79 6.68"), "open outline"},
      {"wrong orientation", std::regex_replace(good, std::regex("edge ([0-9]+) (-?[0-9.]+) (-?[0-9.]+)"), "edge $1 $3 $2"),
       "wrong orientation"},
      {"pocket inside", Replace(good, "hole 1 0.000 6.630 0.85", "hole 1 0.000 2.900 0.85"),
       "pocket 1 at \\(0, 2.9[0-9]*\\) lies inside the rectangle"},
      {"NaN", Replace(good, "edge 7 0.55 7.58", "edge 7 nan 7.58"), "line [0-9]+: edge x: not a finite number"},
      {"infinite", Replace(good, "tuning 0.5 0.4 0.99 0.02", "tuning inf 0.4 0.99 0.02"), "friction: not a finite number"},
      {"text", Replace(good, "edge 7 0.55 7.58", "edge 7 0.55 x"), "edge y: not a number: \"x\""},
      {"duplicate", good + "ball 3 0 0\n", "ball 3 given twice"},
      {"unknown keyword", good + "pocket 1 2 3\n", "unknown keyword \"pocket\""},
      {"no header", good.substr(good.find('\n') + 1), "must start with \"rackmoor-table 1\""},
      {"missing hole", Replace(good, "hole 4 0.000 -9.570 0.85\n", ""), "hole 4 is missing"},
      {"tiny pocket", Replace(good, "hole 4 0.000 -9.570 0.85", "hole 4 0.000 -9.570 0.4"), "pocket 4 radius 0.4 out of range"},
      {"ball off the cloth", Replace(good, "ball 5 10.1000 0.0600", "ball 5 10.1000 5.9"), "free layout ball 5 .* from the outline"},
      {"gaining contact", Replace(good, "tuning 0.5 0.4 0.99 0.02", "tuning 0.5 0.4 0.5 0.6"), "inertial 0.6 out of range"},
      {"crossing outline", Replace(Replace(good, "edge 5 -1.10 6.63", "edge 5 1.10 6.63"), "edge 8 1.10 6.63", "edge 8 -1.10 6.63"),
       "outline crosses itself: segment 4-5 meets segment 8-9"},
      {"spike into the cloth", Replace(good, "edge 6 -0.55 7.58", "edge 6 -0.55 -10"), "table centre .* from the outline"},
  };
  for (const auto& c : cases) {
    const TableLayoutResult r = ParseTableLayout(c.text, "layout.txt");
    EXPECT_FALSE(r.Ok) << c.what;
    EXPECT_TRUE(std::regex_search(r.Error, std::regex(c.message))) << c.what << ": " << r.Error;
    // rfind with start 0 can match only at the very beginning, so this tests for a prefix.
    EXPECT_EQ(r.Error.rfind("layout.txt", 0), 0u) << c.what << ": the message names the file";
  }
  EXPECT_FALSE(LoadTableLayout("/nonexistent/layout.txt").Ok);
}

}  // namespace
