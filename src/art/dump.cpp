// rackmoor-art-dump: writes the generated art to files for looking at it.
//
//   rackmoor-art-dump DIR                      every picture as DIR/<name>.png, every clip as DIR/<name>.wav
//   rackmoor-art-dump --sheet FILE [--scale N] [--crop X Y W H] PREFIX...
//                                              one PNG contact sheet of the pictures whose names start
//                                              with any PREFIX, on a checkerboard, enlarged N times
//   rackmoor-art-dump --roll FILE ID           a strip of MakeBallView frames of ball ID rolling
//   rackmoor-art-dump --time                   generation time per picture and clip, slowest first
//
// File names come from the library's own name list ('/' becomes '_'), never from the command line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "art/art.h"

namespace {

// Command-line tool that renders the art library's pictures and clips for inspection, using
// hand-written PNG and WAV encoders. main picks one of four modes: a contact sheet, a rolling-ball
// strip, a timing table or a full dump into a directory. Sheet and Roll compose their result in
// memory on a Checker background through Paste, then pass it to WritePng. WritePng packs the
// pixels into a zlib stream and wraps it in chunks, each closed by a checksum. The mode functions
// return the process exit code, 0 for success.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // One bit of the reflected CRC-32 per turn. The subtraction makes a mask of all ones when the
    // low bit is set and zero otherwise, so the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}

void Be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  Be32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  // The checksum covers the type and the data but not the length, which is why those two are
  // joined in body first. Crc returns its raw register, so the final inversion that PNG requires
  // happens here.
  Be32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// Uncompressed PNG: zlib stream of stored blocks.
bool WritePng(const std::string& path, const art::Image& img) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < img.Height; ++y) {
    // PNG puts a filter byte before every row; 0 means the row is stored unfiltered.
    raw.push_back(0);
    const auto* row = &img.Rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.Width) * 4];
    raw.insert(raw.end(), row, row + static_cast<std::size_t>(img.Width) * 4);
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    // A stored block has a 16-bit length, hence the limit. 100000 raw bytes become blocks of 65535
    // and 34465, and only the second carries the final flag 1. The do-while still writes one final
    // block when there are no pixels, which a valid stream needs.
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n & 0xFF));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is repeated with its bits inverted, as the deflate format demands for stored
    // blocks.
    z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the uncompressed bytes, not over z. It goes in big-endian, unlike the
  // little-endian block lengths above.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Be32(ihdr, static_cast<std::uint32_t>(img.Width));
  Be32(ihdr, static_cast<std::uint32_t>(img.Height));
  // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open leaves the stream in an error state and the write then does nothing, so this one
  // test covers both.
  return static_cast<bool>(f);
}

bool WriteWav(const std::string& path, const art::Clip& clip) {
  std::vector<std::uint8_t> w;
  // WAV numbers are little-endian, so Be32 can't be used here.
  auto le = [&w](std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) w.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  };
  const auto dataBytes = static_cast<std::uint32_t>(clip.Samples.size() * 2);
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  le(36 + dataBytes, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  le(16, 4);
  // PCM, then one channel. The later byte rate and block size of 2 follow from mono 16-bit samples
  // and must change along with either.
  le(1, 2);
  le(1, 2);
  le(static_cast<std::uint32_t>(clip.SampleRate), 4);
  le(static_cast<std::uint32_t>(clip.SampleRate) * 2, 4);
  le(2, 2);
  le(16, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  le(dataBytes, 4);
  for (std::int16_t s : clip.Samples) le(static_cast<std::uint16_t>(s), 2);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
  return static_cast<bool>(f);
}

// Flattens names so that no subdirectories are needed: "Balls/shadow" becomes "Balls_shadow".
// Names differing only in '/' and '_' would end up in the same file.
std::string FileName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// Pastes src enlarged `scale` times at (x, y) over a checkerboard canvas.
void Paste(art::Image& dst, const art::Image& src, int x, int y, int scale) {
  for (int j = 0; j < src.Height * scale; ++j)
    for (int i = 0; i < src.Width * scale; ++i) {
      const int dx = x + i, dy = y + j;
      // Clipping each pixel lets callers use negative positions, as Roll does for the shadow.
      if (dx < 0 || dy < 0 || dx >= dst.Width || dy >= dst.Height) continue;
      const auto* s = &src.Rgba[(static_cast<std::size_t>(j / scale) * static_cast<std::size_t>(src.Width) + static_cast<std::size_t>(i / scale)) * 4];
      auto* d = &dst.Rgba[(static_cast<std::size_t>(dy) * static_cast<std::size_t>(dst.Width) + static_cast<std::size_t>(dx)) * 4];
      const int a = s[3];
      // Integer blend, rounded down: 200 at alpha 128 over 110 gives 39570 / 255 = 155. The
      // destination's alpha is left alone, so it has to be opaque already, as Checker makes it.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * a + d[k] * (255 - a)) / 255);
    }
}

art::Image Checker(int w, int h) {
  art::Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = ((x / 8 + y / 8) % 2) ? 150 : 110;
      auto* p = &img.Rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      p[0] = p[1] = p[2] = v;
    }
  return img;
}

