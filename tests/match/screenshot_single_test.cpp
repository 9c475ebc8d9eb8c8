// `rackmoor --mode single1 --screenshot FILE` as a black box: both player panels sit on the top
// margin with their names, the own one on turn (full strength), the computer's dimmed, neither
// showing the rail beneath.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/png_read.h"
#include "support/run_command.h"

namespace {

class Shot : public testsupport::PngImage {
 public:
  using PngImage::PngImage;
  bool Ok() const { return IsSize(1280, 720); }
  // Pixels brighter than `level` (r+g+b) inside a screen rectangle: text and icons.
  int Bright(int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Sum(x, y) > level;
    return n;
  }
  // Pixels that differ from the plain screen background (dark navy) in the rectangle.
  int NotBackground(int x0, int y0, int x1, int y1) const {
    const int bg = Sum(640, 8);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += std::abs(Sum(x, y) - bg) > 30;
    return n;
  }
};

TEST(Single1Screenshot, ShowsBothPlayerPanels) {
  const testsupport::GameScreenshot taken("single1");
  ASSERT_EQ(taken.Run.status, 0) << taken.Run.out;
  Shot shot(taken.Png);
  ASSERT_TRUE(shot.Ok());
  // The strip between the panels is plain background.
  EXPECT_LT(shot.NotBackground(520, 4, 760, 30), 50);
  // Each panel covers its corner of the top margin: avatar, card, name and score.
  const int left = shot.NotBackground(104, 10, 396, 75), right = shot.NotBackground(884, 10, 1176, 75);
  EXPECT_GT(left, 8000);
  EXPECT_GT(right, 4000);  // dimmed off turn, on its dark plate
  // Names: "Player One" on the left, "Bot" on the right (bright text on the dark card).
  EXPECT_GT(shot.Bright(170, 12, 330, 36, 500), 40);
  EXPECT_GT(shot.Bright(1050, 12, 1110, 36, 250), 20);
  // The top rail's diamonds stop at the panels: the dimmed panel is not see-through (its plate is
  // opaque), so no white diamond shows inside either card where the rail runs beneath.
  EXPECT_GT(shot.Bright(505, 66, 525, 80, 600), 0) << "a diamond between the panels is drawn";
  EXPECT_EQ(shot.Bright(255, 66, 275, 80, 600), 0);
  EXPECT_EQ(shot.Bright(380, 66, 400, 80, 600), 0);
  EXPECT_EQ(shot.Bright(880, 66, 900, 80, 600), 0);
  EXPECT_EQ(shot.Bright(1005, 66, 1025, 80, 600), 0);
  // The own panel is on turn at full strength; the computer's is dimmed.
  EXPECT_GT(shot.Bright(170, 12, 330, 36, 500), shot.Bright(1050, 12, 1110, 36, 500));
}

}  // namespace
