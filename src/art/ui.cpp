// Interface pictures: spin and power controls, timer ring, buttons, panels, bars, coins, badges and
// icons, drawn in design pixels (1280x720).
#include <array>
#include <cmath>
#include <numbers>

#include "art/canvas.h"
#include "art/generators.h"

namespace art::detail {
namespace {

// Paints one interface picture per call by stacking filled shapes on a canvas, back layer first,
// then writing the canvas to the output image. Shapes are signed distance functions, negative
// inside, so adding to a distance shrinks a shape, subtracting grows it, min joins two, and max
// with a negated distance cuts a hole. The entry point picks a case and hands it to shared
// painters for glossy bodies, balls, panels, coins, badges and icons. Colours come from position
// within the shape. Later fills cover earlier ones, so the order of calls within a picture is part
// of its look.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr Rgba kWhite{1, 1, 1, 1};

// A glossy shape: vertical gradient, darker rim, light sheen over the upper half, soft drop shadow.
template <class Sdf>
void Glossy(Canvas& cv, Sdf&& sdf, Rgba top, Rgba bottom, float y0, float y1, float shadow = 3.0f) {
  // Pixel y grows downwards, so sampling at y - shadow moves the shape down. Passing 0 skips the
  // shadow, as the power segments and the bar fill do.
  if (shadow > 0) SoftShadow(cv, [&](float x, float y) { return sdf(x, y - shadow); }, shadow + 1.5f, 0.35f);
  // The full shape is laid down in a darkened gradient first; the next fill, inset by 2.5 pixels,
  // leaves that dark tone showing as the rim. y0 and y1 must differ, because the gradient divides
  // by their distance.
  FillAll(cv, sdf, [&](float, float y) { return Shade(Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))), 0.62f); });
  FillAll(cv, [&](float x, float y) { return sdf(x, y) + 2.5f; },
          [&](float, float y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); });
  // The sheen stops at 48% of the height. Its alpha falls from 0.28 at y0 to 0 at this line, so
  // the cut across the shape leaves no visible edge.
  const float mid = y0 + (y1 - y0) * 0.48f;
  FillAll(cv, [&](float x, float y) { return std::max(sdf(x, y) + 5.0f, y - mid); },
          [&](float, float y) { return Rgba{1, 1, 1, 0.28f * (1.0f - Clamp01((y - y0) / (mid - y0)))}; });
}

// The cue-ball face of the spin controls: a white sphere with a thin crosshair.
void BallFace(Canvas& cv, float cx, float cy, float r, bool guides) {
  SoftShadow(cv, [&](float x, float y) { return SdCircle(x, y, cx + r * 0.03f, cy + r * 0.05f, r); }, r * 0.08f, 0.4f);
  Fill(cv, cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2, [&](float x, float y) { return SdCircle(x, y, cx, cy, r); },
       [&](float x, float y) {
         // Turns the pixel into a point on a unit sphere, with y flipped because pixel rows run
         // downwards. The max in the next line keeps the root real for edge pixels that lie
         // slightly outside the radius.
         const float vx = (x - cx) / r, vy = -(y - cy) / r;
         const float vz = std::sqrt(std::max(0.0f, 1.0f - vx * vx - vy * vy));
         // The light direction (-0.42, 0.52, 0.74) has a length of almost 1, so the dot product
         // needs no scaling. At the middle of the ball it gives 0.74, hence a brightness of 0.55 +
         // 0.37 = 0.92.
         const float diff = std::max(0.0f, (-0.42f * vx + 0.52f * vy + 0.74f * vz) / 1.0f);
         // The power of 40 confines the highlight to a small spot at the upper left: at the middle
         // of the ball 0.74 to the 40th is practically zero.
         const float gloss = std::pow(std::max(0.0f, (-0.42f * vx + 0.52f * vy + 0.74f * vz)), 40.0f);
         return Mix(Shade(Hex(0xF4F1E6), 0.55f + 0.5f * diff), kWhite, gloss * 0.8f);
       });
  FillAll(cv, [&](float x, float y) { return SdRing(x, y, cx, cy, r - 0.5f, std::max(1.0f, r * 0.012f)); },
          [](float, float) { return Hex(0x3A3A3A, 0.7f); });
  if (!guides) return;
  // Half the line width, with a floor so guides stay visible on small balls: radius 35 would give
  // 0.21 and is raised to 0.6, while radius 146 gives about 0.88.
  const float w = std::max(0.6f, r * 0.006f);
  const Rgba g = Hex(0x7A7A7A, 0.55f);
  // The max with a circle of 0.92 r ends the line short of the ball's outline. The second line and
  // the half-radius ring complete the aiming guide.
  FillAll(cv, [&](float x, float y) { return std::max(std::fabs(x - cx) - w, SdCircle(x, y, cx, cy, r * 0.92f)); }, [&](float, float) { return g; });
  FillAll(cv, [&](float x, float y) { return std::max(std::fabs(y - cy) - w, SdCircle(x, y, cx, cy, r * 0.92f)); }, [&](float, float) { return g; });
  FillAll(cv, [&](float x, float y) { return SdRing(x, y, cx, cy, r * 0.5f, w); }, [&](float, float) { return g; });
}