art::Image Crop(const art::Image& src, const int box[4]) {
  // A negative corner moves to 0 without shortening the box: X = -10 with W = 50 yields columns 0
  // to 49. A corner beyond the picture gives size 0.
  const int x0 = std::max(0, box[0]), y0 = std::max(0, box[1]);
  const int w = std::max(0, std::min(box[2], src.Width - x0)), h = std::max(0, std::min(box[3], src.Height - y0));
  art::Image out{w, h, {}};
  for (int y = 0; y < h; ++y) {
    const auto* row = &src.Rgba[(static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(src.Width) + static_cast<std::size_t>(x0)) * 4];
    out.Rgba.insert(out.Rgba.end(), row, row + static_cast<std::size_t>(w) * 4);
  }
  return out;
}

int Sheet(const std::string& out, int scale, const int* crop, const std::vector<std::string>& prefixes) {
  std::vector<art::Image> pics;
  for (const std::string& name : art::KnownPictures()) {
    bool match = false;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // An empty prefix matches every name.
    for (const std::string& p : prefixes) match = match || name.rfind(p, 0) == 0;
    if (!match) continue;
    art::Image img;
    // The crop comes before enlarging, so its numbers are source pixels. Pictures that can't be
    // made are left out of the sheet.
    if (art::MakePicture(name, img)) pics.push_back(crop ? Crop(img, crop) : std::move(img));
  }
  if (pics.empty()) {
    std::fprintf(stderr, "no picture matches\n");
    return 1;
  }
  const int maxW = 2000, gap = 6;
  int x = gap, y = gap, rowH = 0, width = 0;
  std::vector<std::pair<int, int>> at;
  for (const auto& p : pics) {
    const int w = p.Width * scale, h = p.Height * scale;
    // Positions are worked out before the sheet exists because its size depends on them. At 600
    // pixels wide, three pictures fit at x = 6, 612 and 1218, and the fourth wraps. The x > gap
    // test lets a picture wider than maxW stand in a row of its own instead of opening an empty
    // one first.
    if (x + w + gap > maxW && x > gap) {
      x = gap;
      y += rowH + gap;
      rowH = 0;
    }
    at.emplace_back(x, y);
    x += w + gap;
    width = std::max(width, x);
    rowH = std::max(rowH, h);
  }
  art::Image sheet = Checker(width, y + rowH + gap);
  for (std::size_t i = 0; i < pics.size(); ++i) Paste(sheet, pics[i], at[i].first, at[i].second, scale);
  return WritePng(out, sheet) ? 0 : 1;
}

