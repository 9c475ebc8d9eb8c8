// Ball pictures: a sphere renderer that maps each ball's markings (colour, stripe band, number discs)
// onto the body and shades it with fixed lighting, so the same code makes the rest pictures and the
// per-frame rolling views. Also the shadow and highlight overlays.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/canvas.h"
#include "art/generators.h"

namespace art::detail {
namespace {

// Standard pool colours: 1 yellow, 2 blue, 3 red, 4 purple, 5 orange, 6 green, 7 maroon, 8 black.
constexpr Rgba kBallColours[9] = {Hex(0xF4F1E6), Hex(0xF6C21C), Hex(0x1D4FC4), Hex(0xD3262B), Hex(0x5C2D91),
                                  Hex(0xF1721F), Hex(0x17834A), Hex(0x7D1E2C), Hex(0x18181A)};
constexpr Rgba kIvory = Hex(0xF4F1E6);
constexpr Rgba kCueDot = Hex(0xC8302E);

struct Mat3 {
  double M[3][3];
};

Mat3 ToMatrix(const BallOrientation& q0) {
  double n = std::sqrt(q0.W * q0.W + q0.X * q0.X + q0.Y * q0.Y + q0.Z * q0.Z);
  BallOrientation q = q0;
  if (!(n > 1e-12) || !std::isfinite(n)) {
    q = BallOrientation{};
    n = 1;
  }
  const double w = q.W / n, x = q.X / n, y = q.Y / n, z = q.Z / n;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// The patterned style gives each colour its own texture, drawn in black on light balls and in
// white on dark ones, so a ball is told apart without its hue: 1 plain, 2 dots, 3 spokes from the
// number, 4 checks, 5 spirals, 6 rings round the number, 7 a grid. Body coordinates, so the
// pattern rolls with the ball. Returns the pattern's coverage (0..1).
float PatternCoverage(int colour, float bx, float by, float bz, float pixelBody) {
  constexpr float kPi = std::numbers::pi_v<float>;
  auto edge = [pixelBody](float d) { return Clamp01(0.5f - d / pixelBody); };
  // Distance (in body units) from the nearest line of a family x = integer, lines `period` apart.
  auto lines = [](float x, float period) { return std::fabs(x - std::round(x)) * period; };
  const float theta = std::acos(std::clamp(bz, -1.0f, 1.0f));  // from the number's axis
  const float lon = std::atan2(by, bx);
  const float ring = std::sin(theta);                          // radius of the parallel circle
  const float spokes = lon * 8.0f / (2.0f * kPi), rings = theta * 7.0f / kPi;
  const float spokeGap = std::max(ring, 0.05f) * 2.0f * kPi / 8.0f, ringGap = kPi / 7.0f;
  switch (colour) {
    case 2: {
      const float du = lines(spokes + 0.5f, spokeGap), dv = lines(rings + 0.5f, ringGap);
      return edge(std::sqrt(du * du + dv * dv) - 0.11f);
    }
    case 3: return edge(lines(spokes, spokeGap) - 0.07f);
    case 4: {
      const bool odd = (static_cast<int>(std::floor(spokes)) + static_cast<int>(std::floor(rings))) % 2 != 0;
      return odd ? 1.0f : 0.0f;
    }
    case 5: return edge(lines(spokes + rings, ringGap * 0.8f) - 0.07f);
    case 6: return edge(lines(rings, ringGap) - 0.07f);
    case 7: return std::max(edge(lines(spokes, spokeGap) - 0.04f), edge(lines(rings, ringGap) - 0.04f));
    default: return 0.0f;
  }
}

// Coverage of the ball's markings at body point b; pixelBody is the size of one pixel on the body.
// Returns the surface colour (before shading).
Rgba Surface(int id, float bx, float by, float bz, float pixelBody, BallStyle style) {
  auto edge = [pixelBody](float d) { return Clamp01(0.5f - d / pixelBody); };  // d < 0 inside
  if (id == 0) {
    // The cue ball carries six small dots on its axes so that its rolling is visible.
    const float m = std::max({std::fabs(bx), std::fabs(by), std::fabs(bz)});
    const float rho = std::sqrt(std::max(0.0f, 1.0f - m * m));
    return Mix(kIvory, kCueDot, edge(rho - 0.085f));
  }
  const bool stripe = id > 8;
  const bool patterned = style == BallStyle::Patterned;
  const int colour = stripe ? id - 8 : id;
  Rgba body = kBallColours[colour];
  if (patterned) {
    const float lum = 0.299f * body.R + 0.587f * body.G + 0.114f * body.B;
    body = Mix(body, lum > 0.45f ? Hex(0x101010) : Hex(0xFFFFFF), 0.7f * PatternCoverage(colour, bx, by, bz, pixelBody));
  }
  Rgba c = body;
  if (stripe) c = Mix(kIvory, body, edge(std::fabs(by) - 0.5f));
  const float rho = std::sqrt(bx * bx + by * by);  // distance from the disc axis (z) in the tangent plane
  // Large numbers in the patterned style: the number alone names the ball.
  const float disc = patterned ? 0.58f : 0.43f;
  const float inDisc = edge(rho - disc);
  if (inDisc <= 0.0f) return c;
  // Number: glyph coordinates from the tangent plane; the back disc is mirrored so it reads right.
  const float u = bz >= 0 ? bx : -bx;
  const float v = -by;
  const bool two = id >= 10;
  float scale = two ? 0.245f : 0.3f;  // tangent units per glyph unit (glyph box 1 x 1.6)
  if (patterned) scale *= 1.3f;
  const float squeeze = two ? 0.8f : 1.0f;
  float dist;
  if (!two) {
    dist = DigitDistance(id, u / (scale * squeeze) + 0.5f, v / scale + 0.8f) * scale;
  } else {
    const float half = 0.5f * scale * squeeze + 0.012f;
    const float d1 = DigitDistance(id / 10, (u + half) / (scale * squeeze) + 0.5f, v / scale + 0.8f);
    const float d2 = DigitDistance(id % 10, (u - half) / (scale * squeeze) + 0.5f, v / scale + 0.8f);
    dist = std::min(d1, d2) * scale * squeeze;
  }
  const float stroke = (two ? 0.03f : 0.036f) * (patterned ? 1.45f : 1.0f);
  const Rgba ink = Hex(0x141414);
  const Rgba discColour = Mix(kIvory, ink, edge(dist - stroke));
  return Mix(c, discColour, inDisc);
}

}  // namespace

void DrawBall(int id, const BallOrientation& q, int size, Image& out, BallStyle style) {
  Canvas cv(size, size);
  const Mat3 r = ToMatrix(q);
  const float radius = static_cast<float>(size) * 0.5f;
  // Light from the upper left, in front of the ball.
  const float lx = -0.42f, ly = 0.52f, lz = 0.74f;
  const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float vx = (static_cast<float>(x) + 0.5f - radius) / radius;
      float vy = -(static_cast<float>(y) + 0.5f - radius) / radius;
      const float rr = std::sqrt(vx * vx + vy * vy);
      const float cov = Clamp01(0.5f - (rr - 1.0f) * radius);
      if (cov <= 0.0f) continue;
      if (rr > 0.999f) {
        vx *= 0.999f / rr;
        vy *= 0.999f / rr;
      }
      const float vz = std::sqrt(std::max(0.0f, 1.0f - vx * vx - vy * vy));
      // Body point: the transpose of the body-to-view rotation.
      const float bx = static_cast<float>(r.M[0][0] * vx + r.M[1][0] * vy + r.M[2][0] * vz);
      const float by = static_cast<float>(r.M[0][1] * vx + r.M[1][1] * vy + r.M[2][1] * vz);
      const float bz = static_cast<float>(r.M[0][2] * vx + r.M[1][2] * vy + r.M[2][2] * vz);
      const float pixelBody = 1.0f / (radius * std::max(vz, 0.2f));
      const Rgba s = Surface(id, bx, by, bz, pixelBody, style);
      const float diffuse = std::max(0.0f, (vx * lx + vy * ly + vz * lz) / ln);
      const float shade = (0.38f + 0.62f * diffuse) * (0.82f + 0.18f * vz);
      cv.Blend(x, y, Shade(s, shade * 1.12f), cov);
    }
  cv.ToImage(out);
}

void DrawBallShadow(Image& out) {
  const int size = 48;
  Canvas cv(size, size);
  const float c = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float r = Len(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) / c;
      if (r >= 1.0f) continue;
      const float a = 0.55f * std::exp(-3.0f * r * r) * (1.0f - SmoothStep(0.7f, 1.0f, r));
      cv.Blend(x, y, Rgba{0.02f, 0.03f, 0.02f, 1.0f}, a);
    }
  cv.ToImage(out);
}

