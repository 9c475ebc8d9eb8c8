// Drawing primitives of the picture generators: a float canvas with premultiplied alpha, shapes given
// as signed distance functions (pixels, negative inside) for one-pixel anti-aliased edges, colours and
// fixed-seed noise. Internal to the art library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art/art.h"

namespace art::detail {

struct Rgba {
  float R = 0, G = 0, B = 0, A = 1;  // straight alpha, 0..1
};

constexpr Rgba Hex(std::uint32_t rgb, float a = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, a};
}
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
  return {Lerp(a.R, b.R, t), Lerp(a.G, b.G, t), Lerp(a.B, b.B, t), Lerp(a.A, b.A, t)};
}
// Multiplies the colour (not the alpha); factors above 1 brighten, clamped.
inline Rgba Shade(Rgba c, float k) { return {Clamp01(c.R * k), Clamp01(c.G * k), Clamp01(c.B * k), c.A}; }
inline Rgba WithAlpha(Rgba c, float a) { return {c.R, c.G, c.B, a}; }
Rgba Hsv(float h, float s, float v, float a = 1.0f);  // h in turns (0..1)

class Canvas {
 public:
  Canvas(int w, int h) : W(w), H(h), P(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0.0f) {}
  int W, H;
  // Source-over of colour c with its alpha scaled by coverage.
  void Blend(int x, int y, Rgba c, float coverage) {
    const float a = c.A * coverage;
    if (a <= 0.0f) return;
    float* p = &P[(static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)) * 4];
    const float k = 1.0f - a;
    p[0] = c.R * a + p[0] * k;
    p[1] = c.G * a + p[1] * k;
    p[2] = c.B * a + p[2] * k;
    p[3] = a + p[3] * k;
  }
  // Multiplies the alpha already drawn (used to cut holes and fade edges).
  void ScaleAlpha(int x, int y, float k) {
    float* p = &P[(static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)) * 4];
    for (int i = 0; i < 4; ++i) p[i] *= k;
  }
  void ToImage(Image& out) const;

 private:
  std::vector<float> P;  // premultiplied
};

// Fills the shape sdf(x, y) <= 0 inside the box [x0, x1) x [y0, y1), with colour paint(x, y). Both are
// evaluated at pixel centres (x + 0.5, y + 0.5); edge coverage is 0.5 - distance, clamped.
template <class Sdf, class Paint>
void Fill(Canvas& c, float x0, float y0, float x1, float y1, Sdf&& sdf, Paint&& paint) {
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(c.W, static_cast<int>(std::ceil(x1)));
  const int iy1 = std::min(c.H, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    for (int x = ix0; x < ix1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float cov = Clamp01(0.5f - sdf(px, py));
      if (cov <= 0.0f) continue;
      c.Blend(x, y, paint(px, py), cov);
    }
  }
}
template <class Sdf>
void FillSolid(Canvas& c, float x0, float y0, float x1, float y1, Sdf&& sdf, Rgba col) {
  Fill(c, x0, y0, x1, y1, sdf, [col](float, float) { return col; });
}
// The whole canvas.
template <class Sdf, class Paint>
void FillAll(Canvas& c, Sdf&& sdf, Paint&& paint) {
  Fill(c, 0.0f, 0.0f, static_cast<float>(c.W), static_cast<float>(c.H), sdf, paint);
}

// Length of (x, y); plain sqrt, much faster than std::hypot and exact enough for pictures.
inline float Len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances (pixels).
inline float SdCircle(float x, float y, float cx, float cy, float r) { return Len(x - cx, y - cy) - r; }
inline float SdRing(float x, float y, float cx, float cy, float r, float halfWidth) {
  return std::fabs(Len(x - cx, y - cy) - r) - halfWidth;
}
inline float SdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  // Scaled-circle approximation: exact on the axes, close enough for soft shapes.
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  const float k = std::sqrt(dx * dx + dy * dy);
  return (k - 1.0f) * std::min(rx, ry);
}
// Box centred at (cx, cy) with half sizes hw, hh and corner radius r.
inline float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return Len(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Distance to the segment a-b (unsigned); subtract a half width for a capsule.
inline float DistSegment(float x, float y, float ax, float ay, float bx, float by) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0.0f ? Clamp01((px * dx + py * dy) / len2) : 0.0f;
  return Len(px - dx * t, py - dy * t);
}
struct Pt {
  float X, Y;
};
// Signed distance to a simple polygon (any orientation).
float SdPolygon(float x, float y, const Pt* pts, int n);
inline float SdPolygon(float x, float y, const std::vector<Pt>& pts) {
  return SdPolygon(x, y, pts.data(), static_cast<int>(pts.size()));
}
// A regular star with `points` tips, outer radius ro, inner radius ri, first tip straight up.
std::vector<Pt> StarPoints(float cx, float cy, float ro, float ri, int points, float turn = 0.0f);

// Fixed-seed noise. Hash01 is white noise per lattice point; ValueNoise is smooth (period 1 per
// lattice step); both in [0, 1).
inline std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}
inline float Hash01(int x, int y, std::uint32_t seed) {
  return static_cast<float>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) *
         (1.0f / 16777216.0f);
}
inline float ValueNoise(float x, float y, std::uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = x - fx, ty = y - fy;
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return Lerp(Lerp(a, b, sx), Lerp(c, d, sx), sy);
}

// Low-frequency noise sampled on a coarse pixel grid and interpolated: for large pictures where the
// noise varies over many pixels and evaluating it per pixel would dominate the cost.
class NoiseGrid {
 public:
  // noise(px, py) is evaluated every `step` pixels over a w x h picture.
  template <class F>
  NoiseGrid(int w, int h, int step, F&& noise) : Step(step), Gw(w / step + 2), Gh(h / step + 2), V(static_cast<std::size_t>(Gw * Gh)) {
    for (int j = 0; j < Gh; ++j)
      for (int i = 0; i < Gw; ++i)
        V[static_cast<std::size_t>(j * Gw + i)] = noise(static_cast<float>(i * step), static_cast<float>(j * step));
  }
  float At(int x, int y) const {
    const int i = x / Step, j = y / Step;
    const float tx = static_cast<float>(x - i * Step) / static_cast<float>(Step);
    const float ty = static_cast<float>(y - j * Step) / static_cast<float>(Step);
    const float* r0 = &V[static_cast<std::size_t>(j * Gw + i)];
    const float* r1 = r0 + Gw;
    return Lerp(Lerp(r0[0], r0[1], tx), Lerp(r1[0], r1[1], tx), ty);
  }

 private:
  int Step, Gw, Gh;
  std::vector<float> V;
};

// Drop shadow: blurs nothing, just a soft rounded box of falloff `soft` pixels.
template <class Sdf>
void SoftShadow(Canvas& c, Sdf&& sdf, float soft, float alpha) {
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x) {
      const float d = sdf(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      if (d >= soft) continue;
      const float t = d <= 0.0f ? 1.0f : 1.0f - SmoothStep(0.0f, soft, d);
      c.Blend(x, y, Rgba{0, 0, 0, alpha}, t);
    }
}

// Stroke font for digits 0-9: polylines in a glyph box 1 wide and 1.6 high (y down).
struct Stroke {
  std::vector<Pt> Points;
};
const std::vector<Stroke>& DigitStrokes(int digit);
// Distance from (x, y) in glyph units to the digit's strokes (before subtracting the stroke width).
float DigitDistance(int digit, float x, float y);

}  // namespace art::detail