int Roll(const std::string& out, int id) {
  const int size = 64, frames = 12;
  art::Image strip = Checker(size * frames, size * 3);
  // The orientation is never reset, so each row carries on from where the one above stopped.
  art::BallOrientation q;
  art::Image shadow, highlight;
  art::MakePicture("Balls/shadow", shadow);
  art::MakePicture("Balls/highlight", highlight);
  for (int row = 0; row < 3; ++row)
    for (int f = 0; f < frames; ++f) {
      art::Image img;
      if (!art::MakeBallView(id, q, size, img)) return 1;
      if (row == 2) {  // as the table draws it: shadow, ball, highlight (pictures at 32 px per unit, so x2)
        Paste(strip, shadow, f * size - 16 + 3, row * size - 16 + 4, 2);
        Paste(strip, img, f * size, row * size, 1);
        Paste(strip, highlight, f * size, row * size, 2);
      } else {
        Paste(strip, img, f * size, row * size, 1);
      }
      // Row 0 rolls along x, the other two along (0.6, 0.8), which also has length 1, so the step
      // of 30 means the same for both.
      art::RollBall(q, row == 0 ? 1.0 : 0.6, row == 0 ? 0.0 : 0.8, 30.0);
    }
  return WritePng(out, strip) ? 0 : 1;
}

// Prints the generation time of every picture and clip, slowest first.
int Time() {
  std::vector<std::pair<double, std::string>> t;
  double total = 0;
  // Callers create the target object before the call, so its construction and destruction stay out
  // of the measured time. The result of make is ignored, so a failed item is listed too.
  auto measure = [&](const std::string& name, auto&& make) {
    const auto a = std::chrono::steady_clock::now();
    make();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    total += ms;
    t.emplace_back(ms, name);
  };
  for (const std::string& name : art::KnownPictures()) {
    art::Image img;
    measure(name, [&] { art::MakePicture(name, img); });
  }
  for (const std::string& name : art::KnownClips()) {
    art::Clip clip;
    measure(name, [&] { art::MakeClip(name, clip); });
  }
  // Sorting through reverse iterators puts the largest time first. Only the first 25 lines are
  // printed, but the total counts every item.
  std::sort(t.rbegin(), t.rend());
  for (std::size_t i = 0; i < t.size() && i < 25; ++i) std::printf("%8.2f ms  %s\n", t[i].first, t[i].second.c_str());
  std::printf("%8.2f ms  total for %zu items\n", total, t.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--sheet") == 0) {
    int scale = 1;
    int crop[4] = {0, 0, 0, 0};
    bool cropped = false;
    std::vector<std::string> prefixes;
    for (int i = 3; i < argc; ++i) {
      // The option needs four values after it; with fewer, the word itself is taken as a prefix.
      // The inner ++i steps over the values so that they aren't read as prefixes.
      if (std::strcmp(argv[i], "--crop") == 0 && i + 4 < argc) {
        for (int k = 0; k < 4; ++k) crop[k] = std::atoi(argv[++i]);
        cropped = true;
        continue;
      }
      if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
        // Text that isn't a number reads as 0 and is raised to 1.
        scale = std::max(1, std::min(8, std::atoi(argv[++i])));
        continue;
      }
      prefixes.emplace_back(argv[i]);
    }
    if (prefixes.empty()) prefixes.emplace_back("");
    return Sheet(argv[2], scale, cropped ? crop : nullptr, prefixes);
  }
  // Has to come before the directory mode, which also takes a single argument and would treat
  // "--time" as a path.
  if (argc == 2 && std::strcmp(argv[1], "--time") == 0) return Time();
  if (argc == 4 && std::strcmp(argv[1], "--roll") == 0) return Roll(argv[2], std::atoi(argv[3]));
  if (argc != 2) {
    std::fprintf(stderr, "usage: rackmoor-art-dump DIR | --sheet FILE [--scale N] [--crop X Y W H] PREFIX... | --roll FILE ID | --time\n");
    return 2;
  }
  const std::string dir = argv[1];
  int failures = 0;
  for (const std::string& name : art::KnownPictures()) {
    art::Image img;
    // A failure is counted and the loop goes on, so one bad item doesn't stop the rest. The
    // directory isn't created here and must exist.
    if (!art::MakePicture(name, img) || !WritePng(dir + "/" + FileName(name) + ".png", img)) ++failures;
  }
  for (const std::string& name : art::KnownClips()) {
    art::Clip clip;
    if (!art::MakeClip(name, clip) || !WriteWav(dir + "/" + FileName(name) + ".wav", clip)) ++failures;
  }
  if (failures) std::fprintf(stderr, "%d files could not be written\n", failures);
  return failures ? 1 : 0;
}
