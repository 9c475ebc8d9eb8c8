// Device services through the headless back end: sounds, music, vibration, screen sleep,
// addresses, the random source.
#include <set>

#include <gtest/gtest.h>

#include "host/host.h"
#include "test_env.h"

namespace {

// Drives the host's free functions for device services and checks what the headless back end
// recorded in place of real sound, vibration or a browser. Those functions take no engine
// argument, so a test that needs a back end creates an Engine first and keeps it alive while
// calling them. Failures are reported through return values or callbacks. Tracing, the random seed
// and the image downloader are process-wide settings.
TEST(SystemTest, SoundsMusicAndVibrationAreRecordedWithClampedVolumes) {
  hosttest::LogCapture log;
  host::SetTraceUi(true);
  host::Engine engine;
  auto* hb = engine.Headless();
  ASSERT_NE(hb, nullptr);
  host::PlayClip("SfxBall", 0.25f);
  host::PlayClip("SfxCushion", 3.0f);
  host::PlayClip("SfxPocket", std::numeric_limits<float>::quiet_NaN());
  ASSERT_EQ(hb->Clips.size(), 3u);
  EXPECT_FLOAT_EQ(hb->Clips[0].Volume, 0.25f);
  EXPECT_FLOAT_EQ(hb->Clips[1].Volume, 1.0f);
  // Not-a-number compares false with everything, so a plain range check can let it through; here
  // it must end up as silence.
  EXPECT_FLOAT_EQ(hb->Clips[2].Volume, 0.0f);
  EXPECT_TRUE(log.Contains("UI sound SfxBall volume 0.250"));

  host::PlayMusic("SfxMusicHome", 0.5f);
  EXPECT_TRUE(host::GetMusicState().Playing);
  EXPECT_EQ(hb->Music.Clip, "SfxMusicHome");
  // The caller passed only a clip and a volume, so looping is the default for music.
  EXPECT_TRUE(hb->Music.Loop);
  host::SetMusicVolume(0);
  EXPECT_FLOAT_EQ(hb->Music.Volume, 0);
  host::StopMusic();
  EXPECT_FALSE(hb->Music.Playing);
  EXPECT_FALSE(host::GetMusicState().Playing);

  host::Vibrate();
  EXPECT_EQ(hb->Vibrations, 1);
  host::SetScreenSleep(false);
  EXPECT_FALSE(hb->ScreenSleepAllowed);
  EXPECT_FALSE(host::ScreenSleepAllowed());
  host::SetTraceUi(false);
}

// A headless run lasts until stopped: what it records stays bounded, the newest entries kept.
TEST(SystemTest, HeadlessRecordsStayBoundedAndKeepTheNewest) {
  host::Engine engine;
  auto* hb = engine.Headless();
  ASSERT_NE(hb, nullptr);
  constexpr int kPlays = 50000;  // about what a long bot-against-bot run plays
  for (int i = 0; i < kPlays; ++i) {
    host::PlayClip("SfxBall" + std::to_string(i), 0.5f);
    host::PlayMusic("SfxMusicHome", 0.5f);
    hb->Preload("Pictures/p" + std::to_string(i));
    hb->OpenUrl("https://example.org/" + std::to_string(i));
  }
  for (std::size_t n : {hb->Clips.size(), hb->MusicStarts.size(), hb->Preloaded.size(), hb->OpenedUrls.size()}) {
    // The upper bound shows that old entries are dropped, the lower one that trimming leaves at
    // least half the limit in place.
    EXPECT_LE(n, host::HeadlessBackend::kRecordLimit);
    EXPECT_GE(n, host::HeadlessBackend::kRecordLimit / 2);
  }
  EXPECT_EQ(hb->Clips.back().Clip, "SfxBall" + std::to_string(kPlays - 1));
  EXPECT_EQ(hb->OpenedUrls.back(), "https://example.org/" + std::to_string(kPlays - 1));
}

TEST(SystemTest, OnlyWebAndMailAddressesAreOpened) {
  hosttest::LogCapture log;
  host::Engine engine;
  // The scheme is matched without regard to case. A leading dash, a space or a line break is
  // refused, as is a web scheme with no host.
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/rackmoor", true},
      {"http://example.org", true},
      {"HTTPS://example.org", true},
      {"mailto:support@example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://", false},
      {"https://a b", false},
      {"https://x\n--flag", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::OpenUrl(c.url), c.ok) << c.url;
  // Only the four accepted addresses may reach the back end; a refused one leaves no record.
  EXPECT_EQ(engine.Headless()->OpenedUrls.size(), 4u);
  // The address is well formed but 3008 characters long, so it is the length that gets it refused.
  EXPECT_FALSE(host::OpenUrl(std::string(3000, 'a').insert(0, "https://")));
}

TEST(SystemTest, RandomIntIsUniformInRangeAndRepeatableWithASeed) {
  EXPECT_EQ(host::RandomInt(3, 3), 3);
  // A reversed range returns its first argument, just as the empty range above does.
  EXPECT_EQ(host::RandomInt(5, 2), 5);
  host::SeedRandom(42);
  std::vector<int> a, b;
  for (int i = 0; i < 50; ++i) a.push_back(host::RandomInt(0, 11));
  host::SeedRandom(42);
  for (int i = 0; i < 50; ++i) b.push_back(host::RandomInt(0, 11));
  EXPECT_EQ(a, b);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = host::RandomInt(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);  // the maximum is excluded
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 4u);
  // The width of this range does not fit in an int, so the computation needs a wider or unsigned
  // type to avoid overflow.
  int wide = host::RandomInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(SystemTest, DownloadWithoutDownloaderFailsInALaterFrame) {
  host::Engine engine;
  engine.RegisterScene("S", {{}, [](host::Scene&) {}});
  engine.Start("S");
  // The value -1 means the callback has not run; afterwards 0 stands for failure and 1 for
  // success.
  int result = -1;
  host::DownloadImage(nullptr, "https://graph.example/1/picture?type=large", "avatar_fb_1",
                      [&](bool ok) { result = ok; });
  EXPECT_EQ(result, -1);
  engine.Frame(0.016f);
  EXPECT_EQ(result, 0);

  // This downloader answers at once with a single RGBA pixel, and the result is read after the
  // next frame.
  host::SetImageDownloader([](std::string, auto done) { done(true, 1, 1, {255, 0, 0, 255}); });
  host::DownloadImage(nullptr, "https://graph.example/1/picture", "avatar_fb_1", [&](bool ok) { result = ok; });
  engine.Frame(0.016f);
  EXPECT_EQ(result, 1);
  // Removes the process-wide downloader so that later tests start without one.
  host::SetImageDownloader({});
}

}  // namespace
