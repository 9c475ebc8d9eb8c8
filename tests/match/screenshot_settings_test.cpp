// `rackmoor --mode single1 --screenshot FILE` with the player's colour-blind and left-handed
// settings stored, against a run with neither: the balls gain their patterns and large numbers,
// and the power bar and spin button change sides.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/png_read.h"
#include "support/run_command.h"

namespace {

using testsupport::ShellQuote;

// A settled first picture: the open cloth left of the rack plain green and the rack drawn. On a
// loaded machine the first frames can come before the balls, which these settings do not change;
// such a shot is taken again. (A pale full-width wash across the table once came from a guide line
// of no length drawn at its picture's own size; the back end now draws such a picture as nothing.)
bool Settled(const std::filesystem::path& png) {
  testsupport::PngImage img(png);
  if (!img.IsSize(1280, 720)) return true;  // the caller reports it
  auto cloth = [&img](int x, int y) {
    const auto p = img.PixelAt(x, y);
    return p.g > p.r + 40 && p.g > p.b + 20;
  };
  // Plain cloth, not merely greenish: even a faint wash lifts the red.
  for (int x : {200, 640, 760, 1060})
    for (int y : {250, 330, 480}) {
      const auto p = img.PixelAt(x, y);
      if (p.r > 50 || p.g < 100 || p.g > 150 || p.b > 90) return false;
    }
  int balls = 0;
  for (int y = 280; y < 440; ++y)
    for (int x = 870; x < 1015; ++x) balls += !cloth(x, y);
  return balls > 6000;
}

// One screenshot run with these settings stored before the start.
struct SettingsShot {
  explicit SettingsShot(const std::string& settingsJson) {
    std::filesystem::create_directories(Home.Path() / "config/rackmoor");
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::ofstream(Home.Path() / "config/rackmoor/settings.json") << settingsJson;
      Run = testsupport::RunGame(Home.Path(), "--mode single1 --screenshot " + ShellQuote(Png.string()));
      if (Run.status != 0 || Settled(Png)) break;
    }
  }
  testsupport::TempDir Home{"rackmoor-settings-shot"};
  std::filesystem::path Png = Home.Path() / "shot.png";
  testsupport::CommandResult Run{-1, {}};
};

class Shot : public testsupport::PngImage {
 public:
  using PngImage::PngImage;
  // Pixels whose r+g+b passes `level` in the rectangle.
  int Bright(int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Sum(x, y) > level;
    return n;
  }
  // Pixels that differ from the plain screen background in the rectangle.
  int NotBackground(int x0, int y0, int x1, int y1) const {
    const int bg = Sum(640, 8);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += std::abs(Sum(x, y) - bg) > 30;
    return n;
  }
};

constexpr const char* kPlain = R"({"TutorialCompeleted": 1})";

TEST(SettingsScreenshot, LeftHandedMovesThePowerBarAndSpinButton) {
  const SettingsShot plain(kPlain), left(R"({"TutorialCompeleted": 1, "LeftHanded": 1})");
  ASSERT_EQ(plain.Run.status, 0) << plain.Run.out;
  ASSERT_EQ(left.Run.status, 0) << left.Run.out;
  Shot a(plain.Png), b(left.Png);
  ASSERT_TRUE(a.IsSize(1280, 720) && b.IsSize(1280, 720));
  // The bar: a tall frame on the left margin, or over the right margin's tray channel instead
  // ("POWER" above it).
  EXPECT_GT(a.NotBackground(4, 200, 56, 340), 1500);
  EXPECT_GT(a.Bright(4, 206, 52, 222, 500), 20);
  EXPECT_GT(b.Bright(1228, 206, 1278, 222, 500), 20);
  EXPECT_LT(a.Bright(1228, 206, 1278, 222, 500), 5);
  // The spin button (a white cue ball): top right, or down the left edge under the back button.
  EXPECT_GT(a.Bright(1212, 40, 1252, 80, 600), 600);
  EXPECT_GT(b.Bright(28, 96, 68, 136, 600), 600);
  EXPECT_LT(b.Bright(1212, 40, 1252, 80, 600), 100);
}

TEST(SettingsScreenshot, ColourBlindBallsCarryPatternsAndLargeNumbers) {
  const SettingsShot plain(kPlain), patterned(R"({"TutorialCompeleted": 1, "ColorBlind": 1})");
  ASSERT_EQ(plain.Run.status, 0) << plain.Run.out;
  ASSERT_EQ(patterned.Run.status, 0) << patterned.Run.out;
  Shot a(plain.Png), b(patterned.Png);
  ASSERT_TRUE(a.IsSize(1280, 720) && b.IsSize(1280, 720));
  // The rack, whatever its order: the large number discs and the light patterns on the dark balls
  // turn many more of its pixels near white.
  const int classic = a.Bright(860, 270, 1020, 445, 600), cb = b.Bright(860, 270, 1020, 445, 600);
  EXPECT_GT(cb, classic * 6 / 5) << classic << " " << cb;
  // The rest of the screen is the same picture.
  EXPECT_NEAR(a.Bright(104, 10, 396, 75, 500), b.Bright(104, 10, 396, 75, 500), 30);
}

}  // namespace
