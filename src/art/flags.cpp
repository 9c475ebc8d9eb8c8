// Country flags, 96x64: simplified drawings for common countries and, for every other two-letter code,
// a pattern chosen from the letters (bands, cross, disc or canton in flag colours), so any code the
// server sends gets a stable picture.
#include <array>
#include <cmath>
#include <string_view>

#include "art/canvas.h"
#include "art/generators.h"

namespace art::detail {
namespace {

// Kept as floats so that fractions such as H * 7 / 13 in the drawing code are not cut down by
// integer division.
constexpr float W = kFlagWidth, H = kFlagHeight;

constexpr Rgba kRed = Hex(0xD52B1E), kWhite = Hex(0xFFFFFF), kBlue = Hex(0x1F3F9A), kGreen = Hex(0x138A3A),
               kYellow = Hex(0xFCD116), kBlack = Hex(0x161616), kOrange = Hex(0xF08A1C), kSky = Hex(0x74ACDF),
               kNavy = Hex(0x0A2A6A), kMaroon = Hex(0x8D1B3D);

// Painter over a borrowed canvas, which must outlive it. Later shapes cover earlier ones, so the
// order of calls is the layering: field first, then bands, cantons and emblems. Coordinates are
// pixels with the first band at y = 0.
struct Flag {
  Canvas& Cv;
  void Rect(float x0, float y0, float x1, float y1, Rgba c) {
    // The largest of the four edge distances is negative inside the rectangle and positive
    // outside. The scanned box is one pixel wider on each side, so full-size fields pass bounds
    // from -1 to W + 1 and FillSolid has to cope with areas beyond the canvas.
    FillSolid(Cv, x0 - 1, y0 - 1, x1 + 1, y1 + 1,
              [=](float x, float y) { return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1)); }, c);
  }
  // Weights are relative heights, not pixels: {1, 2, 1} gives 16, 32 and 16 rows. When given,
  // there must be one per colour, because the loop indexes them by colour and the total covers the
  // whole list.
  void HBands(std::initializer_list<Rgba> cs, std::initializer_list<float> weights = {}) {
    float total = 0;
    std::vector<float> w(weights);
    // No weights means equal bands.
    if (w.empty()) w.assign(cs.size(), 1.0f);
    for (float v : w) total += v;
    float y = 0;
    std::size_t i = 0;
    for (Rgba c : cs) {
      const float h = H * w[i++] / total;
      Rect(0, y, W, y + h, c);
      y += h;
    }
  }
  void VBands(std::initializer_list<Rgba> cs) {
    const float w = W / static_cast<float>(cs.size());
    float x = 0;
    for (Rgba c : cs) {
      Rect(x, 0, x + w, H, c);
      x += w;
    }
  }
  // The upright sits at x 26 to 42, left of the middle. Both arms are 16 pixels wide and the inner
  // cross 8, which leaves a 4-pixel border of the cross colour on each side. The inner colour is
  // ignored unless hasInner is set.
  void Nordic(Rgba field, Rgba cross, Rgba inner, bool hasInner) {
    Rect(0, 0, W, H, field);
    Rect(0, H * 0.5f - 8, W, H * 0.5f + 8, cross);
    Rect(26, 0, 42, H, cross);
    if (hasInner) {
      Rect(0, H * 0.5f - 4, W, H * 0.5f + 4, inner);
      Rect(30, 0, 38, H, inner);
    }
  }
  void Disc(float cx, float cy, float r, Rgba c) {
    FillSolid(Cv, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, c);
  }
  void Ring(float cx, float cy, float r, float w, Rgba c) {
    FillSolid(Cv, cx - r - w - 1, cy - r - w - 1, cx + r + w + 1, cy + r + w + 1,
              [=](float x, float y) { return SdRing(x, y, cx, cy, r, w); }, c);
  }
  // The inner radius is fixed at 0.4 of the outer one whatever the number of points. The lambda
  // refers to the local outline, so it is only valid during this call.
  void Star(float cx, float cy, float r, Rgba c, int points = 5) {
    const std::vector<Pt> s = StarPoints(cx, cy, r, r * 0.4f, points);
    FillSolid(Cv, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [&](float x, float y) { return SdPolygon(x, y, s); }, c);
  }
  // Cuts a disc of 0.8 r, shifted by dx, out of a disc of radius r; max(a, -b) is the subtraction.
  // The horns open only when dx exceeds 0.2 r. With r = 16 and dx = 4.5 the cut reaches 17.3 from
  // the centre, past the rim, while the far side stays 7.7 thick.
  void Crescent(float cx, float cy, float r, float dx, Rgba c) {
    FillSolid(Cv, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1,
              [=](float x, float y) { return std::max(SdCircle(x, y, cx, cy, r), -SdCircle(x, y, cx + dx, cy, r * 0.8f)); }, c);
  }
  void Poly(std::initializer_list<Pt> pts, Rgba c) {
    const std::vector<Pt> p(pts);
    // Scans the whole flag instead of working out the bounds of the points.
    FillSolid(Cv, 0, 0, W, H, [&](float x, float y) { return SdPolygon(x, y, p); }, c);
  }
  // A round-ended stroke intersected with the clip box x0..x1, y0..y1. The clip keeps diagonals
  // from spilling out of a canton; by default it is the whole flag.
  void Line(float ax, float ay, float bx, float by, float halfWidth, Rgba c, float x0 = 0, float y0 = 0, float x1 = W, float y1 = H) {
    FillSolid(Cv, x0, y0, x1, y1, [=](float x, float y) {
      return std::max(DistSegment(x, y, ax, ay, bx, by) - halfWidth, std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1)));
    }, c);
  }
  // The union flag inside the box (used by GB and as a canton).
  void Union(float x0, float y0, float x1, float y1) {
    const float h = y1 - y0;
    Rect(x0, y0, x1, y1, kNavy);
    // Both white diagonals go down before either red one, otherwise the second white stroke would
    // cut the first red one. Widths scale with the box height, so a 32-pixel canton keeps the
    // proportions of the full flag.
    Line(x0, y0, x1, y1, h * 0.1f, kWhite, x0, y0, x1, y1);
    Line(x0, y1, x1, y0, h * 0.1f, kWhite, x0, y0, x1, y1);
    Line(x0, y0, x1, y1, h * 0.035f, kRed, x0, y0, x1, y1);
    Line(x0, y1, x1, y0, h * 0.035f, kRed, x0, y0, x1, y1);
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The upright cross hides the diagonals where they meet. Again white comes before red, so the
    // red arms join unbroken; at h = 64 the half-widths are about 10.7 and 6.4.
    Rect(x0, cy - h / 6, x1, cy + h / 6, kWhite);
    Rect(cx - h / 6, y0, cx + h / 6, y1, kWhite);
    Rect(x0, cy - h / 10, x1, cy + h / 10, kRed);
    Rect(cx - h / 10, y0, cx + h / 10, y1, kRed);
  }
  void Stripes(int n, Rgba a, Rgba b) {
    // Edges are computed from the index instead of being summed, so neighbouring stripes share
    // exactly the same edge. Colour a takes the even stripes: an odd n starts and ends with a, an
    // even n ends with b.
    for (int i = 0; i < n; ++i) Rect(0, H * static_cast<float>(i) / static_cast<float>(n), W, H * static_cast<float>(i + 1) / static_cast<float>(n), i % 2 == 0 ? a : b);
  }
};

