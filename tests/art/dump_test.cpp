// rackmoor-art-dump as a program: every picture as a PNG and every clip as a WAV, named by the
// library's own list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "art/art.h"
#include "support/run_command.h"
#include "support/temp_env.h"

namespace {

std::string Head(const std::filesystem::path& p, std::size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  return s;
}

TEST(ArtDump, WritesEveryPictureAndClip) {
  testsupport::TempDir dir("rackmoor-dump");
  const auto run = testsupport::RunCommand(testsupport::ShellQuote(RACKMOOR_BINARY_DIR "/src/art/rackmoor-art-dump") + " " +
                                           testsupport::ShellQuote(dir.Path().string()) + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, art::KnownPictures().size() + art::KnownClips().size());
  EXPECT_EQ(Head(dir.Path() / "Balls_ball_8.png", 4), "\x89PNG");
  EXPECT_EQ(Head(dir.Path() / "SfxCueStrong.wav", 4), "RIFF");
}

}  // namespace
