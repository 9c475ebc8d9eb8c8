// Table artwork: felt cloth with fine noise, cushions with their pocket jaws, wooden rails with sights,
// pockets, the table body behind it all, and the pocket tray housing. Drawn in table units through a
// world-to-pixel mapping so the pictures line up with the table frame.
#include <array>
#include <cmath>

#include "art/canvas.h"
#include "art/generators.h"

namespace art::detail {
namespace {

constexpr float kPpu = static_cast<float>(kTablePixelsPerUnit);

// World (table units, y up) to pixels of a picture covering `box`.
struct Frame {
  UnitBox Box;
  int W, H;
  explicit Frame(UnitBox b)
      : Box(b),
        W(static_cast<int>(std::lround((b.MaxX - b.MinX) * kPpu))),
        H(static_cast<int>(std::lround((b.MaxY - b.MinY) * kPpu))) {}
  float Px(double x) const { return static_cast<float>((x - Box.MinX) * kPpu); }
  float Py(double y) const { return static_cast<float>((Box.MaxY - y) * kPpu); }
  float Wx(float px) const { return static_cast<float>(Box.MinX) + px / kPpu; }
  float Wy(float py) const { return static_cast<float>(Box.MaxY) - py / kPpu; }
};

struct TableStyle {
  Rgba Cloth;
  Rgba Wood;
  int Emblem;  // 0 none, 1 ring, 2 diamond, 3 star, 4 double ring
};

constexpr std::array<std::uint32_t, kTableStyles> kCloths = {
    0x1F7A43, 0x1E5AA8, 0xA0282A, 0x5A3190, 0x137C7C, 0x3A4046, 0xA07A3E, 0x6E1F33,
    0x202326, 0xC0561C, 0xB04E80, 0x1C2F5E, 0x5E6E2A, 0x1878C8, 0x4D6A82, 0xB08A28};
constexpr std::array<std::uint32_t, 8> kWoods = {0x5A3420, 0x9A6A3A, 0x6B2A1E, 0x2E241E,
                                                 0xC09060, 0x7D3624, 0xE4DFD6, 0x222222};

TableStyle StyleOf(int id) {
  return {Hex(kCloths[static_cast<std::size_t>(id)]), Hex(kWoods[static_cast<std::size_t>((id * 3) % 8)]),
          id % 5};
}

// Table geometry in single precision with the derived rail edges.
struct Layout {
  float Fx0, Fx1, Fy0, Fy1;  // cushion noses
  float Ix0, Ix1, Iy0, Iy1;  // inner rail edges (backs of the cushions)
  float Ox0, Ox1, Oy0, Oy1;  // outer rail edges
  float Cx, Cy;              // middle of the cloth
  float Cushion, Rail;
  std::array<PocketArt, 6> Pockets;
  explicit Layout(const TableArtGeometry& g)
      : Fx0(static_cast<float>(g.ClothMinX)), Fx1(static_cast<float>(g.ClothMaxX)), Fy0(static_cast<float>(g.ClothMinY)),
        Fy1(static_cast<float>(g.ClothMaxY)), Ix0(Fx0 - static_cast<float>(g.CushionWidth)), Ix1(Fx1 + static_cast<float>(g.CushionWidth)),
        Iy0(Fy0 - static_cast<float>(g.CushionWidth)), Iy1(Fy1 + static_cast<float>(g.CushionWidth)), Ox0(Ix0 - static_cast<float>(g.RailWidth)),
        Ox1(Ix1 + static_cast<float>(g.RailWidth)), Oy0(Iy0 - static_cast<float>(g.RailWidth)), Oy1(Iy1 + static_cast<float>(g.RailWidth)),
        Cx((Fx0 + Fx1) * 0.5f), Cy((Fy0 + Fy1) * 0.5f), Cushion(static_cast<float>(g.CushionWidth)), Rail(static_cast<float>(g.RailWidth)) {
    for (std::size_t i = 0; i < 6; ++i) Pockets[i] = g.Pockets[i];
  }
};

// The six cushions as quadrilaterals in world units: nose (two points) then back (two points).
std::array<std::array<Pt, 4>, 6> Cushions(const Layout& l) {
  const float fx0 = l.Fx0, fx1 = l.Fx1, fy0 = l.Fy0, fy1 = l.Fy1;
  const float cornerMouth = 1.0f, cornerBack = 0.45f, sideMouth = 0.95f, sideBack = 0.75f;
  const float bx0 = l.Ix0, bx1 = l.Ix1, by0 = l.Iy0, by1 = l.Iy1, mx = l.Cx;
  return {{
      {{{fx0 + cornerMouth, fy0}, {mx - sideMouth, fy0}, {mx - sideBack, by0}, {fx0 + cornerBack, by0}}},
      {{{mx + sideMouth, fy0}, {fx1 - cornerMouth, fy0}, {fx1 - cornerBack, by0}, {mx + sideBack, by0}}},
      {{{fx1, fy0 + cornerMouth}, {fx1, fy1 - cornerMouth}, {bx1, fy1 - cornerBack}, {bx1, fy0 + cornerBack}}},
      {{{fx1 - cornerMouth, fy1}, {mx + sideMouth, fy1}, {mx + sideBack, by1}, {fx1 - cornerBack, by1}}},
      {{{mx - sideMouth, fy1}, {fx0 + cornerMouth, fy1}, {fx0 + cornerBack, by1}, {mx - sideBack, by1}}},
      {{{fx0, fy1 - cornerMouth}, {fx0, fy0 + cornerMouth}, {bx0, fy0 + cornerBack}, {bx0, fy1 - cornerBack}}},
  }};
}

Rgba WoodAt(const TableStyle& st, const Layout& l, float wx, float wy, float edgePx, std::uint32_t seed) {
  // Grain runs along each rail: along x on the long rails, along y on the short ones.
  const bool longRail = wy > l.Iy1 || wy < l.Iy0;
  const float along = longRail ? wx : wy, across = longRail ? wy : wx;
  const float warp = ValueNoise(along * 0.35f, across * 1.5f, seed) * 5.0f;
  const float grain = 0.5f + 0.5f * std::sin(across * 23.0f + warp + ValueNoise(along * 2.0f, across * 9.0f, seed + 1));
  const float fleck = Hash01(static_cast<int>(wx * kPpu), static_cast<int>(wy * kPpu), seed + 2) - 0.5f;
  float k = 0.86f + 0.16f * grain + 0.05f * fleck;
  // Rounded outer edge: darker towards the outside, a soft light line along the top.
  k *= 0.7f + 0.3f * SmoothStep(0.0f, 9.0f, edgePx);
  return Shade(st.Wood, k);
}

}  // namespace

UnitBox TableBox(const TableArtGeometry& g) {
  const Layout l(g);
  return {l.Ox0 - 0.05, l.Oy0 - 0.05, l.Ox1 + 0.05, l.Oy1 + 0.05};
}

UnitBox TableRearBox(const TableArtGeometry& g) {
  const Layout l(g);
  return {l.Ox0 - 1.3, l.Oy0 - 1.3, l.Ox1 + 1.3, l.Oy1 + 1.3};
}

bool ValidTableGeometry(const TableArtGeometry& g) {
  const double v[] = {g.ClothMinX, g.ClothMaxX, g.ClothMinY, g.ClothMaxY, g.CushionWidth, g.RailWidth};
  for (double x : v)
    if (!std::isfinite(x) || std::fabs(x) > 100.0) return false;
  if (g.ClothMaxX - g.ClothMinX < 4.0 || g.ClothMaxY - g.ClothMinY < 2.0) return false;
  if (g.CushionWidth < 0.1 || g.CushionWidth > 3.0 || g.RailWidth < 0.2 || g.RailWidth > 5.0) return false;
  // Bounded picture size: at most 1600 x 1000 pixels for the rear.
  const UnitBox r = TableRearBox(g);
  if ((r.MaxX - r.MinX) * kPpu > 1600.0 || (r.MaxY - r.MinY) * kPpu > 1000.0) return false;
  const Layout l(g);
  for (const PocketArt& p : g.Pockets) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Radius)) return false;
    if (p.Radius < 0.2 || p.Radius > 3.0) return false;
    if (p.X - p.Radius < l.Ox0 || p.X + p.Radius > l.Ox1 || p.Y - p.Radius < l.Oy0 || p.Y + p.Radius > l.Oy1) return false;
  }
  return true;
}