// Three discs from large to small: dark outline, white border, red centre. For r = 12 the radii
// are 17.4, 15.6 and 12, so the picture needs room for 1.45 r around the centre.
void Marker(Canvas& cv, float cx, float cy, float r) {
  FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, r + r * 0.45f); }, [](float, float) { return Hex(0x202020, 0.6f); });
  FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, r + r * 0.3f); }, [](float, float) { return kWhite; });
  // Brightness is highest 0.3 r left of and above the centre and fades with distance from there.
  // The farthest point of the disc is about 1.42 r away, so the fade ends near 0.84.
  FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, r); },
          [&](float x, float y) { return Shade(Hex(0xE0312E), 1.15f - 0.35f * Clamp01(Len(x - cx + r * 0.3f, y - cy + r * 0.3f) / (1.6f * r))); });
}

// The corner radius equals the half height, which makes the ends half circles, so w should not be
// less than h. The 1 pixel inset keeps the soft edge inside the picture; callers add to the result
// for a deeper inset.
float Capsule(float x, float y, float w, float h) { return SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.5f - 1, h * 0.5f - 1, h * 0.5f - 1); }

// The body runs from y = 4 to h - 8, the same range as the gradient. The larger gap at the bottom
// leaves room for the shadow, which drops 3 pixels.
void Button(Canvas& cv, Rgba top, Rgba bottom) {
  const float w = static_cast<float>(cv.W), h = static_cast<float>(cv.H);
  Glossy(cv, [&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, h * 0.5f - 2, w * 0.5f - 4, h * 0.5f - 6, 20); }, top, bottom, 4, h - 8);
}

// The 10 pixel margin holds the shadow. The navy face starts 4 pixels inside the gold, and the
// light line covers 6 to 8 pixels inside the outer edge, so it lies on the face and clear of the
// rim.
void Panel(Canvas& cv) {
  const float w = static_cast<float>(cv.W), h = static_cast<float>(cv.H);
  auto box = [&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.5f - 10, h * 0.5f - 10, 28); };
  SoftShadow(cv, [&](float x, float y) { return box(x, y - 4); }, 9.0f, 0.45f);
  FillAll(cv, box, [](float, float) { return Hex(0xD8B458); });  // gold rim
  FillAll(cv, [&](float x, float y) { return box(x, y) + 4.0f; }, [&](float, float y) { return Mix(Hex(0x25345C), Hex(0x151C35), Clamp01(y / h)); });
  // Inner light edge, so the panel reads as slightly raised.
  FillAll(cv, [&](float x, float y) { return std::fabs(box(x, y) + 7.0f) - 1.0f; }, [](float, float) { return Rgba{1, 1, 1, 0.12f}; });
}

