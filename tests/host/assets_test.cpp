// The SDL back end draws what the engine's asset source makes, by name, and nothing else: an
// offscreen screenshot of pictures from a test source, with no game art linked.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host/sdl/sdl_backend.h"
#include "support/png_read.h"
#include "test_env.h"

namespace {

// Solid squares by name; counts what the back end asks for.
class SquareSource final : public host::AssetSource {
 public:
  std::map<std::string, std::array<std::uint8_t, 4>, std::less<>> Colours;
  bool Broken = false;  // answers with bytes that do not fit the size
  mutable std::map<std::string, int, std::less<>> Made;

  Kind KindOf(std::string_view name) const override {
    return Colours.count(name) ? Kind::Picture : Kind::Unknown;
  }
  bool MakePicture(std::string_view name, host::PictureBytes& out) const override {
    auto it = Colours.find(name);
    if (it == Colours.end()) return false;
    ++Made[std::string(name)];
    out.Width = out.Height = 8;
    for (int i = 0; i < (Broken ? 7 : 64); ++i) out.Rgba.insert(out.Rgba.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool MakeClip(std::string_view, host::ClipSamples&) const override { return false; }
};

struct Shot {
  testsupport::Rgb Left, Right;
  bool Ok = false;
};

// Two pictures side by side ("left", "right"), listed for preloading, drawn for a few frames.
Shot Take(std::shared_ptr<SquareSource> source, bool install) {
  hosttest::TempHome home;
  host::sdl::SdlOptions o;
  o.ScreenshotFile = (home.Dir() / "shot.png").string();
  o.ScreenshotFrames = 3;
  o.Audio = false;
  auto backend = host::sdl::MakeSdlBackend(o);
  if (!backend) return {};
  {
    host::Engine engine({}, std::move(backend));
    if (install) engine.SetAssets(source);
    engine.RegisterScene("S", {{"left", "right"}, [](host::Scene& s) {
                                 auto& l = s.Canvas().AddChild("L");
                                 l.Position = {-320, 0, 0};
                                 l.AddPicture("left").Size = {400, 400};
                                 auto& r = s.Canvas().AddChild("R");
                                 r.Position = {320, 0, 0};
                                 r.AddPicture("right").Size = {400, 400};
                               }});
    engine.RegisterScene("Boot", {{}, [](host::Scene&) { host::LoadSceneAsync("S"); }});
    if (!engine.Start("Boot") || engine.Run() != 0) return {};
  }
  const testsupport::PngImage png(o.ScreenshotFile);
  if (!png.IsSize(1280, 720)) return {};
  return {png.PixelAt(320, 360), png.PixelAt(960, 360), true};
}

TEST(AssetSource, TheBackEndDrawsWhatTheInstalledSourceMakesOncePerName) {
  auto source = std::make_shared<SquareSource>();
  source->Colours["left"] = {255, 0, 0, 255};
  source->Colours["right"] = {0, 0, 255, 255};
  const Shot shot = Take(source, true);
  ASSERT_TRUE(shot.Ok);
  EXPECT_GT(shot.Left.r, 200);
  EXPECT_LT(shot.Left.b, 50);
  EXPECT_GT(shot.Right.b, 200);
  EXPECT_LT(shot.Right.r, 50);
  // Preloaded while the scene loaded, then kept: made once each however many frames drew them.
  EXPECT_EQ(source->Made["left"], 1);
  EXPECT_EQ(source->Made["right"], 1);
}

TEST(AssetSource, UnknownOrBrokenPicturesBecomeThePlaceholder) {
  // No source installed: the engine knows no names, and the back end draws its magenta checks.
  auto source = std::make_shared<SquareSource>();
  source->Colours["left"] = {255, 0, 0, 255};
  const Shot none = Take(source, false);
  ASSERT_TRUE(none.Ok);
  EXPECT_EQ(source->Made.size(), 0u);
  // A source whose bytes do not match the size it names is not trusted either.
  source->Colours["right"] = {0, 0, 255, 255};
  source->Broken = true;
  const Shot broken = Take(source, true);
  ASSERT_TRUE(broken.Ok);
  for (const testsupport::Rgb& c : {none.Left, none.Right, broken.Left, broken.Right}) {
    // Somewhere in the placeholder's border or checks: never the source's red or blue.
    EXPECT_FALSE(c.r > 200 && c.g < 50 && c.b < 50);
    EXPECT_FALSE(c.b > 200 && c.r < 50 && c.g < 50);
  }
}

TEST(AssetSource, SettingNullPutsBackTheEmptySource) {
  host::Engine engine;
  auto source = std::make_shared<SquareSource>();
  source->Colours["x"] = {1, 2, 3, 4};
  engine.SetAssets(source);
  EXPECT_EQ(engine.Assets().KindOf("x"), host::AssetSource::Kind::Picture);
  engine.SetAssets(nullptr);
  EXPECT_EQ(engine.Assets().KindOf("x"), host::AssetSource::Kind::Unknown);
  host::PictureBytes p;
  EXPECT_FALSE(engine.Assets().MakePicture("x", p));
}

// A picture whose drawn width collapses to nothing (a guide line of zero length, at any angle)
// draws nothing: the software renderer must never smear it across the screen.
TEST(AssetSource, APictureOfNoWidthDrawsNothingAtAnyAngle) {
  auto source = std::make_shared<SquareSource>();
  source->Colours["line"] = {255, 255, 255, 255};
  for (const float width : {0.0f, 1e-7f, 1e-5f, 1e-3f})
    for (const float angle : {0.0f, 180.0f, 269.5f}) {
      SCOPED_TRACE("width " + std::to_string(width) + " angle " + std::to_string(angle));
      hosttest::TempHome home;
      host::sdl::SdlOptions o;
      o.ScreenshotFile = (home.Dir() / "shot.png").string();
      o.ScreenshotFrames = 2;
      o.Audio = false;
      auto backend = host::sdl::MakeSdlBackend(o);
      if (!backend) GTEST_SKIP() << "no SDL";
      {
        host::Engine engine({}, std::move(backend));
        engine.SetAssets(source);
        engine.RegisterScene("S", {{"line"}, [width, angle](host::Scene& s) {
                                     // Scaled up: at its own size the 8-pixel test picture
                                     // would cover a third of the screen.
                                     auto& l = s.Canvas().AddChild("Line");
                                     l.Scale = {40, 40};
                                     l.Rotation = angle;
                                     l.AddPicture("line").Size = {width, 0.2f};
                                   }});
        ASSERT_TRUE(engine.Start("S"));
        ASSERT_EQ(engine.Run(), 0);
      }
      const testsupport::PngImage png(o.ScreenshotFile);
      ASSERT_TRUE(png.IsSize(1280, 720));
      int lit = 0;
      for (int y = 0; y < 720; y += 4)
        for (int x = 0; x < 1280; x += 4) lit += png.PixelAt(x, y).r > 100;
      EXPECT_LE(lit, 4) << "at most the line's own pixel";
    }
}

// `--screenshot shot.png`: a bare file name is written in the working directory.
TEST(AssetSource, AScreenshotByBareFileNameLandsInTheWorkingDirectory) {
  hosttest::TempHome home;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(home.Dir());
  host::sdl::SdlOptions o;
  o.ScreenshotFile = "shot.png";
  o.ScreenshotFrames = 2;
  o.Audio = false;
  int rc = -1;
  if (auto backend = host::sdl::MakeSdlBackend(o)) {
    host::Engine engine({}, std::move(backend));
    engine.RegisterScene("S", {{}, [](host::Scene&) {}});
    if (engine.Start("S")) rc = engine.Run();
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(testsupport::PngImage(home.Dir() / "shot.png").IsSize(1280, 720));
}

}  // namespace
