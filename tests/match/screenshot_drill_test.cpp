// Drill files as a player and a developer use them, through the real programs: `rackmoor --drill
// FILE --screenshot PNG` opens the training table as the drill left it (and a full tray keeps its
// last ball inside the housing), a bad drill stops the start with its fault, and
// `rackmoor-sim --shot FILE` sets up the same table from the same file.
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/png_read.h"
#include "support/run_command.h"

namespace {

using testsupport::ShellQuote;

struct Rec {
  int id;
  double x, y;
  int alive;
};

// The recorded-shot layout: int32 count, count x (int32 id, float64 x, float64 y, int32 alive),
// float64 fx, fy; little-endian (this machine's order).
void WriteDrill(const std::filesystem::path& p, const std::vector<Rec>& recs) {
  std::string out;
  auto put = [&out](const void* v, std::size_t n) { out.append(static_cast<const char*>(v), n); };
  const std::int32_t count = static_cast<std::int32_t>(recs.size());
  put(&count, 4);
  for (const Rec& r : recs) {
    const std::int32_t id = r.id, alive = r.alive;
    put(&id, 4);
    put(&r.x, 8);
    put(&r.y, 8);
    put(&alive, 4);
  }
  const double zero = 0;
  put(&zero, 8);
  put(&zero, 8);
  std::ofstream(p, std::ios::binary) << out;
}

// The cue ball on its own spot, every object ball in the tray: the tray as full as play fills it.
std::vector<Rec> FullTrayDrill() {
  std::vector<Rec> recs{{0, -10.0, 2.0, 1}};
  for (int id = 1; id < 16; ++id) recs.push_back({id, 0, 0, 0});
  return recs;
}

class Shot : public testsupport::PngImage {
 public:
  using PngImage::PngImage;
  // The pixel at a table position (the game's camera: 19.565332 units either side of x = 0 and
  // the table's centre line at y = -1.47 across the middle of the screen).
  testsupport::Rgb At(double x, double y) const {
    const double k = 1280 / (2 * 19.565332);
    return PixelAt(static_cast<int>(640 + x * k), static_cast<int>(360 - (y + 1.47) * k));
  }
};

TEST(DrillScreenshot, OpensTheTrainingTableAsTheDrillLeftIt) {
  testsupport::TempDir home{"rackmoor-drill-shot"};
  ASSERT_TRUE(home.Made());
  const auto drill = home.Path() / "full.rkshot", png = home.Path() / "drill.png";
  WriteDrill(drill, FullTrayDrill());
  const auto run = testsupport::RunGame(home.Path(), "--drill " + ShellQuote(drill.string()) + " --screenshot " +
                                                         ShellQuote(png.string()));
  ASSERT_EQ(run.status, 0) << run.out;
  Shot shot(png);
  ASSERT_TRUE(shot.IsSize(1280, 720));
  // The cue ball where the drill put it, nearly white; the rack's place is open cloth.
  const auto ball = shot.At(-10.0 - 0.15, 2.0 + 0.2);
  EXPECT_GT(ball.r + ball.g + ball.b, 600);
  const auto cloth = shot.At(7.45, -1.47);
  EXPECT_GT(cloth.g, cloth.r + 40);
  // Fifteen balls stand in the column, the top one in slot 14 (its white cap shows) ...
  const auto top = shot.At(18.17, 14 - 9.32 + 0.38);
  EXPECT_GT(top.r + top.g + top.b, 450);
  // ... and none above it, over the housing's rim.
  for (double y : {5.45, 5.68, 5.95}) {
    const auto rim = shot.At(18.17, y);
    EXPECT_LT(rim.r + rim.g + rim.b, 330) << "y " << y;
  }
}

TEST(DrillStart, ABadDrillStopsTheStartWithItsFault) {
  testsupport::TempDir home{"rackmoor-drill-bad"};
  ASSERT_TRUE(home.Made());
  const auto missing = home.Path() / "missing.rkshot", cut = home.Path() / "cut.rkshot";
  WriteDrill(cut, FullTrayDrill());
  std::filesystem::resize_file(cut, 150);
  struct Case {
    std::filesystem::path file;
    const char* says;
  } cases[] = {{missing, "no drill at"}, {cut, "file ends inside record 6"}};
  for (const Case& c : cases) {
    const auto run = testsupport::RunGame(home.Path(), "--drill " + ShellQuote(c.file.string()) + " --screenshot " +
                                                           ShellQuote((home.Path() / "x.png").string()));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "x.png"));
  }
}

TEST(DrillSim, RackmoorSimSetsUpTheSameTable) {
  testsupport::TempDir home{"rackmoor-drill-sim"};
  ASSERT_TRUE(home.Made());
  std::vector<Rec> recs = FullTrayDrill();
  // A few balls back on the cloth at odd spots.
  recs[8] = {8, 3.123456789012345, -4.987654321098765, 1};
  recs[3] = {3, -0.5, 4.25, 1};
  recs[12] = {12, 12.75, -8.125, 1};
  const auto drill = home.Path() / "drill.rkshot";
  WriteDrill(drill, recs);
  const auto run = testsupport::RunCommand(ShellQuote(RACKMOOR_BINARY_DIR "/tools/rackmoor-sim") + " --shot " +
                                           ShellQuote(drill.string()));
  ASSERT_EQ(run.status, 0) << run.out;
  const auto j = nlohmann::json::parse(run.out);
  ASSERT_EQ(j["balls"].size(), 16u);
  for (const Rec& r : recs) {
    const auto& b = j["balls"][static_cast<std::size_t>(r.id)];
    EXPECT_EQ(b["id"], r.id);
    if (r.alive) {
      EXPECT_EQ(b["state"], "Alive") << r.id;
      EXPECT_EQ(b["x"].get<double>(), r.x) << r.id;
      EXPECT_EQ(b["y"].get<double>(), r.y) << r.id;
    } else {
      EXPECT_EQ(b["state"], "Pocket") << r.id;
    }
  }
}

}  // namespace