void DrawTable(int id, const TableArtGeometry& g, Image& out) {
  const TableStyle st = StyleOf(id);
  const Layout l(g);
  const Frame f(TableBox(g));
  Canvas cv(f.W, f.H);
  const std::uint32_t seed = 0x7AB1E000u + static_cast<std::uint32_t>(id);
  // Rails and cloth in one pass over every pixel.
  const float ocx = f.Px(0.5f * (l.Ox0 + l.Ox1)), ocy = f.Py(0.5f * (l.Oy0 + l.Oy1));
  const float ohw = (l.Ox1 - l.Ox0) * 0.5f * kPpu, ohh = (l.Oy1 - l.Oy0) * 0.5f * kPpu;
  const float icx = f.Px(0.5f * (l.Ix0 + l.Ix1)), icy = f.Py(0.5f * (l.Iy0 + l.Iy1));
  const float ihw = (l.Ix1 - l.Ix0) * 0.5f * kPpu, ihh = (l.Iy1 - l.Iy0) * 0.5f * kPpu;
  const float faceHw = (l.Fx1 - l.Fx0) * 0.5f * kPpu;
  const float faceHh = (l.Fy1 - l.Fy0) * 0.5f * kPpu;
  const Rgba emblem = Shade(st.Cloth, 1.12f);
  const NoiseGrid blotches(f.W, f.H, 8, [&](float px, float py) { return ValueNoise(f.Wx(px) * 1.3f, f.Wy(py) * 1.3f, seed + 12); });
  for (int y = 0; y < f.H; ++y)
    for (int x = 0; x < f.W; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Most pixels are well inside the cloth: skip the distance functions there.
      const bool deepCloth = std::fabs(px - icx) < ihw - 1.0f && std::fabs(py - icy) < ihh - 1.0f;
      const float dOuter = deepCloth ? -100.0f : SdRoundBox(px, py, ocx, ocy, ohw, ohh, 0.9f * kPpu);
      const float cov = Clamp01(0.5f - dOuter);
      if (cov <= 0.0f) continue;
      const float wx = f.Wx(px), wy = f.Wy(py);
      const float dInner = deepCloth ? -100.0f : SdRoundBox(px, py, icx, icy, ihw, ihh, 0.0f);
      const float clothShare = Clamp01(0.5f - dInner);
      Rgba c{};
      if (clothShare < 1.0f) c = WoodAt(st, l, wx, wy, -dOuter, seed);
      if (clothShare > 0.0f) {
        // Felt: fine grain per pixel, soft blotches, darker towards the cushions (their shadow) and
        // slightly brighter in the middle where the lamp hangs.
        const float fine = Hash01(x, y, seed + 11) - 0.5f;
        const float blotch = blotches.At(x, y) - 0.5f;
        const float mx = wx - l.Cx, my = wy - l.Cy;
        const float ex = std::fabs(mx) / (faceHw / kPpu), ey = std::fabs(my) / (faceHh / kPpu);
        const float lamp = 1.08f - 0.16f * (ex * ex * 0.6f + ey * ey * 0.8f);
        const float toFace = std::min(faceHw / kPpu - std::fabs(mx), faceHh / kPpu - std::fabs(my));
        const float shadow = 0.82f + 0.18f * SmoothStep(-0.1f, 0.55f, toFace);
        Rgba cloth = Shade(st.Cloth, (1.0f + 0.07f * fine + 0.06f * blotch) * lamp * shadow);
        // A faint emblem woven into the middle of the cloth.
        float de = 1e9f;
        const float r = Len(mx, my);
        switch (r < 2.3f ? st.Emblem : 0) {
          case 1: de = std::fabs(r - 1.6f) - 0.06f; break;
          case 2: de = (std::fabs(mx) + std::fabs(my)) * 0.7071f - 1.2f; de = std::fabs(de) - 0.05f; break;
          case 3: {
            static const std::vector<Pt> star = StarPoints(0, 0, 1.7f, 0.7f, 5);
            de = std::fabs(SdPolygon(mx, -my, star)) - 0.05f;
            break;
          }
          case 4: de = std::min(std::fabs(r - 1.7f), std::fabs(r - 1.35f)) - 0.04f; break;
          default: break;
        }
        if (de < 0.1f) cloth = Mix(cloth, emblem, 0.55f * Clamp01(0.5f - de * kPpu));
        c = clothShare >= 1.0f ? cloth : Mix(c, cloth, clothShare);
      }
      cv.Blend(x, y, c, cov);
    }
  // Spots.
  // The head and foot spots: fixed points of the table frame.
  for (float sx : {-7.45f, 7.45f}) {
    const float cx = f.Px(sx), cy = f.Py(-1.47);
    FillSolid(cv, cx - 5, cy - 5, cx + 5, cy + 5, [&](float x, float y) { return SdCircle(x, y, cx, cy, 2.6f); },
              WithAlpha(Shade(st.Cloth, 1.5f), 0.6f));
  }
  // Cushions: the nose catches the light, the back falls into shade.
  for (const auto& q : Cushions(l)) {
    std::array<Pt, 4> p{};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (std::size_t i = 0; i < 4; ++i) {
      p[i] = {f.Px(q[i].X), f.Py(q[i].Y)};
      x0 = std::min(x0, p[i].X); y0 = std::min(y0, p[i].Y); x1 = std::max(x1, p[i].X); y1 = std::max(y1, p[i].Y);
    }
    const float nx = p[1].X - p[0].X, ny = p[1].Y - p[0].Y, nl = Len(nx, ny);
    const float depth = l.Cushion * kPpu;
    Fill(cv, x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&](float x, float y) { return SdPolygon(x, y, p.data(), 4); },
         [&](float x, float y) {
           const float d = std::fabs((x - p[0].X) * ny - (y - p[0].Y) * nx) / nl / depth;  // 0 nose .. 1 back
           float k = d < 0.18f ? 1.05f + 0.25f * (1.0f - d / 0.18f) : 1.0f - 0.3f * (d - 0.18f);
           k *= 1.0f + 0.04f * (Hash01(static_cast<int>(x), static_cast<int>(y), seed + 21) - 0.5f);
           return Shade(st.Cloth, k * 0.92f);
         });
  }
  // Pockets: a dark liner on the rail around the hole, then the hole itself.
  for (const PocketArt& pk : l.Pockets) {
    const float cx = f.Px(pk.X), cy = f.Py(pk.Y), r = static_cast<float>(pk.Radius) * kPpu;
    const float rim = r + 0.24f * kPpu;
    const float clx0 = f.Px(l.Ix0), clx1 = f.Px(l.Ix1), cly0 = f.Py(l.Iy1), cly1 = f.Py(l.Iy0);
    Fill(cv, cx - rim - 1, cy - rim - 1, cx + rim + 1, cy + rim + 1,
         [&](float x, float y) {
           const float inCloth = -SdRoundBox(x, y, (clx0 + clx1) * 0.5f, (cly0 + cly1) * 0.5f, (clx1 - clx0) * 0.5f,
                                             (cly1 - cly0) * 0.5f, 0.0f);
           return std::max(SdCircle(x, y, cx, cy, rim), inCloth);
         },
         [&](float x, float y) {
           const float t = Clamp01((Len(x - cx, y - cy) - r) / (rim - r));
           return Shade(Hex(0x2A211B), 0.8f + 0.5f * t);
         });
    Fill(cv, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [&](float x, float y) { return SdCircle(x, y, cx, cy, r); },
         [&](float x, float y) {
           const float t = Len(x - cx, y - cy) / r;
           const float top = Clamp01(((y - cy) / r) * 0.5f + 0.5f);  // inner wall lit from below
           return Shade(Hex(0x1C1A18), 0.25f + 0.75f * SmoothStep(0.55f, 1.0f, t) * (0.4f + 0.6f * top));
         });
  }
  // Sights on the rails.
  const Rgba pearl = Hex(0xEFE8D8);
  auto sight = [&](float wx, float wy) {
    const float cx = f.Px(wx), cy = f.Py(wy);
    const Pt d[4] = {{cx, cy - 3.6f}, {cx + 5.5f, cy}, {cx, cy + 3.6f}, {cx - 5.5f, cy}};
    FillSolid(cv, cx - 7, cy - 5, cx + 7, cy + 5, [&](float x, float y) { return SdPolygon(x, y, d, 4); }, pearl);
  };
  const float railMidTop = l.Iy1 + l.Rail * 0.5f, railMidBottom = l.Iy0 - l.Rail * 0.5f;
  const float railMidLeft = l.Ix0 - l.Rail * 0.5f, railMidRight = l.Ix1 + l.Rail * 0.5f;
  for (int k = 1; k <= 3; ++k) {
    const float sx = (l.Fx1 - l.Cx) * static_cast<float>(k) / 4.0f;
    for (float s : {l.Cx - sx, l.Cx + sx}) {
      sight(s, railMidTop);
      sight(s, railMidBottom);
    }
    const float sy = l.Fy0 + (l.Fy1 - l.Fy0) * static_cast<float>(k) / 4.0f;
    sight(railMidLeft, sy);
    sight(railMidRight, sy);
  }
  cv.ToImage(out);
}

