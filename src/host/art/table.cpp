// Table artwork: felt cloth with fine noise, cushions with their pocket jaws, wooden rails with sights,
// pockets, the table body behind it all, and the pocket tray housing. Drawn in table units through a
// world-to-pixel mapping so the pictures line up with the table frame.
#include <array>
#include <cmath>

#include "host/art/canvas.h"
#include "host/art/generators.h"

namespace host::art::detail {
namespace {

constexpr float kPpu = static_cast<float>(kTablePixelsPerUnit);

// World (table units, y up) to pixels of a picture covering `box`.
struct Frame {
  UnitBox Box;
  int W, H;
  // Rounds to whole pixels, as the canvas is created from W and H.
  explicit Frame(UnitBox b)
      : Box(b),
        W(static_cast<int>(std::lround((b.MaxX - b.MinX) * kPpu))),
        H(static_cast<int>(std::lround((b.MaxY - b.MinY) * kPpu))) {}
  float Px(double x) const { return static_cast<float>((x - Box.MinX) * kPpu); }
  // Pixel rows grow downwards while table y grows upwards, so Box.MaxY maps to row 0. Wx and Wy
  // undo Px and Py.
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

// The id must be a valid index into kCloths, as nothing here checks it. Steps of 3 through 8 woods
// visit all of them before repeating; id 3 takes cloth 3, wood 9 % 8 = 1 and emblem 3.
TableStyle StyleOf(int id) {
  return {Hex(kCloths[static_cast<std::size_t>(id)]), Hex(kWoods[static_cast<std::size_t>((id * 3) % 8)]),
          id % 5};
}

// Going outwards, the cushions end at the inner rail edge and the rails end at the outer edge.
// Both follow from the cloth bounds, so a change of width moves everything outside it.
constexpr float kRailInnerMinX = static_cast<float>(kClothMinX - kCushionWidth);
constexpr float kRailInnerMaxX = static_cast<float>(kClothMaxX + kCushionWidth);
constexpr float kRailInnerMinY = static_cast<float>(kClothMinY - kCushionWidth);
constexpr float kRailInnerMaxY = static_cast<float>(kClothMaxY + kCushionWidth);
constexpr float kOuterMinX = kRailInnerMinX - static_cast<float>(kRailWidth);
constexpr float kOuterMaxX = kRailInnerMaxX + static_cast<float>(kRailWidth);
constexpr float kOuterMinY = kRailInnerMinY - static_cast<float>(kRailWidth);
constexpr float kOuterMaxY = kRailInnerMaxY + static_cast<float>(kRailWidth);
// The drawing code takes x = 0 as the middle across, but not y = 0 as the middle upwards, so
// vertical distances subtract this.
constexpr float kCentreY = static_cast<float>((kClothMinY + kClothMaxY) * 0.5);

// The six cushions as quadrilaterals in world units: nose (two points) then back (two points).
std::array<std::array<Pt, 4>, 6> Cushions() {
  const float fx0 = static_cast<float>(kClothMinX), fx1 = static_cast<float>(kClothMaxX);
  const float fy0 = static_cast<float>(kClothMinY), fy1 = static_cast<float>(kClothMaxY);
  // How far each cushion end stays back from the corner or from x = 0, at the nose and at the
  // back. The nose value is the larger one, so each pocket opening narrows away from the cloth.
  const float cornerMouth = 1.0f, cornerBack = 0.45f, sideMouth = 0.95f, sideBack = 0.75f;
  const float bx0 = kRailInnerMinX, bx1 = kRailInnerMaxX, by0 = kRailInnerMinY, by1 = kRailInnerMaxY;
  // Counter-clockwise from the bottom left. DrawTable takes points 0 and 1 as the nose line when
  // it shades, so the point order matters.
  return {{
      {{{fx0 + cornerMouth, fy0}, {-sideMouth, fy0}, {-sideBack, by0}, {fx0 + cornerBack, by0}}},
      {{{sideMouth, fy0}, {fx1 - cornerMouth, fy0}, {fx1 - cornerBack, by0}, {sideBack, by0}}},
      {{{fx1, fy0 + cornerMouth}, {fx1, fy1 - cornerMouth}, {bx1, fy1 - cornerBack}, {bx1, fy0 + cornerBack}}},
      {{{fx1 - cornerMouth, fy1}, {sideMouth, fy1}, {sideBack, by1}, {fx1 - cornerBack, by1}}},
      {{{-sideMouth, fy1}, {fx0 + cornerMouth, fy1}, {fx0 + cornerBack, by1}, {-sideBack, by1}}},
      {{{fx0, fy1 - cornerMouth}, {fx0, fy0 + cornerMouth}, {bx0, fy0 + cornerBack}, {bx0, fy1 - cornerBack}}},
  }};
}

// edgePx is the distance in pixels inwards from the outer edge. The offsets on seed give each
// noise its own pattern.
Rgba WoodAt(const TableStyle& st, float wx, float wy, float edgePx, std::uint32_t seed) {
  // Grain runs along each rail: along x on the long rails, along y on the short ones.
  const bool longRail = wy > kRailInnerMaxY || wy < kRailInnerMinY;
  const float along = longRail ? wx : wy, across = longRail ? wy : wx;
  // Shifts the phase of the sine below so the grain lines wander. The noise changes slowly along
  // the rail and faster across it, which stretches the pattern lengthwise.
  const float warp = ValueNoise(along * 0.35f, across * 1.5f, seed) * 5.0f;
  // The sine repeats about every 0.27 table units across the rail (2 pi / 23).
  const float grain = 0.5f + 0.5f * std::sin(across * 23.0f + warp + ValueNoise(along * 2.0f, across * 9.0f, seed + 1));
  const float fleck = Hash01(static_cast<int>(wx * kPpu), static_cast<int>(wy * kPpu), seed + 2) - 0.5f;
  // Grain alone moves the brightness between 0.86 and 1.02; the edge factor then takes it down to
  // 0.7 of that at the rim and fades out 9 pixels in.
  float k = 0.86f + 0.16f * grain + 0.05f * fleck;
  // Rounded outer edge: darker towards the outside, a soft light line along the top.
  k *= 0.7f + 0.3f * SmoothStep(0.0f, 9.0f, edgePx);
  return Shade(st.Wood, k);
}

}  // namespace

// Paints in layers, each over the last: rails and cloth, spots, cushions, pockets, sights. The
// pockets must follow the cushions because they cover the ends of them.
void DrawTable(int id, Image& out) {
  const TableStyle st = StyleOf(id);
  const Frame f(kTableBox);
  Canvas cv(f.W, f.H);
  // Depends on the id alone, so drawing a style again uses the same seed.
  const std::uint32_t seed = 0x7AB1E000u + static_cast<std::uint32_t>(id);
  // Rails and cloth in one pass over every pixel.
  const float ocx = f.Px(0.5 * (kOuterMinX + kOuterMaxX)), ocy = f.Py(0.5 * (kOuterMinY + kOuterMaxY));
  const float ohw = (kOuterMaxX - kOuterMinX) * 0.5f * kPpu, ohh = (kOuterMaxY - kOuterMinY) * 0.5f * kPpu;
  const float icx = f.Px(0.5 * (kRailInnerMinX + kRailInnerMaxX)), icy = f.Py(0.5 * (kRailInnerMinY + kRailInnerMaxY));
  const float ihw = (kRailInnerMaxX - kRailInnerMinX) * 0.5f * kPpu, ihh = (kRailInnerMaxY - kRailInnerMinY) * 0.5f * kPpu;
  const float faceHw = static_cast<float>(kClothMaxX - kClothMinX) * 0.5f * kPpu;
  const float faceHh = static_cast<float>(kClothMaxY - kClothMinY) * 0.5f * kPpu;
  const Rgba emblem = Shade(st.Cloth, 1.12f);
  for (int y = 0; y < f.H; ++y)
    for (int x = 0; x < f.W; ++x) {
      // Distances are taken from the pixel centre.
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float dOuter = SdRoundBox(px, py, ocx, ocy, ohw, ohh, 0.9f * kPpu);
      // Turns a signed distance in pixels into coverage: 1 from half a pixel inside the edge, 0.5
      // on it and 0 from half a pixel outside.
      const float cov = Clamp01(0.5f - dOuter);
      if (cov <= 0.0f) continue;
      const float wx = f.Wx(px), wy = f.Wy(py);
      const float dInner = SdRoundBox(px, py, icx, icy, ihw, ihh, 0.0f);
      // The cloth region reaches to the inner rail edge, so it also lies under the cushions and no
      // gap shows at the pocket openings.
      const float clothShare = Clamp01(0.5f - dInner);
      Rgba c{};
      // Wood is worked out only where some of it shows. Under full cloth c keeps its default, and
      // the cloth colour replaces it below instead of being mixed with it.
      if (clothShare < 1.0f) c = WoodAt(st, wx, wy, -dOuter, seed);
      if (clothShare > 0.0f) {
        // Felt: fine grain per pixel, soft blotches, darker towards the cushions (their shadow) and
        // slightly brighter in the middle where the lamp hangs.
        const float fine = Hash01(x, y, seed + 11) - 0.5f;
        const float blotch = ValueNoise(wx * 1.3f, wy * 1.3f, seed + 12) - 0.5f;
        // Both are 0 in the middle and 1 at the cushion noses. The lamp factor therefore falls
        // from 1.08 in the centre to 1.08 - 0.16 * 1.4 = 0.856 in a corner.
        const float ex = std::fabs(wx) / (faceHw / kPpu), ey = std::fabs(wy - kCentreY) / (faceHh / kPpu);
        const float lamp = 1.08f - 0.16f * (ex * ex * 0.6f + ey * ey * 0.8f);
        // Distance in table units to the nearest nose line, negative under the cushions. The
        // shadow ramp starts slightly under the nose and ends 0.55 units out on the cloth.
        const float toFace = std::min(faceHw / kPpu - std::fabs(wx), faceHh / kPpu - std::fabs(wy - kCentreY));
        const float shadow = 0.82f + 0.18f * SmoothStep(-0.1f, 0.55f, toFace);
        Rgba cloth = Shade(st.Cloth, (1.0f + 0.07f * fine + 0.06f * blotch) * lamp * shadow);
        // A faint emblem woven into the middle of the cloth.
        float de = 1e9f;
        const float r = std::hypot(wx, wy - kCentreY);
        switch (st.Emblem) {
          // de is the signed distance to the emblem's line, negative inside it. This ring has
          // radius 1.6 and is 0.12 units wide.
          case 1: de = std::fabs(r - 1.6f) - 0.06f; break;
          // 0.7071 is 1 / sqrt(2), which turns |x| + |y| into a true distance from the slanted
          // sides. They lie 1.2 units from the centre, and the second step keeps only a thin
          // outline.
          case 2: de = (std::fabs(wx) + std::fabs(wy - kCentreY)) * 0.7071f - 1.2f; de = std::fabs(de) - 0.05f; break;
          case 3: {
            // Static, so the points are built once and not for each pixel. The sign of y is
            // flipped at the lookup because the points are read with y growing downwards.
            static const std::vector<Pt> star = StarPoints(0, 0, 1.7f, 0.7f, 5);
            de = std::fabs(SdPolygon(wx, -(wy - kCentreY), star)) - 0.05f;
            break;
          }
          case 4: de = std::min(std::fabs(r - 1.7f), std::fabs(r - 1.35f)) - 0.04f; break;
          default: break;
        }
        // de is in table units, so it is scaled to pixels for the soft edge. With no emblem it
        // stays at 1e9 and the cloth is left alone.
        if (de < 0.1f) cloth = Mix(cloth, emblem, 0.55f * Clamp01(0.5f - de * kPpu));
        c = clothShare >= 1.0f ? cloth : Mix(c, cloth, clothShare);
      }
      cv.Blend(x, y, c, cov);
    }
  // Spots.
  for (float sx : {-7.45f, 7.45f}) {
    const float cx = f.Px(sx), cy = f.Py(kCentreY);
    FillSolid(cv, cx - 5, cy - 5, cx + 5, cy + 5, [&](float x, float y) { return SdCircle(x, y, cx, cy, 2.6f); },
              WithAlpha(Shade(st.Cloth, 1.5f), 0.6f));
  }
  // Cushions: the nose catches the light, the back falls into shade.
  for (const auto& q : Cushions()) {
    std::array<Pt, 4> p{};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // Converts the corners to pixels and collects their bounds, which limit the fill below to the
    // cushion plus one pixel.
    for (std::size_t i = 0; i < 4; ++i) {
      p[i] = {f.Px(q[i].X), f.Py(q[i].Y)};
      x0 = std::min(x0, p[i].X); y0 = std::min(y0, p[i].Y); x1 = std::max(x1, p[i].X); y1 = std::max(y1, p[i].Y);
    }
    const float nx = p[1].X - p[0].X, ny = p[1].Y - p[0].Y, nl = std::hypot(nx, ny);
    const float depth = static_cast<float>(kCushionWidth) * kPpu;
    Fill(cv, x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&](float x, float y) { return SdPolygon(x, y, p.data(), 4); },
         [&](float x, float y) {
           // The cross product with the nose direction, divided by its length, is the distance
           // from the nose line; depth scales it to the cushion width.
           const float d = std::fabs((x - p[0].X) * ny - (y - p[0].Y) * nx) / nl / depth;  // 0 nose .. 1 back
           // Brightness falls from 1.30 at the nose to 1.05 at d = 0.18, steps down to 1.0 there
           // and reaches 0.754 at the back.
           float k = d < 0.18f ? 1.05f + 0.25f * (1.0f - d / 0.18f) : 1.0f - 0.3f * (d - 0.18f);
           k *= 1.0f + 0.04f * (Hash01(static_cast<int>(x), static_cast<int>(y), seed + 21) - 0.5f);
           return Shade(st.Cloth, k * 0.92f);
         });
  }
  // Pockets: a dark liner on the rail around the hole, then the hole itself.
  for (const PocketArt& pk : kPocketArt) {
    const float cx = f.Px(pk.X), cy = f.Py(pk.Y), r = static_cast<float>(pk.Radius) * kPpu;
    const float rim = r + 0.24f * kPpu;
    // cly0 comes from the largest y because that is the smallest pixel row; swapping the two would
    // make the box height negative.
    const float clx0 = f.Px(kRailInnerMinX), clx1 = f.Px(kRailInnerMaxX), cly0 = f.Py(kRailInnerMaxY), cly1 = f.Py(kRailInnerMinY);
    Fill(cv, cx - rim - 1, cy - rim - 1, cx + rim + 1, cy + rim + 1,
         [&](float x, float y) {
           // Positive inside the inner rail rectangle. Taking the larger of the two distances
           // keeps only what is in the circle and outside that rectangle, so the liner shows on
           // the rail and not on the cloth.
           const float inCloth = -SdRoundBox(x, y, (clx0 + clx1) * 0.5f, (cly0 + cly1) * 0.5f, (clx1 - clx0) * 0.5f,
                                             (cly1 - cly0) * 0.5f, 0.0f);
           return std::max(SdCircle(x, y, cx, cy, rim), inCloth);
         },
         [&](float x, float y) {
           // 0 at the edge of the hole and 1 at the outer rim, so the liner brightens outwards
           // from 0.8 to 1.3.
           const float t = Clamp01((std::hypot(x - cx, y - cy) - r) / (rim - r));
           return Shade(Hex(0x2A211B), 0.8f + 0.5f * t);
         });
    Fill(cv, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [&](float x, float y) { return SdCircle(x, y, cx, cy, r); },
         [&](float x, float y) {
           const float t = std::hypot(x - cx, y - cy) / r;
           const float top = Clamp01(((y - cy) / r) * 0.5f + 0.5f);  // inner wall lit from below
           // The floor stays at 0.25 out to t = 0.55. At the wall the brightness rises to 1.0 at
           // the bottom of the hole but only to 0.55 at the top.
           return Shade(Hex(0x1C1A18), 0.25f + 0.75f * SmoothStep(0.55f, 1.0f, t) * (0.4f + 0.6f * top));
         });
  }
  // Sights on the rails.
  const Rgba pearl = Hex(0xEFE8D8);
  auto sight = [&](float wx, float wy) {
    const float cx = f.Px(wx), cy = f.Py(wy);
    // A diamond of 11 by 7.2 pixels. The size is in pixels, so it does not follow a change of
    // kPpu, while the position does.
    const Pt d[4] = {{cx, cy - 3.6f}, {cx + 5.5f, cy}, {cx, cy + 3.6f}, {cx - 5.5f, cy}};
    FillSolid(cv, cx - 7, cy - 5, cx + 7, cy + 5, [&](float x, float y) { return SdPolygon(x, y, d, 4); }, pearl);
  };
  const float railMidTop = kRailInnerMaxY + static_cast<float>(kRailWidth) * 0.5f;
  const float railMidBottom = kRailInnerMinY - static_cast<float>(kRailWidth) * 0.5f;
  const float railMidSide = kRailInnerMaxX + static_cast<float>(kRailWidth) * 0.5f;
  for (int k = 1; k <= 3; ++k) {
    // Divides each half of the long rails into quarters. k stops at 3 and starts at 1, which
    // leaves out the corners and the middle, where the pockets are.
    const float sx = static_cast<float>(kClothMaxX) * static_cast<float>(k) / 4.0f;
    for (float s : {-sx, sx}) {
      sight(s, railMidTop);
      sight(s, railMidBottom);
    }
    // The short rails are divided over their whole length instead, so each gets three sights.
    const float sy = static_cast<float>(kClothMinY) + static_cast<float>(kClothMaxY - kClothMinY) * static_cast<float>(k) / 4.0f;
    sight(-railMidSide, sy);
    sight(railMidSide, sy);
  }
  cv.ToImage(out);
}

void DrawTableRear(int id, Image& out) {
  const TableStyle st = StyleOf(id);
  const Frame f(kTableRearBox);
  Canvas cv(f.W, f.H);
  const float cx = f.Px(0), cy = f.Py(0.5 * (kOuterMinY + kOuterMaxY));
  // The body reaches 0.55 table units beyond the rails on each side, so a border of it stays
  // visible around the table picture.
  const float hw = (kOuterMaxX - kOuterMinX) * 0.5f * kPpu + 0.55f * kPpu;
  const float hh = (kOuterMaxY - kOuterMinY) * 0.5f * kPpu + 0.55f * kPpu;
  // Shadow on the floor, then the body (apron) in a darker tone of the rail wood with a metal trim.
  SoftShadow(cv, [&](float x, float y) { return SdRoundBox(x, y, cx + 6, cy + 9, hw, hh, 1.3f * kPpu); }, 0.6f * kPpu, 0.55f);
  const std::uint32_t seed = 0x7AB1E100u + static_cast<std::uint32_t>(id);
  Fill(cv, 0, 0, static_cast<float>(f.W), static_cast<float>(f.H),
       [&](float x, float y) { return SdRoundBox(x, y, cx, cy, hw, hh, 1.3f * kPpu); },
       [&](float x, float y) {
         const float edge = -SdRoundBox(x, y, cx, cy, hw, hh, 1.3f * kPpu);
         // The noise changes eight times faster in y than in x, giving streaks that run across the
         // picture.
         const float grain = ValueNoise(f.Wx(x) * 0.5f, f.Wy(y) * 4.0f, seed);
         float k = (0.55f + 0.1f * grain) * (0.7f + 0.3f * SmoothStep(0.0f, 10.0f, edge));
         // A band two pixels wide, three pixels in from the outline, replaces the grain shading
         // with a flat lighter tone.
         if (edge > 3.0f && edge < 5.0f) k = 1.25f;  // trim line
         return Shade(st.Wood, k);
       });
  cv.ToImage(out);
}

void DrawTray(Image& out) {
  const Frame f(kTrayBox);
  Canvas cv(f.W, f.H);
  const float colX = f.Px(18.17), chanY = f.Py(3.65);
  const float colTop = f.Py(5.3), colBottom = f.Py(-10.0);
  const float chanLeft = f.Px(15.1);
  const float half = 0.56f * kPpu, frame = 0.26f * kPpu;
  // Distance to the tray shape: an upright column joined to a channel that enters from the left.
  // grow widens both parts, so the casing and the groove come from one outline and stay aligned.
  auto housing = [&](float x, float y, float grow) {
    const float col = SdRoundBox(x, y, colX, (colTop + colBottom) * 0.5f, half + grow, (colBottom - colTop) * 0.5f + grow,
                                 half + grow);
    // The channel runs to the column's centre line, so the joined shape has no seam. Its corners
    // are rounded only when grown; the groove keeps a square left end.
    const float chan = SdRoundBox(x, y, (chanLeft + colX) * 0.5f, chanY, (colX - chanLeft) * 0.5f + grow, half + grow,
                                  grow > 0 ? half * 0.5f : 0.0f);
    return std::min(col, chan);
  };
  // Sampling at x - 3, y - 4 moves the shadow 3 pixels right and 4 down.
  SoftShadow(cv, [&](float x, float y) { return housing(x - 3, y - 4, frame); }, 8.0f, 0.4f);
  Fill(cv, 0, 0, static_cast<float>(f.W), static_cast<float>(f.H), [&](float x, float y) { return housing(x, y, frame); },
       [&](float x, float y) {
         // Pixels inwards from the casing edge. Brightness climbs from 0.75 to 1.2 at 6 pixels and
         // settles at 1.0 from 9 on, which leaves a highlight along the frame.
         const float e = -housing(x, y, frame);
         return Shade(Hex(0x4A3426), 0.75f + 0.45f * SmoothStep(0.0f, 6.0f, e) - 0.2f * SmoothStep(6.0f, 9.0f, e));
       });
  // The groove: darkest at its walls so it reads as a rounded channel.
  Fill(cv, 0, 0, static_cast<float>(f.W), static_cast<float>(f.H), [&](float x, float y) { return housing(x, y, 0.0f); },
       [&](float x, float y) {
         // 0 at the wall and 1 at half the groove's width. The quarter sine gives 0.35 at the
         // wall, about 0.81 halfway in and 1.0 along the middle.
         const float e = Clamp01(-housing(x, y, 0.0f) / half);
         return Shade(Hex(0x2B2622), 0.35f + 0.65f * std::sin(e * 1.5707964f));
       });
  cv.ToImage(out);
}

}  // namespace host::art::detail
