/*
 * Table-driven checks of the helpers that turn money, durations, Elo, experience and version
 * strings into text or numbers. Most tests hold rows of input and expected result, and one loop
 * passes them to the function; EXPECT rather than ASSERT lets the remaining rows run after a
 * failure. The rows favour the two sides of a boundary, negative numbers, the int limits and
 * non-finite doubles. The tests share only the two constants below, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "model/app_version.h"
#include "model/common.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The amount is floored first and shortened after: 1000.7 becomes 1000 and prints as 1K, while
// -0.5 becomes -1. M is used when a million divides the whole amount, otherwise K when a thousand
// does, so 2500000 gives 2,500K and 1001 keeps its digits. Negative amounts are grouped but not
// shortened, and NaN and the infinities print as 0.
TEST(MoneyFormat, Cases) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.4, "0"},
      {999.99, "999"},
      {1000, "1K"},
      {1000.7, "1K"},
      {1001, "1,001"},
      {1234, "1,234"},
      {250, "250"},
      {5000, "5K"},
      {999999, "999,999"},
      {1000000, "1M"},
      {2000000, "2M"},
      {2500000, "2,500K"},
      {1234567, "1,234,567"},
      {1234567000, "1,234,567K"},
      {1e15, "1,000,000,000M"},
      {-5000, "-5,000"},
      {-1000000, "-1,000,000"},
      {-0.5, "-1"},
      {-999.5, "-1,000"},
      {-1234567, "-1,234,567"},
      {kNaN, "0"},
      {kInf, "0"},
      {-kInf, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(CCommon::MoneyFormat(c.in), c.out) << "input " << c.in;
}

// The extreme doubles are whole numbers with hundreds of digits; they must still come out whole,
// grouped and without a fraction.
TEST(MoneyFormat, ExtremeValuesStayWellFormed) {
  // The literal ending in 993 is 2^53 + 1, which a double cannot hold, so the value passed in ends
  // in 992.
  for (double v : {DBL_MAX, -DBL_MAX, 1e300, 9007199254740993.0, DBL_MIN, -DBL_MIN}) {
    std::string s = CCommon::MoneyFormat(v);
    ASSERT_FALSE(s.empty());
    std::size_t i = (s[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    for (; i < s.size(); ++i) {
      char ch = s[i];
      if (ch == 'K' || ch == 'M') {
        EXPECT_EQ(i, s.size() - 1) << s;
      } else if (ch == ',') {
        // Counted from the comma to the end, groups of three digits plus their commas make a
        // multiple of four: 4 for 1,234. A suffix adds one, as in 2,500K, where the distance is 5.
        EXPECT_EQ((s.size() - i) % 4, (s.back() == 'K' || s.back() == 'M') ? 1u : 0u) << s;
      } else {
        EXPECT_TRUE(ch >= '0' && ch <= '9') << s;
        ++digits;
      }
    }
    EXPECT_GT(digits, 0u);
  }
  EXPECT_EQ(CCommon::MoneyFormat(DBL_MIN), "0");
  EXPECT_EQ(CCommon::MoneyFormat(-DBL_MIN), "-1");
  EXPECT_EQ(CCommon::MoneyFormat(DBL_MAX).size(), 309u + 102u);  // 309 digits, 102 commas
}

// Seconds are cut, not rounded, and minutes never roll over into hours: 6061 is 101 minutes and 1
// second. Negative and non-finite times read as zero.
TEST(TimeFormatShort, Cases) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {
      {0, "00:00"},     {0.5, "00:00"},   {9.99, "00:09"},   {59.9, "00:59"},
      {60, "01:00"},    {125, "02:05"},   {300, "05:00"},    {3600, "60:00"},
      {5999.99, "99:59"}, {6000, "100:00"}, {6061, "101:01"},
      {-5, "00:00"},    {-0.0, "00:00"},  {-1e300, "00:00"},
      {kNaN, "00:00"},  {kInf, "00:00"},  {-kInf, "00:00"},
      {static_cast<double>(INT_MIN), "00:00"},
      {static_cast<double>(INT_MAX), "35791394:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(CCommon::TimeFormatShort(c.in), c.out) << "input " << c.in;
}

TEST(TimeFormatShort, HugeTimeIsWrittenInFull) {
  std::string s = CCommon::TimeFormatShort(DBL_MAX);
  // Guards the index below: with fewer than three characters, size() - 3 would wrap round to a
  // huge unsigned value.
  ASSERT_GT(s.size(), 3u);
  EXPECT_EQ(s[s.size() - 3], ':');
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i != s.size() - 3) {
      EXPECT_TRUE(s[i] >= '0' && s[i] <= '9') << s;
    }
  }
}

// Unlike the short form, this one splits off hours and pads nothing: 3725 is 1 hour, 2 minutes and
// 5 seconds, written 1:2:5.
TEST(TimeFormat, Cases) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {
      {0, "0:0:0"},   {59.9, "0:0:59"}, {3600, "1:0:0"}, {3725, "1:2:5"},
      {86399, "23:59:59"}, {-1, "0:0:0"}, {kNaN, "0:0:0"}, {kInf, "0:0:0"},
  };
  for (const Case& c : cases) EXPECT_EQ(CCommon::TimeFormat(c.in), c.out) << "input " << c.in;
}

// A tier's upper bound belongs to that tier, so 1200 is still tier 2 and 1201 starts tier 3. The
// ends are open: INT_MIN gives 0 and INT_MAX gives 8.
TEST(EloTiers, LevelByEloAtEveryBoundary) {
  struct Case {
    int elo;
    int tier;
  };
  const Case cases[] = {
      {INT_MIN, 0}, {-1, 0},   {0, 0},    {1000, 0}, {1001, 1}, {1100, 1}, {1101, 2},
      {1200, 2},    {1201, 3}, {1300, 3}, {1301, 4}, {1500, 4}, {1501, 5}, {1700, 5},
      {1701, 6},    {1900, 6}, {1901, 7}, {2100, 7}, {2101, 8}, {INT_MAX, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(CCommon::GetLevelByElo(c.elo), c.tier) << "elo " << c.elo;
}

TEST(EloTiers, Names) {
  const char* names[] = {"Iron",    "Bronze", "Silver",      "Gold",      "Platinum",
                         "Diamond", "Master", "Grandmaster", "Challenger"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(CCommon::GetLevelName(i), names[i]);
  // An index outside 0 to 8 yields an empty name instead of reading past the table.
  for (int bad : {-1, 9, 10, INT_MIN, INT_MAX}) EXPECT_EQ(CCommon::GetLevelName(bad), "") << bad;
  EXPECT_EQ(CCommon::GetLevelName(CCommon::GetLevelByElo(1205)), "Gold");
}

// Reaching a threshold is not enough, it must be passed: 100 is level 1 and 101 is level 2. The
// result stays within 1 and 99, even for negative experience.
TEST(Levels, LevelByExp) {
  struct Case {
    int exp;
    int level;
  };
  const Case cases[] = {
      {INT_MIN, 1},        {-1, 1},        {0, 1},         {1, 1},          {2, 1},
      {100, 1},            {101, 2},       {210, 2},       {211, 3},        {2264, 9},
      {2265, 10},          {829729504, 97}, {829729505, 98}, {1037362880, 98}, {1037362881, 99},
      {INT_MAX, 99},
  };
  for (const Case& c : cases) EXPECT_EQ(CCommon::GetLevelByExp(c.exp), c.level) << "exp " << c.exp;
}

// Equal neighbours fail too, since they would leave a level without a range of its own.
TEST(Levels, TableIsStrictlyAscending) {
  for (std::size_t i = 1; i < CCommon::LEVEL_EXP.size(); ++i)
    EXPECT_LT(CCommon::LEVEL_EXP[i - 1], CCommon::LEVEL_EXP[i]) << "entry " << i;
}

TEST(AppVersionParse, Cases) {
  struct Case {
    const char* in;
    int x, y, z;
  };
  const Case cases[] = {
      {"1.2.3", 1, 2, 3},      {"0.0.0", 0, 0, 0},        {"10.20.300", 10, 20, 300},
      {"1.2", -1, -1, -1},     {"1", -1, -1, -1},         {"", -1, -1, -1},
      {"1.2.3.4", -1, -1, -1}, {"1.2.3.", -1, -1, -1},    {"1..3", -1, -1, -1},
      {"a.b.c", -1, -1, -1},   {"1.2.x", -1, -1, -1},     {"-1.2.3", -1, -1, -1},
      {" 1.2.3", -1, -1, -1},  {"1.2.99999999999", -1, -1, -1},
      {"2147483647.0.1", 2147483647, 0, 1},
  };
  for (const Case& c : cases) {
    // A new object per row keeps numbers from an earlier parse out of this result.
    AppVersion v;
    v.Parse(c.in);
    EXPECT_EQ(v.x, c.x) << '"' << c.in << '"';
    EXPECT_EQ(v.y, c.y) << '"' << c.in << '"';
    EXPECT_EQ(v.z, c.z) << '"' << c.in << '"';
  }
}

}  // namespace
