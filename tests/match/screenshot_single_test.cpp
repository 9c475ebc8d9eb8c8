// `rackmoor --mode single1 --screenshot FILE` as a black box: both player panels sit on the top
// margin with their names, the own one on turn (full strength), the computer's dimmed.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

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
  int Sum(int x, int y) const {
    auto* row = static_cast<const std::uint8_t*>(s_->pixels) + y * s_->pitch;
    return row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2];
  }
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

 private:
  SDL_Surface* s_ = nullptr;
};

TEST(Single1Screenshot, ShowsBothPlayerPanels) {
  char dir[] = "/tmp/rackmoor-shot-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::filesystem::path home = dir, png = home / "single1.png";
  const std::string cmd = "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + home.string() + "/c' XDG_STATE_HOME='" +
                          home.string() + "/s' XDG_DATA_HOME='" + home.string() +
                          "/d' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" RACKMOOR_BINARY_DIR
                          "/rackmoor' --mode single1 --screenshot '" + png.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  {
    Shot shot(png);
    ASSERT_TRUE(shot.Ok());
    // The strip between the panels is plain background.
    EXPECT_LT(shot.NotBackground(520, 4, 760, 30), 50);
    // Each panel covers its corner of the top margin: avatar, card, name and score.
    const int left = shot.NotBackground(104, 10, 396, 75), right = shot.NotBackground(884, 10, 1176, 75);
    EXPECT_GT(left, 8000);
    EXPECT_GT(right, 8000);
    // Names: "Player One" on the left, "Bot" on the right (bright text on the dark card).
    EXPECT_GT(shot.Bright(170, 12, 330, 36, 500), 40);
    EXPECT_GT(shot.Bright(1050, 12, 1110, 36, 250), 20);
    // The own panel is on turn at full strength; the computer's is dimmed.
    EXPECT_GT(shot.Bright(170, 12, 330, 36, 500), shot.Bright(1050, 12, 1110, 36, 500));
  }
  std::filesystem::remove_all(home);
}

}  // namespace