void DrawTableRear(int id, const TableArtGeometry& g, Image& out) {
  const TableStyle st = StyleOf(id);
  const Layout l(g);
  const Frame f(TableRearBox(g));
  Canvas cv(f.W, f.H);
  const float cx = f.Px(0.5f * (l.Ox0 + l.Ox1)), cy = f.Py(0.5f * (l.Oy0 + l.Oy1));
  const float hw = (l.Ox1 - l.Ox0) * 0.5f * kPpu + 0.55f * kPpu;
  const float hh = (l.Oy1 - l.Oy0) * 0.5f * kPpu + 0.55f * kPpu;
  // Shadow on the floor, then the body (apron) in a darker tone of the rail wood with a trim line.
  // Where the front picture is opaque (inside its rails) the rear stays transparent: nothing there
  // would ever be seen, and skipping it halves the cost.
  const std::uint32_t seed = 0x7AB1E100u + static_cast<std::uint32_t>(id);
  const float soft = 0.6f * kPpu, corner = 1.3f * kPpu, frontCorner = 0.9f * kPpu;
  std::vector<float> grain(static_cast<std::size_t>(f.H));
  for (int y = 0; y < f.H; ++y) grain[static_cast<std::size_t>(y)] = ValueNoise(3.7f, f.Wy(static_cast<float>(y) + 0.5f) * 4.0f, seed);
  for (int y = 0; y < f.H; ++y)
    for (int x = 0; x < f.W; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float inset = 0.55f * kPpu + 2.0f;  // the rim that shows around the front picture, plus overlap
      if (std::fabs(px - cx) < hw - inset && std::fabs(py - cy) < hh - inset &&
          (std::fabs(px - cx) < hw - inset - frontCorner || std::fabs(py - cy) < hh - inset - frontCorner ||
           SdRoundBox(px, py, cx, cy, hw - inset, hh - inset, frontCorner) < 0.0f))
        continue;
      const bool deep = std::fabs(px - cx) < hw - corner && std::fabs(py - cy) < hh - corner;
      const float d = deep ? -std::min(hw - std::fabs(px - cx), hh - std::fabs(py - cy)) : SdRoundBox(px, py, cx, cy, hw, hh, corner);
      if (d > -0.5f) {  // the shadow only shows outside the opaque body
        const float ds = SdRoundBox(px, py, cx + 6, cy + 9, hw, hh, corner);
        if (ds < soft) cv.Blend(x, y, Rgba{0, 0, 0, 0.55f}, ds <= 0.0f ? 1.0f : 1.0f - SmoothStep(0.0f, soft, ds));
      }
      const float cov = Clamp01(0.5f - d);
      if (cov <= 0.0f) continue;
      const float edge = -d;
      const float gr = grain[static_cast<std::size_t>(y)] + 0.15f * (Hash01(x / 24, y, seed + 1) - 0.5f);
      float k = (0.55f + 0.1f * gr) * (0.7f + 0.3f * SmoothStep(0.0f, 10.0f, edge));
      if (edge > 3.0f && edge < 5.0f) k = 1.25f;  // trim line
      cv.Blend(x, y, Shade(st.Wood, k), cov);
    }
  cv.ToImage(out);
}