// Must be kept in step with the branches of DrawDesigned by hand. Read it in steps of two: a plain
// substring search also hits across pairs, as "SG" does inside "USGB".
constexpr std::string_view kDesigned =
    "VNUSGBFRDEITESRUJPCNKRINBRIDTHPHSGMYCAAUMXARNLBEIEATCHSEDKNOFIPLUATRPTGRCZSAAEEGILLAMMCLPECOHUNGNZ";

// Returns false before drawing anything when no branch matches, so the caller can start a
// generated flag on an untouched canvas. The comparison is case-sensitive.
bool DrawDesigned(Flag& f, std::string_view code) {
  auto is = [&](std::string_view c) { return code == c; };
  if (is("VN")) { f.Rect(0, 0, W, H, kRed); f.Star(48, 33, 20, kYellow); }
  else if (is("US")) {
    f.Stripes(13, Hex(0xB22234), kWhite);
    // 7/13 of the height ends the canton exactly on the lower edge of the seventh stripe.
    f.Rect(0, 0, 40, H * 7 / 13, Hex(0x3C3B6E));
    // Thirty dots stand in for the stars. The last centre is at (36, 30), which keeps its 1.2
    // radius inside the canton.
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) f.Disc(4.0f + 6.4f * static_cast<float>(c), 3.6f + 6.6f * static_cast<float>(r), 1.2f, kWhite);
  }
  else if (is("GB")) f.Union(0, 0, W, H);
  else if (is("FR")) f.VBands({Hex(0x0055A4), kWhite, Hex(0xEF4135)});
  else if (is("DE")) f.HBands({kBlack, Hex(0xDD0000), Hex(0xFFCE00)});
  else if (is("IT")) f.VBands({Hex(0x009246), kWhite, Hex(0xCE2B37)});
  else if (is("ES")) f.HBands({Hex(0xAA151B), Hex(0xF1BF00), Hex(0xAA151B)}, {1, 2, 1});
  else if (is("RU")) f.HBands({kWhite, Hex(0x0039A6), Hex(0xD52B1E)});
  else if (is("JP")) { f.Rect(0, 0, W, H, kWhite); f.Disc(48, 32, 19, Hex(0xBC002D)); }
  else if (is("CN")) {
    f.Rect(0, 0, W, H, Hex(0xDE2910));
    f.Star(16, 16, 10, Hex(0xFFDE00));
    f.Star(32, 6, 3.4f, Hex(0xFFDE00)); f.Star(38, 13, 3.4f, Hex(0xFFDE00));
    f.Star(38, 22, 3.4f, Hex(0xFFDE00)); f.Star(32, 29, 3.4f, Hex(0xFFDE00));
  }
  else if (is("KR")) {
    f.Rect(0, 0, W, H, kWhite);
    f.Disc(48, 32, 15, Hex(0x0047A0));
    // Paints red over the blue disc: the upper half, minus a small disc on the right, plus one on
    // the left. The small radius is half the large one, so both touch the centre and the rim. At
    // (55.5, 28) the cut gives 3.5, so it stays blue; at (40.5, 36) the added disc gives -3.5, so
    // it turns red.
    FillSolid(f.Cv, 32, 16, 64, 48, [](float x, float y) {
      const float upper = std::max(SdCircle(x, y, 48, 32, 15), y - 32.0f);
      return std::min(std::max(upper, -SdCircle(x, y, 55.5f, 32, 7.5f)), SdCircle(x, y, 40.5f, 32, 7.5f));
    }, Hex(0xCD2E3A));
    for (float s : {-1.0f, 1.0f})
      for (float t : {-1.0f, 1.0f})
        for (int i = 0; i < 3; ++i) {
          const float cx = 48 + s * 30, cy = 32 + t * 19, o = static_cast<float>(i - 1) * 4.0f;
          f.Line(cx - 6 - o * t * s * 0.6f, cy - 4 + o, cx + 6 - o * t * s * 0.6f, cy + 4 + o, 1.2f, kBlack);
        }
  }
  else if (is("IN")) { f.HBands({Hex(0xFF9933), kWhite, Hex(0x138808)}); f.Ring(48, 32, 7.5f, 1.1f, Hex(0x000080)); f.Disc(48, 32, 1.8f, Hex(0x000080)); }
  else if (is("BR")) {
    f.Rect(0, 0, W, H, Hex(0x009C3B));
    f.Poly({{48, 6}, {88, 32}, {48, 58}, {8, 32}}, Hex(0xFFDF00));
    f.Disc(48, 32, 14, Hex(0x002776));
    // The clip is the bounding square of the disc, which trims the round ends of the band at x 34
    // and 62.
    f.Line(34, 29, 62, 35, 1.5f, kWhite, 34, 18, 62, 46);
  }
  else if (is("ID")) f.HBands({Hex(0xCE1126), kWhite});
  else if (is("TH")) f.HBands({Hex(0xA51931), kWhite, Hex(0x2D2A4A), kWhite, Hex(0xA51931)}, {1, 1, 2, 1, 1});
  else if (is("PH")) {
    f.HBands({Hex(0x0038A8), Hex(0xCE1126)});
    f.Poly({{0, 0}, {50, 32}, {0, 64}}, kWhite);
    f.Star(16, 32, 8, Hex(0xFCD116), 8);
  }
  else if (is("SG")) { f.HBands({Hex(0xEF3340), kWhite}); f.Crescent(18, 16, 10, 5, kWhite); f.Star(27, 10, 2.6f, kWhite); f.Star(31, 18, 2.6f, kWhite); f.Star(24, 22, 2.6f, kWhite); }
  else if (is("MY")) {
    // The canton height of 8/14 covers exactly eight stripes, so the first full-length stripe
    // below it is red.
    f.Stripes(14, Hex(0xCC0001), kWhite);
    f.Rect(0, 0, 48, H * 8 / 14, Hex(0x010066));
    f.Crescent(18, 18, 12, 5, Hex(0xFFCC00));
    f.Star(34, 18, 8, Hex(0xFFCC00), 14);
  }
  else if (is("CA")) {
    f.Rect(0, 0, W, H, kWhite); f.Rect(0, 0, 24, H, Hex(0xD80621)); f.Rect(72, 0, W, H, Hex(0xD80621));
    f.Star(48, 30, 17, Hex(0xD80621), 11);
    f.Rect(46.5f, 38, 49.5f, 50, Hex(0xD80621));
  }
  else if (is("AU") || is("NZ")) {
    f.Rect(0, 0, W, H, Hex(0x00247D));
    f.Union(0, 0, 48, 32);
    // One colour for the four stars on the right, the main difference between the two flags that
    // share this branch.
    const Rgba s = is("AU") ? kWhite : Hex(0xCC142B);
    f.Star(24, 48, is("AU") ? 7 : 1, kWhite, 7);
    f.Star(74, 50, 4.5f, s); f.Star(64, 28, 4.5f, s); f.Star(74, 12, 4.5f, s); f.Star(84, 25, 4.5f, s);
  }
  else if (is("MX")) { f.VBands({Hex(0x006847), kWhite, Hex(0xCE1126)}); f.Disc(48, 32, 8, Hex(0x8C5A2B)); f.Ring(48, 32, 9, 1.2f, Hex(0x006847)); }
  else if (is("AR")) { f.HBands({kSky, kWhite, kSky}); f.Star(48, 32, 7, Hex(0xF6B40E), 16); f.Disc(48, 32, 4, Hex(0xF6B40E)); }
  else if (is("NL")) f.HBands({Hex(0xAE1C28), kWhite, Hex(0x21468B)});
  else if (is("BE")) f.VBands({kBlack, Hex(0xFDDA24), Hex(0xEF3340)});
  else if (is("IE")) f.VBands({Hex(0x169B62), kWhite, Hex(0xFF883E)});
  else if (is("AT")) f.HBands({Hex(0xED2939), kWhite, Hex(0xED2939)});
  else if (is("CH")) { f.Rect(0, 0, W, H, Hex(0xDA291C)); f.Rect(42, 14, 54, 50, kWhite); f.Rect(30, 26, 66, 38, kWhite); }
  else if (is("SE")) f.Nordic(Hex(0x006AA7), Hex(0xFECC00), kWhite, false);
  else if (is("DK")) f.Nordic(Hex(0xC8102E), kWhite, kWhite, false);
  else if (is("NO")) f.Nordic(Hex(0xBA0C2F), kWhite, Hex(0x00205B), true);
  else if (is("FI")) f.Nordic(kWhite, Hex(0x002F6C), kWhite, false);
  else if (is("PL")) f.HBands({kWhite, Hex(0xDC143C)});
  else if (is("UA")) f.HBands({Hex(0x0057B7), Hex(0xFFD700)});
  else if (is("TR")) { f.Rect(0, 0, W, H, Hex(0xE30A17)); f.Crescent(36, 32, 16, 4.5f, kWhite); f.Star(56, 32, 7, kWhite); }
  else if (is("PT")) { f.Rect(0, 0, 38, H, Hex(0x006600)); f.Rect(38, 0, W, H, Hex(0xFF0000)); f.Disc(38, 32, 12, Hex(0xFFCC00)); f.Disc(38, 32, 7, Hex(0xFF0000)); }
  else if (is("GR")) {
    f.Stripes(9, Hex(0x0D5EAF), kWhite);
    // Covers five of the nine stripes, about 35.6 pixels; the white arms below are 7 wide and
    // centred in it.
    f.Rect(0, 0, 36, H * 5 / 9, Hex(0x0D5EAF));
    f.Rect(14.5f, 0, 21.5f, H * 5 / 9, kWhite); f.Rect(0, 14.3f, 36, 21.3f, kWhite);
  }
  else if (is("CZ")) { f.HBands({kWhite, Hex(0xD7141A)}); f.Poly({{0, 0}, {46, 32}, {0, 64}}, Hex(0x11457E)); }
  else if (is("SA")) { f.Rect(0, 0, W, H, Hex(0x006C35)); f.Rect(22, 40, 74, 44, kWhite); f.Rect(26, 20, 70, 30, Hex(0x2E9A5E)); }
  else if (is("AE")) { f.HBands({Hex(0x00732F), kWhite, kBlack}); f.Rect(0, 0, 26, H, Hex(0xFF0000)); }
  else if (is("EG")) { f.HBands({Hex(0xCE1126), kWhite, kBlack}); f.Disc(48, 32, 6, Hex(0xC09300)); }
  else if (is("IL")) {
    f.Rect(0, 0, W, H, kWhite); f.Rect(0, 7, W, 15, Hex(0x0038B8)); f.Rect(0, 49, W, 57, Hex(0x0038B8));
    // Two outlined equilateral triangles around (48, 32), the second mirrored vertically by s. For
    // s = 1 the tip is at y = 21 and the base at 37.5; for s = -1 they are at 43 and 26.5.
    for (float s : {1.0f, -1.0f}) {
      const float cy = 32, r = 11;
      const Pt a{48, cy - r * s}, b{48 + r * 0.866f, cy + r * 0.5f * s}, c{48 - r * 0.866f, cy + r * 0.5f * s};
      f.Line(a.X, a.Y, b.X, b.Y, 1.3f, Hex(0x0038B8)); f.Line(b.X, b.Y, c.X, c.Y, 1.3f, Hex(0x0038B8)); f.Line(c.X, c.Y, a.X, a.Y, 1.3f, Hex(0x0038B8));
    }
  }
  else if (is("LA")) { f.HBands({Hex(0xCE1126), Hex(0x002868), Hex(0xCE1126)}, {1, 2, 1}); f.Disc(48, 32, 10, kWhite); }
  else if (is("MM")) { f.HBands({Hex(0xFECB00), Hex(0x34B233), Hex(0xEA2839)}); f.Star(48, 34, 20, kWhite); }
  else if (is("CL")) { f.HBands({kWhite, Hex(0xD52B1E)}); f.Rect(0, 0, 32, 32, Hex(0x0039A6)); f.Star(16, 16, 7, kWhite); }
  else if (is("PE")) f.VBands({Hex(0xD91023), kWhite, Hex(0xD91023)});
  else if (is("CO")) f.HBands({Hex(0xFCD116), Hex(0x003893), Hex(0xCE1126)}, {2, 1, 1});
  else if (is("HU")) f.HBands({Hex(0xCD2A3E), kWhite, Hex(0x436F4D)});
  else if (is("NG")) f.VBands({Hex(0x008751), kWhite, Hex(0x008751)});
  else return false;
  return true;
}

