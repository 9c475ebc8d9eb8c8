// Synthesised clips: the sound manager's whole roster exists, every clip is audible without clipping,
// one-shots start and end silent, music loops have no seam, and output is deterministic.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "art/art.h"

namespace {

using art::Clip;

// Exercises the sound side of the art library through three calls: KnownClips for the roster,
// MakeClip for the samples and ClipLoops for whether a clip repeats. The first test pins the
// roster's names, order and loop flags; the others walk that list or pick names from it. Each test
// builds its own clips, so nothing is carried from one to the next.
TEST(ArtClips, RosterIsComplete) {
  const std::vector<std::string> roster = {"SfxBall", "SfxCushion", "SfxCueWeak", "SfxCueStrong", "SfxPocket", "SfxRack", "SfxRunner",
                                           "SfxButton", "SfxTurn", "SfxButtonBack", "SfxPopup", "SfxMusicHome", "SfxMusicLobby",
                                           "SfxMatching", "SfxMatchFound", "SfxCoin", "SfxWin", "SfxLose", "SfxShootNice",
                                           "SfxShootFoul", "SfxClock"};
  EXPECT_EQ(art::KnownClips(), roster);
  for (const std::string& name : roster) EXPECT_EQ(art::ClipLoops(name), name == "SfxMusicHome" || name == "SfxMusicLobby" || name == "SfxMatching") << name;
}

TEST(ArtClips, EveryClipIsAudibleCleanAndShaped) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : art::KnownClips()) {
    SCOPED_TRACE(name);
    Clip c;
    ASSERT_TRUE(art::MakeClip(name, c));
    // Stops the test on another rate, because the limits below are in seconds: at 44100 the 0.03 s
    // floor is 1323 samples.
    ASSERT_EQ(c.SampleRate, 44100);
    const double seconds = static_cast<double>(c.Samples.size()) / c.SampleRate;
    const bool loops = art::ClipLoops(name);
    if (loops) {
      EXPECT_GE(seconds, 4.0);
      EXPECT_LE(seconds, 20.0);
    } else {
      EXPECT_GE(seconds, 0.03);
      EXPECT_LE(seconds, 2.0);
    }
    int peak = 0;
    double sum = 0, sumSq = 0;
    int maxStep = 0;
    for (std::size_t i = 0; i < c.Samples.size(); ++i) {
      // Held as int, so a sample of -32768 gives a peak of 32768 and fails the clipping limit just
      // as 32767 does.
      const int s = c.Samples[i];
      peak = std::max(peak, std::abs(s));
      sum += s;
      sumSq += static_cast<double>(s) * s;
      if (i > 0) maxStep = std::max(maxStep, std::abs(s - c.Samples[i - 1]));
    }
    const double n = static_cast<double>(c.Samples.size());
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 8000) << "too quiet";
    // Root mean square, because one click can satisfy the peak check: a single 9000 among 44100
    // zeros gives only about 43.
    EXPECT_GT(std::sqrt(sumSq / n), 500.0) << "essentially silent";
    EXPECT_LT(std::fabs(sum / n), 327.0) << "DC offset";
    if (loops) {
      // The jump across the loop point is no bigger than an ordinary step inside the piece, and the
      // piece is quiet there (its notes start on the loop point).
      const int seam = std::abs(c.Samples.back() - c.Samples.front());
      // Integer division: a largest step of 1000 allows a seam of 250.
      EXPECT_LE(seam, maxStep / 4);
      EXPECT_LT(std::abs(c.Samples.front()), 1000);
      EXPECT_LT(std::abs(c.Samples.back()), 1000);
    } else {
      EXPECT_EQ(c.Samples.front(), 0);
      EXPECT_EQ(c.Samples.back(), 0);
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("all clips generated in %.1f ms\n", ms);
}

TEST(ArtClips, CueStrokesDifferInStrength) {
  Clip weak, strong;
  ASSERT_TRUE(art::MakeClip("SfxCueWeak", weak));
  ASSERT_TRUE(art::MakeClip("SfxCueStrong", strong));
  auto peak = [](const Clip& c) {
    int p = 0;
    for (auto s : c.Samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
  };
  // With a weak peak of 10000, the strong one must exceed 13000.
  EXPECT_GT(peak(strong), peak(weak) * 1.3);
}

TEST(ArtClips, DeterministicAndRefusesUnknownNames) {
  for (const std::string name : {"SfxRack", "SfxMatching"}) {
    Clip a, b;
    ASSERT_TRUE(art::MakeClip(name, a));
    ASSERT_TRUE(art::MakeClip(name, b));
    EXPECT_EQ(a.Samples, b.Samples) << name;
  }
  // The explicit length 8 keeps the trailing zero byte; without it the string would end there and
  // be the valid name SfxBall.
  for (const std::string& name : {std::string(), std::string("sfxball"), std::string("SfxBall "), std::string("SfxBall\0", 8),
                                 std::string("Sfx"), std::string("Balls/ball_1"), std::string(100000, 'S')}) {
    Clip c;
    // Recognisable contents, so that a refused call which cleared or resized the output would
    // show.
    c.Samples = {1, 2, 3};
    EXPECT_FALSE(art::MakeClip(name, c));
    EXPECT_EQ(c.Samples.size(), 3u);
    EXPECT_FALSE(art::ClipLoops(name));
  }
}

}  // namespace
