// Cue sticks (one look per cue id: colours and inlay pattern), the aiming guide's pieces and the
// ball-in-hand cursor.
#include <array>
#include <cmath>

#include "art/canvas.h"
#include "art/generators.h"

namespace art::detail {
namespace {

// Paints the cue sticks, the three aiming-guide pieces and the hand cursor procedurally, without
// loading any picture. DrawCue turns an id into a set of colours and a pattern number, then walks
// the pixels: each one's position along the stick picks a material, and its position across picks
// the lighting. The guide pieces and the hand are built from signed distances, negative inside a
// shape, and are painted back to front. Each Draw function fills its own Canvas and hands the
// result over with ToImage as its last step.
constexpr std::array<std::uint32_t, 12> kCuePalette = {0x1E1A18, 0x5B2418, 0x1F3F8F, 0x9B1B25, 0x10694A, 0x4E2A7A,
                                                       0xB0731D, 0x3A3D42, 0x11706F, 0xE7DDC8, 0x9C7A26, 0x3E7FC0};
constexpr std::array<std::uint32_t, 4> kWraps = {0x141414, 0x3B2A20, 0x1A2444, 0x4A1418};

// Floor rather than truncation keeps repeating patterns in step below zero: -0.25 gives 0.75, as
// 1.75 does.
float Fract(float v) { return v - std::floor(v); }

struct CueLook {
  Rgba Primary, Accent, Wrap, Joint;
  int Pattern;  // 0 plain, 1 points, 2 rings, 3 diamonds, 4 chevrons, 5 flames
};

// Ids start at 1, since k indexes the palette and must not be negative. For example id 1 has k =
// 0, palette entry 0 and pattern 0, while id 13 has k = 12, the same entry 0 but pattern (1 + 12)
// % 6 = 1.
CueLook LookOf(int id) {
  // (colour, pattern) pairs are distinct for all 34 ids: same colour every 12 ids, shifted pattern.
  const int k = id - 1;
  CueLook l{};
  l.Primary = Hex(kCuePalette[static_cast<std::size_t>(k % 12)]);
  // This depends on k % 12 alone, so ids 12 apart share their accent too and differ by pattern: k
  // = 0 and k = 12 both give entry 3.
  int accent = (k * 5 + 3) % 12;
  if (accent == k % 12) accent = (accent + 9) % 12;
  l.Accent = Hex(kCuePalette[static_cast<std::size_t>(accent)]);
  l.Wrap = Hex(kWraps[static_cast<std::size_t>((k * 7) % 4)]);
  l.Joint = k >= 17 ? Hex(0xD9B44A) : Hex(0xC9CDD2);
  l.Pattern = (k / 12 + k) % 6;
  return l;
}

Rgba ForearmColour(const CueLook& l, float u, float v) {
  // u runs along the forearm towards the joint (0..1), v across the visible face (-1..1).
  switch (l.Pattern) {
    case 1: {  // points: a veneered inlay tapering towards the joint
      // w is the inlay's half-width with its pale border, which takes the outer 0.14. At u = 0.5,
      // w is 0.425, so the accent reaches |v| = 0.285. Past about u = 0.835 w drops below 0.14 and
      // only the border colour is left at the point.
      const float w = 0.85f * (1.0f - u);
      const float a = std::fabs(v);
      if (a < w - 0.14f) return l.Accent;
      if (a < w) return Hex(0xEDE3CF);
      return l.Primary;
    }
    case 2: return Fract(u * 6.0f) < 0.22f ? l.Accent : l.Primary;
    case 3: {
      // Each fifth of the forearm holds one diamond, with cu = 0 at its centre. It reaches 0.3 of
      // a period either way along the stick and |v| = 0.33 across it.
      const float cu = Fract(u * 5.0f) - 0.5f;
      return std::fabs(cu) * 2.0f + std::fabs(v) / 0.55f < 0.6f ? l.Accent : l.Primary;
    }
    // Adding |v| shifts the bands towards the butt at both edges, so the chevrons point to the
    // joint.
    case 4: return Fract(u * 5.0f + std::fabs(v) * 0.6f) < 0.32f ? l.Accent : l.Primary;
    case 5: {
      // Three tongues narrow towards the joint. The sine scales their width between 0.3 and 1.0,
      // which makes the edges waver.
      const float tongue = (1.0f - Fract(u * 3.0f)) * (0.65f + 0.35f * std::sin(u * 41.0f));
      return std::fabs(v) < tongue ? l.Accent : l.Primary;
    }
    default: return (u < 0.04f || u > 0.96f) ? l.Accent : l.Primary;
  }
}

}  // namespace

void DrawCue(int id, Image& out) {
  const CueLook look = LookOf(id);
  const int w = kCueWidth, h = kCueHeight;
  Canvas cv(w, h);
  const float cy = static_cast<float>(h) * 0.5f;
  const float ppu = static_cast<float>(kTablePixelsPerUnit);
  const std::uint32_t seed = 0xC0E00000u + static_cast<std::uint32_t>(id);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float t = px / static_cast<float>(w);  // 0 butt .. 1 tip
      // Radius in pixels, tapering in two straight pieces: 0.27 units at the butt, 0.22 halfway,
      // 0.145 at the tip. Both formulas give 0.22 at t = 0.5, so changing one alone would leave a
      // step there.
      const float r = (t < 0.5f ? 0.27f - 0.05f * (t / 0.5f) : 0.22f - 0.075f * ((t - 0.5f) / 0.5f)) * ppu;
      const float dy = py - cy;
      // The largest of the three distances is the intersection of the tapered body with the two
      // end limits. In the first and last pixel columns the end term is 0, so coverage there is at
      // most 0.5.
      const float d = std::max({std::fabs(dy) - r, 0.5f - px, px - (static_cast<float>(w) - 0.5f)});
      const float cov = Clamp01(0.5f - d);
      if (cov <= 0.0f) continue;
      // Clamped because partly covered edge pixels can lie just outside r, where v would pass 1.
      const float v = Clamp01(std::fabs(dy) / r) * (dy < 0 ? -1.0f : 1.0f);
      Rgba c;
      if (t < 0.012f) {
        c = Hex(0x111111);
      } else if (t < 0.12f) {
        c = (t < 0.02f || t > 0.11f) ? look.Joint : look.Accent;
      } else if (t < 0.30f) {
        const float stripe = Fract((px + dy * 0.9f) / 3.5f) < 0.5f ? 1.0f : 0.82f;
        c = Shade(look.Wrap, stripe * (0.92f + 0.16f * Hash01(x, y, seed)));
      } else if (t < 0.50f) {
        c = ForearmColour(look, (t - 0.30f) / 0.20f, v);
      } else if (t < 0.515f) {
        c = look.Joint;
      } else if (t < 0.975f) {
        // Sampling by v instead of dy lets the grain follow the taper of the shaft.
        const float grain = ValueNoise(px * 0.05f, v * 3.0f, seed + 1);
        c = Shade(Hex(0xE2C99A), 0.93f + 0.1f * grain);
      } else if (t < 0.993f) {
        c = Hex(0xF3F1EA);
      } else {
        c = Hex(0x3C6FA8);
      }
      // Round stick lit from above: darker towards the lower edge, a soft specular line on top.
      const float nz = std::sqrt(std::max(0.0f, 1.0f - v * v));
      const float gloss = 0.35f * std::exp(-((v + 0.45f) / 0.2f) * ((v + 0.45f) / 0.2f));
      // The factor is 1.05 on the centre line, 0.62 at the upper edge and 0.38 at the lower one.
      Rgba s = Shade(c, 0.5f + 0.55f * nz - 0.12f * v);
      s = Mix(s, Rgba{1, 1, 1, 1}, gloss);
      cv.Blend(x, y, s, cov);
    }
  cv.ToImage(out);
}

