// `rackmoor --mode training --screenshot FILE` as a black box: the picture shows the racked table
// in the aiming state, with the cloth, the cue ball, the cue behind it and the guide's ghost ball.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class Shot {
 public:
  explicit Shot(const std::filesystem::path& png) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (raw) s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    if (raw) SDL_FreeSurface(raw);
  }
  ~Shot() {
    if (s_) SDL_FreeSurface(s_);
  }
  bool Ok() const { return s_ && s_->w == 1280 && s_->h == 720; }
  // The pixel at a table position (the game's camera: 19.565332 units either side of x = 0 and
  // the table's centre line at y = -1.47 across the middle of the screen).
  Rgb At(double x, double y, int dy = 0) const {
    const double k = 1280 / (2 * 19.565332);
    const int px = static_cast<int>(640 + x * k), py = static_cast<int>(360 - (y + 1.47) * k) + dy;
    auto* row = static_cast<const std::uint8_t*>(s_->pixels) + py * s_->pitch;
    return {row[px * 4], row[px * 4 + 1], row[px * 4 + 2]};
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

 private:
  SDL_Surface* s_ = nullptr;
};

TEST(TrainingScreenshot, ShowsTheRackedTableReadyToShoot) {
  char dir[] = "/tmp/rackmoor-shot-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::filesystem::path home = dir, png = home / "training.png";
  const std::string cmd = "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + home.string() + "/c' XDG_STATE_HOME='" +
                          home.string() + "/s' XDG_DATA_HOME='" + home.string() +
                          "/d' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" RACKMOOR_BINARY_DIR
                          "/rackmoor' --mode training --screenshot '" + png.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  {
    Shot shot(png);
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
  std::filesystem::remove_all(home);
}

}  // namespace
