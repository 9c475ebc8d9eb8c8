// `rackmoor --mode training --screenshot FILE` as a black box: the picture shows the racked table
// in the aiming state, with the cloth, the cue ball, the cue behind it and the guide's ghost ball.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/png_read.h"
#include "support/run_command.h"

namespace {

using testsupport::Rgb;

class Shot : public testsupport::PngImage {
 public:
  using PngImage::PngImage;
  bool Ok() const { return IsSize(1280, 720); }
  // The pixel at a table position (the game's camera: 19.565332 units either side of x = 0 and
  // the table's centre line at y = -1.47 across the middle of the screen).
  Rgb At(double x, double y, int dy = 0) const {
    const double k = 1280 / (2 * 19.565332);
    const int px = static_cast<int>(640 + x * k), py = static_cast<int>(360 - (y + 1.47) * k) + dy;
    return PixelAt(px, py);
  }
  // The brightest of the pixels within a few rows of a table position (thin lines).
  int Brightest(double x, double y) const {
    int best = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      const Rgb c = At(x, y, dy);
      best = std::max(best, c.r + c.g + c.b);
    }
    return best;
  }
};

TEST(TrainingScreenshot, ShowsTheRackedTableReadyToShoot) {
  const testsupport::GameScreenshot taken("training");
  ASSERT_EQ(taken.Run.status, 0) << taken.Run.out;
  Shot shot(taken.Png);
  ASSERT_TRUE(shot.Ok());
  // Open cloth between the cue ball and the rack (off the aim line): green.
  const Rgb cloth = shot.At(0, 2);
  EXPECT_GT(cloth.g, cloth.r + 40);
  EXPECT_GT(cloth.g, cloth.b + 20);
  // The cue ball on the head spot: nearly white.
  const Rgb ball = shot.At(-7.45 - 0.15, -1.47 + 0.2);
  EXPECT_GT(ball.r + ball.g + ball.b, 600);
  // The cue lies behind it along the aim (towards -x): not cloth.
  const Rgb stick = shot.At(-12, -1.47);
  EXPECT_GT(stick.r, stick.g);
  // The aim line runs from the cue ball to the ghost ball.
  EXPECT_GT(shot.Brightest(0, -1.47), 450);
  EXPECT_LT(shot.Brightest(0, 2), 450);
  // The guide's ghost ball ring touches the first ball of the rack on the centre line.
  const Rgb ring = shot.At(7.45 - 1 - 0.47, -1.47);
  EXPECT_GT(ring.r + ring.g + ring.b, 400);
}

}  // namespace
