// Drawing primitives: canvas conversion, polygon distance, noise and the digit stroke font.
#include "art/canvas.h"

#include <array>
#include <numbers>

namespace art::detail {

// Supplies the heavier helpers behind the picture generators: hue conversion, the step from float
// canvas to bytes, polygon distance, star outlines and the stroke font. BuildDigits lays the
// digits out as polylines, DigitStrokes keeps them after the first call, and DigitDistance
// measures a point against them, which the ball renderer turns into ink. StarPoints returns
// vertices in the form SdPolygon takes.
Rgba Hsv(float h, float s, float v, float a) {
  // Wraps the hue into one turn: 1.25 becomes 0.25, and -0.25 becomes 0.75.
  h = h - std::floor(h);
  const float hh = h * 6.0f;
  // A tiny negative hue can round up to exactly 1 when wrapped, which makes 6 here; the remainder
  // brings it back to sector 0.
  const int i = static_cast<int>(hh) % 6;
  const float f = hh - std::floor(hh);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

void Canvas::ToImage(Image& out) const {
  out.Width = W;
  out.Height = H;
  out.Rgba.assign(P.size(), 0);
  // Rounds a 0..1 value to a byte (v >= 0 after the clamp, so adding a half and truncating rounds).
  auto toByte = [](float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); };
  for (std::size_t i = 0; i < P.size(); i += 4) {
    const float a = P[i + 3];
    const std::uint8_t ab = toByte(a);
    if (ab == 0) continue;  // fully transparent pixels stay (0, 0, 0, 0)
    // Undoes the premultiplied alpha. White at half coverage is held as 0.5 in all four parts and
    // comes out as 255, 255, 255, 128. The skip above keeps the divisor away from zero.
    const float inv = 1.0f / a;
    out.Rgba[i + 0] = toByte(P[i + 0] * inv);
    out.Rgba[i + 1] = toByte(P[i + 1] * inv);
    out.Rgba[i + 2] = toByte(P[i + 2] * inv);
    out.Rgba[i + 3] = ab;
  }
}

float SdPolygon(float x, float y, const Pt* v, int n) {
  // Winding-number sign with the distance to the nearest edge (after Inigo Quilez's 2D polygon SDF).
  float d = (x - v[0].X) * (x - v[0].X) + (y - v[0].Y) * (y - v[0].Y);
  float s = 1.0f;
  // j trails i and starts at the last vertex, so the closing edge is included without repeating
  // the first point. At least one vertex is needed.
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    const float ex = v[j].X - v[i].X, ey = v[j].Y - v[i].Y;
    const float wx = x - v[i].X, wy = y - v[i].Y;
    const float len2 = ex * ex + ey * ey;
    // Two equal neighbouring points make an edge of no length, which would otherwise divide zero
    // by zero.
    const float t = len2 > 0.0f ? Clamp01((wx * ex + wy * ey) / len2) : 0.0f;
    const float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    const bool c1 = y >= v[i].Y, c2 = y < v[j].Y, c3 = ex * wy > ey * wx;
    // Flips the sign for each edge crossed by a ray to the right, so an odd count means inside.
    // Each edge includes its lower y and excludes its upper one, so a shared vertex isn't counted
    // twice. For (1, 1) in a square from 0 to 2, only the edge at x = 2 flips it, giving -1.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Outer and inner points alternate, two per tip, so five tips give ten points 36 degrees apart.
// The -0.5 starts at the top with y down, and turn is in whole turns.
std::vector<Pt> StarPoints(float cx, float cy, float ro, float ri, int points, float turn) {
  std::vector<Pt> pts;
  for (int i = 0; i < points * 2; ++i) {
    const float r = (i % 2 == 0) ? ro : ri;
    const float a = static_cast<float>(std::numbers::pi) *
                    (static_cast<float>(i) / static_cast<float>(points) - 0.5f + 2.0f * turn);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

namespace {

// Appends an arc (centre, radius, from..to in degrees; y down so 90 is the bottom) to a polyline.
void Arc(std::vector<Pt>& p, float cx, float cy, float rx, float ry, float fromDeg, float toDeg) {
  // About 12 degrees a step with at least 6 steps: a full circle gets 30, and the 78-degree hook
  // of the 6 gets 6.
  const int steps = std::max(6, static_cast<int>(std::fabs(toDeg - fromDeg) / 12.0f));
  for (int i = 0; i <= steps; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(steps)) *
                    static_cast<float>(std::numbers::pi) / 180.0f;
    p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
}

std::array<std::vector<Stroke>, 10> BuildDigits() {
  std::array<std::vector<Stroke>, 10> g;
  {  // 0
    Stroke s;
    Arc(s.Points, 0.5f, 0.8f, 0.36f, 0.66f, 0, 360);
    g[0].push_back(s);
  }
  g[1].push_back({{{0.28f, 0.38f}, {0.56f, 0.14f}, {0.56f, 1.46f}}});
  {  // 2
    Stroke s;
    Arc(s.Points, 0.5f, 0.5f, 0.34f, 0.34f, 195, 385);
    s.Points.push_back({0.14f, 1.46f});
    s.Points.push_back({0.88f, 1.46f});
    g[2].push_back(s);
  }
  {  // 3
    Stroke s;
    Arc(s.Points, 0.5f, 0.47f, 0.31f, 0.31f, 205, 450);
    // Arc appends, so both bows form one stroke. The upper ends at (0.5, 0.78) and this one starts
    // at (0.5, 0.77), which closes the waist.
    Arc(s.Points, 0.5f, 1.11f, 0.35f, 0.34f, 270, 515);
    g[3].push_back(s);
  }
  g[4].push_back({{{0.68f, 1.46f}, {0.68f, 0.14f}, {0.12f, 1.04f}, {0.92f, 1.04f}}});
  {  // 5
    Stroke s;
    s.Points = {{0.84f, 0.14f}, {0.24f, 0.14f}, {0.18f, 0.74f}};
    Arc(s.Points, 0.5f, 1.06f, 0.37f, 0.4f, 232, 515);
    g[5].push_back(s);
  }
  {  // 6
    Stroke loop;
    Arc(loop.Points, 0.5f, 1.08f, 0.36f, 0.38f, 0, 360);
    g[6].push_back(loop);
    Stroke hook;
    Arc(hook.Points, 0.86f, 1.02f, 0.72f, 0.88f, 180, 258);
    g[6].push_back(hook);
  }
  g[7].push_back({{{0.12f, 0.14f}, {0.88f, 0.14f}, {0.4f, 1.46f}}});
  {  // 8
    Stroke top, bottom;
    Arc(top.Points, 0.5f, 0.46f, 0.29f, 0.31f, 0, 360);
    Arc(bottom.Points, 0.5f, 1.12f, 0.35f, 0.34f, 0, 360);
    g[8].push_back(top);
    g[8].push_back(bottom);
  }
  // Has to come after g[6] is filled. The glyph box is 1 by 1.6, so a half turn takes (x, y) to (1
  // - x, 1.6 - y).
  for (const Stroke& s : g[6]) {  // 9: the 6 turned half a turn
    Stroke t;
    for (const Pt& p : s.Points) t.Points.push_back({1.0f - p.X, 1.6f - p.Y});
    g[9].push_back(t);
  }
  return g;
}

}  // namespace

// The glyphs are built on the first call and live until the program ends, so the reference stays
// valid. A digit out of range is clamped: 12 gives the 9.
const std::vector<Stroke>& DigitStrokes(int digit) {
  static const std::array<std::vector<Stroke>, 10> glyphs = BuildDigits();
  return glyphs[static_cast<std::size_t>(std::clamp(digit, 0, 9))];
}

// Only neighbouring points within a stroke are joined, so separate strokes, such as the two loops
// of the 8, get no line between them.
float DigitDistance(int digit, float x, float y) {
  float d = 1e9f;
  for (const Stroke& s : DigitStrokes(digit))
    for (std::size_t i = 1; i < s.Points.size(); ++i)
      d = std::min(d, DistSegment(x, y, s.Points[i - 1].X, s.Points[i - 1].Y, s.Points[i].X, s.Points[i].Y));
  return d;
}

}  // namespace art::detail