void Coin(Canvas& cv, float cx, float cy, float r) {
  FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, r); }, [](float, float) { return Hex(0xA86F12); });
  // The colour ramp runs from upper left to lower right. At the lower right edge of this disc x
  // and y offsets add up to about 1.27 r, which gives 0.49 + 0.5 = 0.99, so the ramp just spans
  // the face.
  FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, r * 0.9f); },
          [&](float x, float y) { return Mix(Hex(0xFFE27A), Hex(0xD99A1E), Clamp01((x - cx + y - cy) / (2.6f * r) + 0.5f)); });
  FillAll(cv, [&](float x, float y) { return SdRing(x, y, cx, cy, r * 0.7f, r * 0.04f + 0.4f); }, [](float, float) { return Hex(0xB57A16); });
  const std::vector<Pt> star = StarPoints(cx, cy, r * 0.46f, r * 0.2f, 5);
  // The dark copy, moved 0.8 pixels right and down, must come before the bright star, which covers
  // all but a thin shadow along its edge.
  FillAll(cv, [&](float x, float y) { return SdPolygon(x - 0.8f, y - 0.8f, star); }, [](float, float) { return Hex(0xA86F12, 0.8f); });
  FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, star); }, [](float, float) { return Hex(0xFFF1B0); });
}

// Indexed by tier, so the order matters. The last entry belongs to tier 9, which is drawn as an
// outline.
constexpr std::array<std::uint32_t, 10> kRankColours = {0x7A7C82, 0xB5733A, 0xC7CFD8, 0xE8B93A, 0x4CC3B2,
                                                        0x5AAAF2, 0x9C5DE6, 0xE6484E, 0xF6CF63, 0x555A66};

// The tier indexes the colour table unchecked, so it must be 0 to 9; the caller clamps it. Tiers 0
// to 2 show one to three chevrons, 3 to 5 one to three stars, and 6 to 8 a big star under one to
// three small ones. Coordinates are fixed pixels around x = 48 and do not scale with the canvas.
void RankBadge(Canvas& cv, int tier) {
  const std::vector<Pt> shield = {{48, 5}, {84, 16}, {81, 56}, {48, 91}, {15, 56}, {12, 16}};
  const Rgba base = Hex(kRankColours[static_cast<std::size_t>(tier)]);
  auto sd = [&](float x, float y) { return SdPolygon(x, y, shield); };
  if (tier == 9) {  // no rank yet: a faint outline only
    FillAll(cv, sd, [](float, float) { return Hex(0x2A2E38, 0.55f); });
    FillAll(cv, [&](float x, float y) { return std::fabs(sd(x, y) + 3.0f) - 1.5f; }, [&](float, float) { return Shade(base, 1.4f); });
    return;
  }
  SoftShadow(cv, [&](float x, float y) { return sd(x, y - 3); }, 4.0f, 0.4f);
  FillAll(cv, sd, [&](float, float) { return Shade(base, 0.55f); });
  FillAll(cv, [&](float x, float y) { return sd(x, y) + 4.0f; },
          [&](float x, float y) { return Shade(base, 1.25f - 0.5f * Clamp01((y + x * 0.3f) / 110.0f)); });
  // The top tiers get a pale gold mark whatever their base colour; the others use a darker tone of
  // their own colour.
  const Rgba mark = tier >= 6 ? Hex(0xFFF4C8) : Shade(base, 0.5f);
  if (tier <= 2) {
    for (int i = 0; i <= tier; ++i) {  // chevrons
      const float yy = 34.0f + 14.0f * static_cast<float>(i);
      FillAll(cv, [&](float x, float y) {
        // Two segments meet at (48, yy + 10), forming a V. Subtracting 3.2 turns the bare lines
        // into round-ended strokes 6.4 pixels wide.
        return std::min(DistSegment(x, y, 30, yy, 48, yy + 10), DistSegment(x, y, 48, yy + 10, 66, yy)) - 3.2f;
      }, [&](float, float) { return mark; });
    }
  } else {
    const int stars = tier <= 5 ? tier - 2 : 1;
    const float size = tier <= 5 ? 11.0f : 19.0f;
    for (int i = 0; i < stars; ++i) {
      // Centres the row on x = 48 for any count: three stars land at 24, 48 and 72, and a single
      // one at 48.
      const float sx = 48.0f + (static_cast<float>(i) - static_cast<float>(stars - 1) * 0.5f) * 24.0f;
      const std::vector<Pt> st = StarPoints(sx, 48, size, size * 0.45f, 5);
      FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, st); }, [&](float, float) { return mark; });
    }
    // The count is zero or negative up to tier 5, so the loop is skipped there. Tier 8 gives three
    // stars at x = 32, 48 and 64.
    for (int i = 0; i < tier - 5; ++i) {  // small stars over the big one for the top tiers
      const float sx = 48.0f + (static_cast<float>(i) - static_cast<float>(tier - 6) * 0.5f) * 16.0f;
      const std::vector<Pt> st = StarPoints(sx, 24, 6, 2.7f, 5);
      FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, st); }, [&](float, float) { return mark; });
    }
  }
}

