// Every picture and clip the game uses, byte for byte, against digests recorded from a known good
// build (art_digests.txt). A change to any generator shows up here by name; when a look is changed
// on purpose, regenerate the file:
//   RACKMOOR_WRITE_ART_DIGESTS=tests/art/art_digests.txt build/tests/art/art_test
//     --gtest_filter='ArtDigests.*'   (one command line)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "art/art.h"

namespace {

// FNV-1a, 64 bits: a change detector, not a security measure.
std::uint64_t Fnv(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string PictureLine(const std::string& name) {
  art::Image img;
  if (!art::MakePicture(name, img)) return "missing";
  std::ostringstream s;
  s << img.Width << 'x' << img.Height << ' ' << Hex(Fnv(img.Rgba.data(), img.Rgba.size()));
  art::PictureInfo info;
  if (art::DescribePicture(name, info))
    s << " ppu " << info.PixelsPerUnit << " pivot " << info.PivotX << ',' << info.PivotY << " slice " << info.SliceLeft
      << ',' << info.SliceTop << ',' << info.SliceRight << ',' << info.SliceBottom;
  return s.str();
}

std::string ClipLine(const std::string& name) {
  art::Clip clip;
  if (!art::MakeClip(name, clip)) return "missing";
  // Little-endian sample bytes, so the digest does not depend on the machine.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(clip.Samples.size() * 2);
  for (std::int16_t v : clip.Samples) {
    const auto u = static_cast<std::uint16_t>(v);
    bytes.push_back(static_cast<std::uint8_t>(u));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  std::ostringstream s;
  s << clip.SampleRate << "Hz " << clip.Samples.size() << ' ' << Hex(Fnv(bytes.data(), bytes.size()))
    << (art::ClipLoops(name) ? " loops" : "");
  return s.str();
}

// The rolled ball faces the table draws while balls move (32 pixels, as the table asks for them).
std::string BallViewLine(int id, const art::BallOrientation& q) {
  art::Image img;
  if (!art::MakeBallView(id, q, 32, img)) return "missing";
  return std::to_string(img.Width) + 'x' + std::to_string(img.Height) + ' ' + Hex(Fnv(img.Rgba.data(), img.Rgba.size()));
}

std::map<std::string, std::string> Current() {
  std::map<std::string, std::string> out;
  for (const std::string& n : art::KnownPictures()) out["picture " + n] = PictureLine(n);
  // Flags without a hand-drawn design get a pattern from their letters.
  for (const char* n : {"flag_ZZ", "flag_QX", "flag_aa"}) out[std::string("picture ") + n] = PictureLine(n);
  for (const std::string& n : art::KnownClips()) out["clip " + n] = ClipLine(n);
  for (int id = 0; id < 16; ++id) {
    art::BallOrientation q;
    for (int turn = 0; turn < 3; ++turn) {
      out["ballview " + std::to_string(id) + " turn " + std::to_string(turn)] = BallViewLine(id, q);
      art::RollBall(q, 0.6, -0.8, 37.0 + id);
    }
  }
  return out;
}

std::map<std::string, std::string> Recorded(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

TEST(ArtDigests, EveryPictureAndClipMatchesTheRecordedBytes) {
  const auto now = Current();
  if (const char* w = std::getenv("RACKMOOR_WRITE_ART_DIGESTS")) {
    std::ofstream out(w);
    out << "# name<TAB>size digest [placement]; written by digest_test.cpp\n";
    for (const auto& [k, v] : now) out << k << '\t' << v << '\n';
    ASSERT_TRUE(out.good()) << w;
    GTEST_SKIP() << "wrote " << w;
  }
  const auto recorded = Recorded(std::string(RACKMOOR_SOURCE_DIR) + "/tests/art/art_digests.txt");
  ASSERT_GT(recorded.size(), 100u) << "digest file missing or truncated";
  for (const auto& [k, v] : recorded) {
    auto it = now.find(k);
    if (it == now.end()) {
      ADD_FAILURE() << k << " is no longer produced";
      continue;
    }
    EXPECT_EQ(it->second, v) << k;
  }
  // Names added since the recording are fine: they have no earlier bytes to keep.
}

}  // namespace