void DrawGuideGhost(Image& out) {
  Canvas cv(32, 32);
  FillAll(cv, [](float x, float y) { return SdCircle(x, y, 16, 16, 15.2f); }, [](float, float) { return Rgba{1, 1, 1, 0.16f}; });
  FillAll(cv, [](float x, float y) { return SdRing(x, y, 16, 16, 14.4f, 0.9f); }, [](float, float) { return Rgba{1, 1, 1, 0.95f}; });
  cv.ToImage(out);
}

void DrawGuideLine(int colour, Image& out) {
  // A negative colour gives plain white without the fade, 0 gives grey, and 1 to 7 pick from
  // kLine, whose last index is 7. Entry 0 only fills the slot that the grey case handles.
  const int w = 64, h = 16;
  Canvas cv(w, h);
  Rgba c{1, 1, 1, 1};
  if (colour == 0) c = Hex(0xD6D6D6);
  if (colour > 0) {
    static constexpr std::uint32_t kLine[8] = {0, 0xF6C21C, 0x4C7BEA, 0xF04A4E, 0x9A63D8, 0xF5893A, 0x36B36E, 0xC0475A};
    c = Mix(Hex(kLine[colour]), Rgba{1, 1, 1, 1}, 0.15f);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dy = std::fabs(static_cast<float>(y) + 0.5f - static_cast<float>(h) * 0.5f);
      // The two middle rows (dy = 0.5) get 0.95. The glow starts at less than half of that, about
      // 0.43 at dy = 1.5, and has all but vanished at the picture's edge.
      float a = dy < 1.4f ? 0.95f : 0.95f * std::exp(-(dy - 1.4f) * (dy - 1.4f) / 3.0f) * 0.45f;
      // Object-ball lines fade out at their far end; the white line spans ball to ball.
      if (colour >= 0) a *= 1.0f - SmoothStep(0.7f, 1.0f, (static_cast<float>(x) + 0.5f) / static_cast<float>(w));
      cv.Blend(x, y, c, a);
    }
  cv.ToImage(out);
}