template <class Sdf>
void Icon(Canvas& cv, Sdf&& sdf) {
  // The same shape grown by 2 pixels gives a dark border that keeps the white icon readable on
  // light backgrounds. The function is sampled in both passes, so it must give the same result for
  // the same point.
  FillAll(cv, [&](float x, float y) { return sdf(x, y) - 2.0f; }, [](float, float) { return Hex(0x101420, 0.55f); });
  FillAll(cv, sdf, [](float, float) { return kWhite; });
}

float Gear(float x, float y) {
  const float cx = 24, cy = 24, r = Len(x - cx, y - cy);
  const float a = std::atan2(y - cy, x - cx);
  // The cosine passes through eight periods in a turn, giving eight teeth. The 0.35 threshold
  // makes each tooth about 17 degrees wide out of a 45 degree pitch. Eight being whole, the
  // pattern also closes without a seam where atan2 jumps.
  const float tooth = std::cos(a * 8.0f) > 0.35f ? 17.0f : 13.5f;
  const float body = r - tooth;
  // The max with 5.5 - r cuts the axle hole out of the body.
  return std::max(body, 5.5f - r);
}

}  // namespace

// The index matters for the power segment and the rank, and both clamp it. Some cases derive their
// shapes from w and h, but the bubble, coin heap, win badge, arrows and icons use fixed
// coordinates, so their pictures must be requested at the matching size.
void DrawUi(Ui which, int index, int w, int h, Image& out) {
  Canvas cv(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float cx = fw * 0.5f, cy = fh * 0.5f;
  switch (which) {
    case Ui::SpinButton: BallFace(cv, cx, cy, 35.0f, true); break;
    case Ui::SpinMarkerSmall: Marker(cv, cx, cy, 4.2f); break;
    case Ui::SpinPanel:
      FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, 158); }, [](float, float) { return Hex(0x101828, 0.65f); });
      BallFace(cv, cx, cy, 146.0f, true);
      break;
    case Ui::SpinMarker: Marker(cv, cx, cy, 12.0f); break;
    case Ui::PowerFrame: {
      auto outer = [&](float x, float y) { return SdRoundBox(x, y, cx, cy, cx - 4, cy - 4, 26); };
      Glossy(cv, outer, Hex(0x5B6478), Hex(0x2A3040), 4, fh - 4);
      // The slot is 42 pixels wide and runs from y = 16 to fh - 16. The marks below divide this
      // same length, so the two must change together.
      FillAll(cv, [&](float x, float y) { return SdRoundBox(x, y, cx, cy, 21, cy - 16, 19); },
              [&](float x, float) { return Shade(Hex(0x151A24), 0.7f + 0.3f * Clamp01(1.0f - std::fabs(x - cx) / 21.0f)); });
      for (int i = 1; i < 3; ++i) {  // marks between the three segments
        // Splits the slot into thirds: a picture 332 pixels high would get marks at 116 and 216.
        // They reach 26 pixels from the middle, 5 beyond the slot's sides.
        const float yy = 16.0f + (fh - 32.0f) * static_cast<float>(i) / 3.0f;
        FillAll(cv, [&](float x, float y) { return std::max(std::fabs(y - yy) - 1.0f, std::fabs(x - cx) - 26.0f); },
                [](float, float) { return Rgba{1, 1, 1, 0.35f}; });
      }
      break;
    }
    case Ui::PowerSegment: {
      static constexpr std::uint32_t kSeg[3][2] = {{0x7CF09A, 0x23A84E}, {0xFFE07A, 0xE0A01C}, {0xFF8A7A, 0xD8302A}};
      // Colour pairs are top then bottom: green for 0, yellow for 1 and red for 2. Clamping sends
      // an out-of-range index to the nearest segment.
      const auto& c = kSeg[std::clamp(index, 0, 2)];
      Glossy(cv, [&](float x, float y) { return SdRoundBox(x, y, cx, cy, cx - 2, cy - 2, 14); }, Hex(c[0]), Hex(c[1]), 2, fh - 2, 0);
      break;
    }
    case Ui::PowerKnob: {
      Glossy(cv, [&](float x, float y) { return SdRoundBox(x, y, cx, cy - 1, cx - 4, cy - 6, 12); }, Hex(0xF2F4F8), Hex(0xA8B0C0), 5, fh - 7);
      for (int i = -2; i <= 2; ++i)
        FillAll(cv, [&](float x, float y) { return std::max(std::fabs(x - cx - 8.0f * static_cast<float>(i)) - 1.2f, std::fabs(y - cy + 1) - 8.0f); },
                [](float, float) { return Hex(0x5A6274, 0.8f); });
      break;
    }
    case Ui::Ring:
      FillAll(cv, [&](float x, float y) { return SdRing(x, y, cx, cy, 56, 6); },
              [&](float x, float y) {
                // The ring spans radii 50 to 62, so t goes from 0 at the inner edge to 1 at the
                // outer. The backing ring below has the same radius but is 1 pixel wider on both
                // sides.
                const float t = Clamp01((Len(x - cx, y - cy) - 50.0f) / 12.0f);
                return Mix(Hex(0xD6FFE0), Hex(0x4BD873), t);
              });
      break;
    case Ui::RingBack:
      FillAll(cv, [&](float x, float y) { return SdRing(x, y, cx, cy, 56, 7); }, [](float, float) { return Hex(0x0A0F18, 0.55f); });
      break;
    case Ui::Button: Button(cv, Hex(0x5AA8FF), Hex(0x1F5FC8)); break;
    case Ui::ButtonGreen: Button(cv, Hex(0x7EE07A), Hex(0x2A9A3A)); break;
    case Ui::ButtonRed: Button(cv, Hex(0xFF7A6E), Hex(0xC42A2A)); break;
    case Ui::ButtonGrey: Button(cv, Hex(0xB8C0CC), Hex(0x6A7484)); break;
    case Ui::ButtonYellow: Button(cv, Hex(0xFFE27A), Hex(0xE09A1A)); break;
    case Ui::ButtonRound:
      // The radius comes from the width alone. In a square picture the disc then runs from y = 3
      // to fh - 7, which is the gradient range passed here.
      Glossy(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy - 2, cx - 5); }, Hex(0x5AA8FF), Hex(0x1F5FC8), 3, fh - 7);
      break;
    case Ui::Panel:
    case Ui::PanelSmall: Panel(cv); break;
    case Ui::Bubble: {
      // The tail's top overlaps the body by 10 pixels. Joining both into one distance before
      // filling makes the border follow the combined outline, with no line across the joint.
      auto bubble = [&](float x, float y) {
        const float body = SdRoundBox(x, y, cx, 40, cx - 4, 36, 22);
        const Pt tail[3] = {{30, 66}, {58, 66}, {22, 92}};
        return std::min(body, SdPolygon(x, y, tail, 3));
      };
      SoftShadow(cv, [&](float x, float y) { return bubble(x, y - 2); }, 3.0f, 0.3f);
      FillAll(cv, bubble, [](float, float) { return Hex(0x9AA4B8); });
      FillAll(cv, [&](float x, float y) { return bubble(x, y) + 2.0f; }, [](float, float) { return Hex(0xFFFFFF, 0.97f); });
      break;
    }
    case Ui::Coin: Coin(cv, cx, cy, 22.0f); break;
    case Ui::CoinHeap: {
      // Three short stacks of coins seen from the front, back row first.
      const float stacks[3][3] = {{32, 54, 4}, {64, 58, 3}, {48, 68, 5}};
      // Rows hold the centre x, the y of the bottom coin and the number of coins. Coins are
      // painted from the bottom up, 6 pixels apart, so each top covers part of the coin beneath.
      for (const auto& s : stacks) {
        for (int i = 0; i < static_cast<int>(s[2]); ++i) {
          const float yy = s[1] - 6.0f * static_cast<float>(i);
          // The coin's edge: an ellipse 3 pixels lower joined with a box that fills the gap at the
          // sides. The top face is painted over it next, leaving a 3 pixel band.
          FillAll(cv, [&](float x, float y) { return std::min(SdEllipse(x, y, s[0], yy + 3, 20, 7), std::max(std::fabs(x - s[0]) - 20, std::fabs(y - yy - 1.5f) - 1.5f)); },
                  [](float, float) { return Hex(0xB07414); });
          FillAll(cv, [&](float x, float y) { return SdEllipse(x, y, s[0], yy, 20, 7); },
                  [&](float x, float) { return Mix(Hex(0xFFE48A), Hex(0xE0A020), Clamp01((x - s[0] + 20) / 40)); });
          FillAll(cv, [&](float x, float y) { return std::fabs(SdEllipse(x, y, s[0], yy, 13, 4.5f)) - 0.7f; }, [](float, float) { return Hex(0xC08418); });
        }
      }
      break;
    }
    case Ui::Loading:
      FillAll(cv, [&](float x, float y) { return SdRing(x, y, cx, cy, 24, 4.5f); },
              [&](float x, float y) {
                // The angle starts at the left and grows clockwise on screen. Squaring it gives a
                // long faint tail, and the jump from 1 back to 0 at the left forms the sharp head
                // of the spinner.
                const float a = std::atan2(y - cy, x - cx) / (2 * kPi) + 0.5f;  // 0..1 around
                return Rgba{1, 1, 1, 0.1f + 0.9f * a * a};
              });
      break;
    case Ui::Clock: {
      FillAll(cv, [&](float x, float y) { return std::min(SdCircle(x, y, cx, cy + 2, 16), SdRoundBox(x, y, cx, 4, 4, 3, 1.5f)); }, [](float, float) { return Hex(0x2A3142); });
      FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy + 2, 13); }, [](float, float) { return Hex(0xF6F7FA); });
      FillAll(cv, [&](float x, float y) { return std::min(DistSegment(x, y, cx, cy + 2, cx, cy - 8) - 1.5f, DistSegment(x, y, cx, cy + 2, cx + 7, cy + 2) - 1.5f); },
              [](float, float) { return Hex(0x2A3142); });
      break;
    }
    case Ui::Badge:
      FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, 14); }, [](float, float) { return kWhite; });
      FillAll(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy, 11.5f); },
              [&](float, float y) { return Mix(Hex(0xFF6A5E), Hex(0xD8262A), y / fh); });
      break;
    case Ui::BarBack:
      FillAll(cv, [&](float x, float y) { return Capsule(x, y, fw, fh); }, [&](float, float y) { return Mix(Hex(0x0C1220), Hex(0x26304A), y / fh); });
      break;
    case Ui::BarFill:
      // The 2 pixel inset leaves the bar's dark backing visible as a border when both are drawn at
      // the same size.
      Glossy(cv, [&](float x, float y) { return Capsule(x, y, fw, fh) + 2.0f; }, Hex(0x8CF5A2), Hex(0x22A84C), 2, fh - 2, 0);
      break;
    case Ui::SliderTrack:
      FillAll(cv, [&](float x, float y) { return Capsule(x, y, fw, fh) + 4.0f; }, [&](float, float y) { return Mix(Hex(0x0C1220), Hex(0x3A4660), y / fh); });
      break;
    case Ui::SliderKnob:
      Glossy(cv, [&](float x, float y) { return SdCircle(x, y, cx, cy - 1, 15); }, Hex(0xFFFFFF), Hex(0xB4C4DC), 4, fh - 6);
      break;
    case Ui::ToggleOn:
    case Ui::ToggleOff: {
      const bool on = which == Ui::ToggleOn;
      FillAll(cv, [&](float x, float y) { return Capsule(x, y, fw, fh) + 2.0f; },
              [&](float, float y) { return on ? Mix(Hex(0x4BD873), Hex(0x1E9A44), y / fh) : Mix(Hex(0x8A93A4), Hex(0x566070), y / fh); });
      // The knob sits half the height from its end, in line with the centre of the capsule's round
      // end; its radius of cy - 7 leaves a margin of track around it.
      const float kx = on ? fw - cy : cy;
      Glossy(cv, [&](float x, float y) { return SdCircle(x, y, kx, cy - 1, cy - 7); }, Hex(0xFFFFFF), Hex(0xC8D0DC), 6, fh - 8, 2);
      break;
    }
    case Ui::Rank: RankBadge(cv, std::clamp(index, 0, 9)); break;
    case Ui::WinBadge: {
      // The third and sixth points pull the ends in by 16 pixels, giving the ribbon its notched
      // tails. The star is painted afterwards so that it lies over the band.
      const Pt ribbon[6] = {{12, 62}, {188, 62}, {172, 82}, {188, 102}, {12, 102}, {28, 82}};
      auto band = [&](float x, float y) { return SdPolygon(x, y, ribbon, 6); };
      SoftShadow(cv, [&](float x, float y) { return band(x, y - 3); }, 4.0f, 0.4f);
      FillAll(cv, band, [](float, float) { return Hex(0x8E1A22); });
      FillAll(cv, [&](float x, float y) { return band(x, y) + 3.0f; }, [&](float, float y) { return Mix(Hex(0xF0505A), Hex(0xB82230), (y - 62) / 40); });
      const std::vector<Pt> star = StarPoints(100, 52, 46, 20, 5);
      FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, star); }, [](float, float) { return Hex(0xB8860E); });
      FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, star) + 3.5f; },
              [&](float x, float y) { return Mix(Hex(0xFFF0A0), Hex(0xF0B020), Clamp01((y - 10 + (x - 100) * 0.3f) / 80)); });
      break;
    }
    case Ui::Glow:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
          const float r = Len(dx, dy) / cx;
          // Skipped pixels stay transparent. The fall-off is zero at r = 1 and the central glow
          // has practically vanished, so the circle shows no edge.
          if (r >= 1.0f) continue;
          const float rays = 0.5f + 0.5f * std::cos(12.0f * std::atan2(dy, dx));
          const float fall = 1.0f - SmoothStep(0.2f, 1.0f, r);
          // Twelve rays over a soft core. Near the centre the alpha is about 0.75 between rays,
          // while on a ray it would be 1.3, hence the clamp.
          const float a = Clamp01(fall * (0.25f + 0.55f * rays * rays) + 0.5f * std::exp(-r * r * 14.0f));
          cv.Blend(x, y, Hex(0xFFF0B0), a);
        }
      break;
    case Ui::LevelUp:
    case Ui::LevelDown: {
      const bool up = which == Ui::LevelUp;
      // One outline serves both directions: the down arrow mirrors it about the middle of a 48
      // pixel picture, taking the tip from y = 5 to y = 43.
      std::vector<Pt> arrow = {{24, 5}, {43, 25}, {32, 25}, {32, 43}, {16, 43}, {16, 25}, {5, 25}};
      if (!up)
        for (Pt& p : arrow) p.Y = 48.0f - p.Y;
      FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, arrow) - 2.0f; }, [](float, float) { return kWhite; });
      FillAll(cv, [&](float x, float y) { return SdPolygon(x, y, arrow); },
              [&](float, float y) { return up ? Mix(Hex(0x7CF09A), Hex(0x1E9A44), y / fh) : Mix(Hex(0xFF8A7A), Hex(0xC8262A), y / fh); });
      break;
    }
    case Ui::IconClose:
      Icon(cv, [](float x, float y) { return std::min(DistSegment(x, y, 13, 13, 35, 35), DistSegment(x, y, 35, 13, 13, 35)) - 3.5f; });
      break;
    case Ui::IconBack:
      Icon(cv, [](float x, float y) {
        return std::min({DistSegment(x, y, 12, 24, 37, 24), DistSegment(x, y, 12, 24, 23, 13), DistSegment(x, y, 12, 24, 23, 35)}) - 3.5f;
      });
      break;
    case Ui::IconSettings: Icon(cv, Gear); break;
    case Ui::IconChat:
      Icon(cv, [](float x, float y) {
        const Pt tail[3] = {{14, 30}, {24, 33}, {10, 42}};
        float d = std::min(SdRoundBox(x, y, 24, 21, 18, 13, 9), SdPolygon(x, y, tail, 3));
        // The max with a negated circle punches out three dots at x = 15, 24 and 33. The icon's
        // dark border pass reaches 2 pixels into these holes, so they look mostly dark.
        for (int i = -1; i <= 1; ++i) d = std::max(d, -SdCircle(x, y, 24.0f + 9.0f * static_cast<float>(i), 21, 2.8f));
        return d;
      });
      break;
    case Ui::IconSound:
      Icon(cv, [](float x, float y) {
        const Pt cone[4] = {{8, 19}, {26, 8}, {26, 40}, {8, 29}};
        float d = SdPolygon(x, y, cone, 4);
        for (float r : {9.0f, 16.0f}) {
          // Cuts the ring to the part right of x = 29, in front of the speaker. The next line
          // limits its height to 0.8 r, which gives 7.2 pixels above and below the middle for the
          // small wave and 12.8 for the large one.
          const float arc = std::max(SdRing(x, y, 26, 24, r, 2.0f), -(x - 29.0f));
          d = std::min(d, std::max(arc, std::fabs(y - 24) - r * 0.8f));
        }
        return d;
      });
      break;
    case Ui::IconMusic:
      Icon(cv, [](float x, float y) {
        float d = std::min(SdEllipse(x, y, 15, 36, 6.5f, 5), SdEllipse(x, y, 34, 32, 6.5f, 5));
        d = std::min(d, std::max(std::fabs(x - 20.5f) - 1.8f, std::fabs(y - 23) - 13));
        d = std::min(d, std::max(std::fabs(x - 39.5f) - 1.8f, std::fabs(y - 19) - 13));
        // The beam falls 4 pixels in y over the 19 between the stems, so it passes through both
        // stem tops, at y = 10 and y = 6. The line after clips it to the stems' outer sides.
        const float beam = std::fabs((y - 10) - (x - 20.5f) * (-4.0f / 19.0f)) - 3.0f;
        return std::min(d, std::max(beam, std::max(18.7f - x, x - 41.3f)));
      });
      break;
    case Ui::Background:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
          // Dividing by width and height separately makes the glow an ellipse that fits any aspect
          // ratio. Its centre is at 40% of the height, and the blend below reaches full navy at r
          // = 0.625.
          const float r = Len((px - cx) / fw, (py - cy * 0.8f) / fh);
          // Deep teal to navy, a faint diagonal weave, dithered against banding.
          const float weave = (static_cast<int>((px + py) / 24.0f) % 2 == 0) ? 1.0f : 0.965f;
          // Shifts the brightness by at most 0.01 either way. The noise depends on the pixel and a
          // fixed seed alone, so the picture comes out the same each time.
          const float dither = (Hash01(x, y, 0xB6u) - 0.5f) * 0.02f;
          Rgba c = Mix(Hex(0x1B4F66), Hex(0x0B1426), Clamp01(r * 1.6f));
          c = Shade(c, weave + dither);
          cv.Blend(x, y, c, 1.0f);
        }
      break;
  }
  // The cases leave the switch by break, so this single copy serves them all; returning from
  // inside a case would leave the image unwritten.
  cv.ToImage(out);
}

}  // namespace art::detail