void DrawBallHighlight(Image& out) {
  const int size = 32;
  Canvas cv(size, size);
  const float c = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float px = (static_cast<float>(x) + 0.5f - c) / c, py = -(static_cast<float>(y) + 0.5f - c) / c;
      const float inBall = Clamp01(0.5f - (Len(px, py) - 0.97f) * c);
      if (inBall <= 0.0f) continue;
      const float sx = px + 0.36f, sy = py - 0.4f;
      const float spot = std::exp(-(sx * sx + sy * sy) / (0.16f * 0.16f));
      const float sheen = 0.18f * std::exp(-(sx * sx + sy * sy) / (0.45f * 0.45f));
      // A faint rim light on the side away from the lamp rounds the ball off.
      const float rim = 0.10f * SmoothStep(0.72f, 0.97f, Len(px, py)) * Clamp01(px - py);
      cv.Blend(x, y, Rgba{1, 1, 1, 1}, Clamp01(spot * 0.92f + sheen + rim) * inBall);
    }
  cv.ToImage(out);
}

}  // namespace art::detail

namespace art {

void RollBall(BallOrientation& q, double vx, double vy, double degrees) {
  const double len = std::hypot(vx, vy);
  if (!(len > 0.0) || !std::isfinite(len) || !std::isfinite(degrees)) return;
  const double half = degrees * std::numbers::pi / 360.0;
  const double s = std::sin(half);
  // Rotation about (-vy, vx, 0) / len, applied after q (in the table frame).
  const double rw = std::cos(half), rx = -vy / len * s, ry = vx / len * s;
  const BallOrientation p = q;
  BallOrientation n{rw * p.W - rx * p.X - ry * p.Y, rw * p.X + rx * p.W + ry * p.Z, rw * p.Y + ry * p.W - rx * p.Z,
                    rw * p.Z + rx * p.Y - ry * p.X};
  const double norm = std::sqrt(n.W * n.W + n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  if (!(norm > 1e-12) || !std::isfinite(norm)) return;
  q = {n.W / norm, n.X / norm, n.Y / norm, n.Z / norm};
}

bool MakeBallView(int id, const BallOrientation& q, int diameterPx, Image& out, BallStyle style) {
  if (id < 0 || id > 15 || diameterPx < 4 || diameterPx > 512) return false;
  detail::DrawBall(id, q, diameterPx, out, style);
  return true;
}

}  // namespace art