void DrawTray(Image& out) {
  const Frame f(kTrayBox);
  Canvas cv(f.W, f.H);
  const float colX = f.Px(18.17), chanY = f.Py(3.65);
  const float colTop = f.Py(5.3), colBottom = f.Py(-10.0);
  const float chanLeft = f.Px(15.1);
  const float half = 0.56f * kPpu, frame = 0.26f * kPpu;
  auto housing = [&](float x, float y, float grow) {
    const float col = SdRoundBox(x, y, colX, (colTop + colBottom) * 0.5f, half + grow, (colBottom - colTop) * 0.5f + grow,
                                 half + grow);
    const float chan = SdRoundBox(x, y, (chanLeft + colX) * 0.5f, chanY, (colX - chanLeft) * 0.5f + grow, half + grow,
                                  grow > 0 ? half * 0.5f : 0.0f);
    return std::min(col, chan);
  };
  SoftShadow(cv, [&](float x, float y) { return housing(x - 3, y - 4, frame); }, 8.0f, 0.4f);
  Fill(cv, 0, 0, static_cast<float>(f.W), static_cast<float>(f.H), [&](float x, float y) { return housing(x, y, frame); },
       [&](float x, float y) {
         const float e = -housing(x, y, frame);
         return Shade(Hex(0x4A3426), 0.75f + 0.45f * SmoothStep(0.0f, 6.0f, e) - 0.2f * SmoothStep(6.0f, 9.0f, e));
       });
  // The groove: darkest at its walls so it reads as a rounded channel.
  Fill(cv, 0, 0, static_cast<float>(f.W), static_cast<float>(f.H), [&](float x, float y) { return housing(x, y, 0.0f); },
       [&](float x, float y) {
         const float e = Clamp01(-housing(x, y, 0.0f) / half);
         return Shade(Hex(0x2B2622), 0.35f + 0.65f * std::sin(e * 1.5707964f));
       });
  cv.ToImage(out);
}

}  // namespace art::detail