// Everything is derived from one hash of the two letters: its decimal digits choose the colours,
// its top byte the layout and bit 20 the inner cross.
void DrawGenerated(Flag& f, char a, char b) {
  const std::uint32_t h = Hash(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), 0xF1A6u);
  // The order is part of the result: moving an entry recolours generated flags. The size must
  // match the 10 used in the modulo steps below.
  static constexpr std::array<Rgba, 10> kPalette = {kRed, kWhite, kBlue, kGreen, kYellow, kBlack, kOrange, kSky, kNavy, kMaroon};
  std::array<Rgba, 3> c{};
  std::uint32_t used = 0;
  std::uint32_t bits = h;
  // Picks three different colours, so no shape vanishes into its background. A slot already taken
  // moves on to the next free one, wrapping at 10. A hash ending in 337 gives 7, then 3, then 3
  // again, which becomes 4: sky, green, yellow. With ten slots and three picks the search always
  // ends.
  for (Rgba& col : c) {
    std::uint32_t k = bits % 10;
    bits /= 10;
    while ((used >> k) & 1u) k = (k + 1) % 10;
    used |= 1u << k;
    col = kPalette[k];
  }
  // A top byte of 200 gives 200 % 6 = 2, the Nordic cross. The default label is the remaining
  // value, 5.
  switch ((h >> 24) % 6) {
    case 0: f.HBands({c[0], c[1], c[2]}); break;
    case 1: f.VBands({c[0], c[1], c[2]}); break;
    case 2: f.Nordic(c[0], c[1], c[2], ((h >> 20) & 1u) != 0); break;
    case 3: f.HBands({c[0], c[1]}); f.Disc(48, 32, 14, c[2]); break;
    // The triangle is the upper-left half of the flag, and the star lies wholly within it.
    case 4: f.Rect(0, 0, W, H, c[0]); f.Poly({{0, 0}, {W, 0}, {0, H}}, c[1]); f.Star(24, 20, 9, c[2]); break;
    default: f.HBands({c[0], c[1], c[0]}); f.Poly({{0, 0}, {40, 32}, {0, 64}}, c[2]); break;
  }
}

}  // namespace

// The view refers to a constant with static lifetime, so callers may keep it.
std::string_view DesignedFlags() { return kDesigned; }

// Expects upper-case letters; a lower-case code matches no designed flag and gets a generated
// pattern.
void DrawFlag(char a, char b, Image& out) {
  Canvas cv(kFlagWidth, kFlagHeight);
  Flag f{cv};
  // There is no terminating zero, hence the explicit length of 2 for the view.
  const char code[2] = {a, b};
  if (!DrawDesigned(f, std::string_view(code, 2))) DrawGenerated(f, a, b);
  // A faint dark edge keeps white flags visible on light panels.
  for (int y = 0; y < kFlagHeight; ++y)
    for (int x = 0; x < kFlagWidth; ++x)
      if (x == 0 || y == 0 || x == kFlagWidth - 1 || y == kFlagHeight - 1) cv.Blend(x, y, Rgba{0, 0, 0, 1}, 0.22f);
  // Comes last so that the picture includes the darkened edge.
  cv.ToImage(out);
}

}  // namespace art::detail
