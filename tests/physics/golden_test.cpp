// Recomputes the end state of a fixed set of seeded racks and strikes and compares it, byte for
// byte, with tests/physics/golden_shots.txt. A change that alters any trajectory fails here; such
// a change must regenerate the file on purpose (see docs/determinism.md):
//   RACKMOOR_REGENERATE_GOLDEN=1 build/tests/physics/physics_golden_test
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "physics/headless_links.h"
#include "physics/pool.h"
#include "physics/shot_runner.h"

namespace {

const std::string kGoldenPath = std::string(RACKMOOR_SOURCE_DIR) + "/tests/physics/golden_shots.txt";

struct Case {
  std::uint64_t seed = 0;
  double fx = 0, fy = 0, sx = 0, sy = 0;
};

// The case list: full-power breaks with small changes of angle and spin, then medium shots in all
// directions, then spin-heavy shots at the rack. Only used to (re)generate the file; the test reads
// the inputs back from the file so that it never depends on how they were made.
std::vector<Case> MakeCases() {
  std::vector<Case> out;
  const double pi = 3.141592653589793;
  for (int k = 0; k < 120; ++k) {
    Case c;
    c.seed = 1000 + static_cast<std::uint64_t>(k);
    double angle = 0, power = 60;
    if (k < 40) {
      angle = (k - 20) * 0.05;
      c.sx = ((k % 5) - 2) * 0.2;
      c.sy = ((k % 3) - 1) * 0.3;
    } else if (k < 80) {
      angle = (k - 40) * 9.0 + 4.5;
      power = 30 + (k % 5) * 5;
    } else {
      angle = ((k - 80) % 21 - 10) * 1.0;
      power = 45;
      const double sa = (k % 8) * 45.0 * pi / 180.0;
      c.sx = 0.8 * std::sin(sa);
      c.sy = 0.8 * std::cos(sa);
    }
    c.fx = power * std::cos(angle * pi / 180.0);
    c.fy = power * std::sin(angle * pi / 180.0);
    out.push_back(c);
  }
  return out;
}

std::string RunCase(const TableLayout& layout, const Case& c) {
  CPool pool(layout);
  pool.PoolMode = EPoolMode::Single2;
  pool.Start();
  CFixedSpin spin(CVector2(c.sx, c.sy));
  CFixedCue cue(0.5);
  pool.ObjectSpin = &spin;
  pool.ObjectCue = &cue;
  shot_runner::RackWithSeed(pool, c.seed);
  shot_runner::Strike(pool, CVector3(c.fx, c.fy, 0.0));
  if (!shot_runner::RunUntilShotEnds(pool, 100000)) return "did not end";
  return shot_runner::EndStateJson(pool);
}

std::string Inputs(const Case& c) {
  return std::to_string(c.seed) + " " + FormatDouble(c.fx) + " " + FormatDouble(c.fy) + " " + FormatDouble(c.sx) + " " +
         FormatDouble(c.sy);
}

TableLayout Layout() {
  const TableLayoutResult r = LoadTableLayout(std::string(RACKMOOR_DATA_DIR) + "/table_layout.txt");
  EXPECT_TRUE(r.Ok) << r.Error;
  return r.Layout;
}

// The first differing field of two JSON lines, for a readable failure.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  const std::size_t from = want.rfind('{', i) == std::string::npos ? 0 : want.rfind('{', i);
  return "expected ..." + want.substr(from, i - from + 60) + "\n     got ..." + got.substr(from, i - from + 60);
}

TEST(Golden, EndStatesMatchTheGoldenFile) {
  const TableLayout layout = Layout();
  if (const char* regen = std::getenv("RACKMOOR_REGENERATE_GOLDEN"); regen && std::string(regen) == "1") {
    std::ofstream out(kGoldenPath);
    out << "# seed fx fy spin_x spin_y | end state (spin strength 0.5); regenerate: see docs/determinism.md\n";
    for (const Case& c : MakeCases()) out << Inputs(c) << " | " << RunCase(layout, c) << "\n";
    GTEST_SKIP() << "regenerated " << kGoldenPath;
  }
  std::ifstream in(kGoldenPath);
  ASSERT_TRUE(in) << "missing " << kGoldenPath;
  std::string line;
  int cases = 0, mismatches = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find(" | ");
    ASSERT_NE(bar, std::string::npos) << "malformed golden line: " << line;
    std::istringstream head(line.substr(0, bar));
    Case c;
    ASSERT_TRUE(head >> c.seed >> c.fx >> c.fy >> c.sx >> c.sy) << "malformed golden inputs: " << line;
    const std::string want = line.substr(bar + 3);
    const std::string got = RunCase(layout, c);
    ++cases;
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << "case " << line.substr(0, bar) << " differs:\n" << FirstDifference(want, got);
    }
  }
  EXPECT_GE(cases, 100);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