void DrawGuideWrong(Image& out) {
  Canvas cv(32, 32);
  const Rgba red = Hex(0xE53935);
  auto sign = [](float x, float y, float grow) {
    const float ring = SdRing(x, y, 16, 16, 12.5f, 2.2f + grow);
    const float bar = DistSegment(x, y, 8.2f, 23.8f, 23.8f, 8.2f) - (2.0f + grow);
    return std::min(ring, bar);
  };
  // The same shape grown by 1.2 goes down first in white, so a pale rim stays visible around the
  // red sign painted over it.
  FillAll(cv, [&](float x, float y) { return sign(x, y, 1.2f); }, [](float, float) { return Rgba{1, 1, 1, 0.9f}; });
  FillAll(cv, [&](float x, float y) { return sign(x, y, 0.0f); }, [&](float, float) { return red; });
  cv.ToImage(out);
}

void DrawHand(Image& out) {
  Canvas cv(48, 48);
  auto hand = [](float x, float y) {
    float d = SdRoundBox(x, y, 25, 31, 10.5f, 9.5f, 5.5f);
    for (int i = 0; i < 4; ++i) {
      const float fx = 16.5f + 5.8f * static_cast<float>(i);
      // The finger at i = 1 is the longest with its top at y = 8.78; the others end at 11.38, 9.82
      // and 12.42.
      const float top = 8.0f + std::fabs(static_cast<float>(i) - 1.3f) * 2.6f;
      d = std::min(d, DistSegment(x, y, fx, 26, fx, top) - 2.7f);
    }
    d = std::min(d, DistSegment(x, y, 15, 33, 7, 24) - 3.0f);
    return d;
  };
  SoftShadow(cv, [&](float x, float y) { return hand(x - 1.5f, y - 2.0f); }, 3.0f, 0.35f);
  FillAll(cv, hand, [](float, float) { return Hex(0x202020); });
  // Adding 1.8 to the distance shrinks the shape, leaving that much of the dark layer as an
  // outline and as lines between the fingers.
  FillAll(cv, [&](float x, float y) { return hand(x, y) + 1.8f; },
          [](float, float y) { return Mix(Hex(0xFFFFFF), Hex(0xE4E0D8), Clamp01(y / 48.0f)); });
  cv.ToImage(out);
}

}  // namespace art::detail
