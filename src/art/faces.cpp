// Faces: the built-in player avatars (simple generated portraits, one look per number) and the five
// chat emotes.
#include <array>
#include <cmath>

#include "art/canvas.h"
#include "art/generators.h"

namespace art::detail {
namespace {

// Draws the numbered avatar portraits, a vertical strip of ten of them, and the emote faces. An
// avatar is a row of colours and style numbers in a table, which DrawAvatar turns into flat shapes
// painted from back to front; DrawAvatarStrip calls it for each number and joins the results.
// DrawEmote shares one ball-shaped head and switches only the features. Shapes are signed
// distances, negative inside: taking the min of two joins them, and the max with a line such as y
// - 44 cuts one off. Since later shapes cover earlier ones, the order of the calls matters.
struct AvatarLook {
  std::uint32_t Back, Skin, Hair, Shirt;
  int HairStyle;  // 0 short, 1 long, 2 bald, 3 bun, 4 spiky, 5 cap
  int Eyes;       // 0 dots, 1 glasses, 2 smiling arcs
  bool Beard;
};

// Avatars 1..10 (0 is the neutral placeholder).
constexpr std::array<AvatarLook, 11> kAvatars = {{
    {0x4A5366, 0, 0, 0, 0, 0, false},
    {0x3D7DD8, 0xF2C9A0, 0x3B2618, 0x23395E, 0, 0, false},
    {0xE0664A, 0xC68E62, 0x161210, 0x6A2A2A, 1, 2, false},
    {0x3FAE6A, 0x8A5A3A, 0x101010, 0x1D5A3A, 2, 0, true},
    {0x9A5BD6, 0xF5D4B4, 0xE0B050, 0x4A2A78, 3, 0, false},
    {0xF0B030, 0xE2B088, 0x7A3A1A, 0x7A4A10, 4, 1, false},
    {0x2FB0B0, 0x6A4230, 0x201812, 0x125A5A, 5, 2, false},
    {0xD84A8A, 0xF0C8A8, 0xB0401E, 0x6A1E44, 1, 1, false},
    {0x5A6AE0, 0xB07A52, 0x2A1E14, 0x283070, 0, 2, true},
    {0x7AB83A, 0xFFDCC0, 0x9A9A9A, 0x3A5A1A, 2, 1, false},
    {0xE07A2A, 0xD8A078, 0x482A18, 0x5A2E10, 5, 0, true},
}};

constexpr Rgba kDark = Hex(0x1A1410);

// Paints a shape in one flat colour over whatever is on the canvas already.
template <class Sdf>
void Solid(Canvas& cv, Sdf&& sdf, Rgba c) {
  FillAll(cv, sdf, [c](float, float) { return c; });
}

}  // namespace

void DrawAvatar(int n, Image& out) {
  // The clamp keeps the index inside the table, so numbers above 10 show avatar 10.
  const AvatarLook& a = kAvatars[static_cast<std::size_t>(std::clamp(n, 0, 10))];
  const int size = 128;
  Canvas cv(size, size);
  const float c = 64.0f;
  // Background: a soft radial gradient with a ring of lighter dots, different per number.
  const Rgba back = Hex(a.Back);
  // A constant distance of -100 counts every pixel as inside, so the whole square is painted. The
  // brightness factor is 1.15 at (64, 51.2), a little above the middle, and falls to about 0.76 in
  // the lower corners.
  FillAll(cv, [](float, float) { return -100.0f; }, [&](float x, float y) {
    const float r = Len(x - c, y - c * 0.8f) / 90.0f;
    return Shade(back, 1.15f - 0.35f * r);
  });
  if (n == 0) {  // a neutral silhouette for players without a picture
    Solid(cv, [&](float x, float y) { return SdCircle(x, y, c, 50, 22); }, Hex(0x8A93A6));
    Solid(cv, [&](float x, float y) { return SdEllipse(x, y, c, 124, 44, 40); }, Hex(0x8A93A6));
    cv.ToImage(out);
    // Leaving here means that entry 0 uses only its Back colour; the zeros in its other fields are
    // never painted.
    return;
  }
  const Rgba skin = Hex(a.Skin), hair = Hex(a.Hair), shirt = Hex(a.Shirt);
  // Shoulders and neck.
  Solid(cv, [&](float x, float y) { return SdEllipse(x, y, c, 134, 50, 34); }, shirt);
  // Darker than the face, so that the chin stands out when the head is painted over the neck.
  Solid(cv, [&](float x, float y) { return SdRoundBox(x, y, c, 96, 10, 12, 4); }, Shade(skin, 0.85f));
  // Hair behind the head.
  if (a.HairStyle == 1) Solid(cv, [&](float x, float y) { return SdRoundBox(x, y, c, 62, 33, 28, 22); }, hair);
  // The bun spans y = 7 to 33 and must come before the head and the top hair, which cover its
  // lower part.
  if (a.HairStyle == 3) Solid(cv, [&](float x, float y) { return SdCircle(x, y, c, 20, 13); }, hair);
  // Head and ears.
  Solid(cv, [&](float x, float y) { return std::min(SdCircle(x, y, c - 27, 62, 6), SdCircle(x, y, c + 27, 62, 6)); }, Shade(skin, 0.9f));
  // The skin darkens only where both ramps rise, towards the lower right: the factor goes from
  // 1.05 on the left edge to 0.90 at x = 90, y = 90.
  Fill(cv, 0, 0, 128, 128, [&](float x, float y) { return SdEllipse(x, y, c, 60, 26, 30); },
       [&](float x, float y) { return Shade(skin, 1.05f - 0.15f * Clamp01((x - c + 26) / 52.0f) * Clamp01((y - 30) / 60.0f)); });
  // Hair on top.
  switch (a.HairStyle) {
    case 0:
    case 1:
    // These styles share one cap of hair, cut along a line at y = 44 in the middle that climbs
    // slightly to the sides, which leaves the face free.
    case 3: Solid(cv, [&](float x, float y) { return std::max(SdEllipse(x, y, c, 48, 28, 22), y - 44.0f + std::fabs(x - c) * 0.15f); }, hair); break;
    case 2: break;
    case 4: {
      std::vector<Pt> spikes;
      // Nine points from left to right, tips at even i and notches at odd i. The first tip is at
      // (34, 28), the next notch at (41.5, 40.5) and the middle tip at (64, 22).
      for (int i = 0; i <= 8; ++i) {
        const float x = c - 30 + 7.5f * static_cast<float>(i);
        spikes.push_back({x, 42.0f + (i % 2 == 0 ? -20.0f : -6.0f) + std::fabs(x - c) * 0.2f});
      }
      // Closes the outline along the base. The right corner has to come first, because the spikes
      // end on the right; swapped, the edges would cross.
      spikes.push_back({c + 30, 50});
      spikes.push_back({c - 30, 50});
      Solid(cv, [&](float x, float y) { return SdPolygon(x, y, spikes); }, hair);
      break;
    }
    case 5:
      // The cap takes the shirt's colour, so this style shows the hair colour only in the brows
      // and the beard. The peak is shifted 16 to the right and painted second to lie over the
      // edge.
      Solid(cv, [&](float x, float y) { return std::max(SdEllipse(x, y, c, 44, 29, 20), y - 44.0f); }, shirt);
      Solid(cv, [&](float x, float y) { return SdRoundBox(x, y, c + 16, 44, 24, 4, 3); }, Shade(shirt, 0.7f));
      break;
    default: break;
  }
  // Only the part below y = 66 is kept. It is painted before the mouth, which would otherwise
  // vanish under it.
  if (a.Beard) Solid(cv, [&](float x, float y) { return std::max(SdEllipse(x, y, c, 68, 26, 24), 66.0f - y); }, Shade(hair, 1.1f));
  // Eyes, brows, mouth.
  for (float ex : {c - 10.0f, c + 10.0f}) {
    if (a.Eyes == 2) {
      // Keeping the ring above y = 61 leaves an upward arch, read as a smiling eye.
      Solid(cv, [&](float x, float y) { return std::max(SdRing(x, y, ex, 62, 4.5f, 1.4f), y - 61.0f); }, kDark);
    } else {
      Solid(cv, [&](float x, float y) { return SdCircle(x, y, ex, 60, 3.2f); }, kDark);
      Solid(cv, [&](float x, float y) { return SdCircle(x, y, ex + 1, 59, 1.0f); }, Hex(0xFFFFFF));
    }
    if (a.Eyes == 1) Solid(cv, [&](float x, float y) { return SdRing(x, y, ex, 60, 7.5f, 1.3f); }, Hex(0x202020));
    // The brows use the hair colour, so Hair matters even for the bald style.
    Solid(cv, [&](float x, float y) { return DistSegment(x, y, ex - 5, 51, ex + 5, 50) - 1.4f; }, Shade(hair, 0.8f));
  }
  // The bridge is painted once, after both lenses. It runs from x = 61 to 67 and so meets their
  // inner rims at 61.5 and 66.5.
  if (a.Eyes == 1) Solid(cv, [&](float x, float y) { return DistSegment(x, y, c - 3, 59, c + 3, 59) - 1.2f; }, Hex(0x202020));
  // The lower part of a ring, kept below y = 72, makes the smile.
  Solid(cv, [&](float x, float y) { return std::max(SdRing(x, y, c, 68, 9, 1.6f), 72.0f - y); }, Hex(0x7A2A2A));
  cv.ToImage(out);
}

void DrawAvatarStrip(Image& out) {
  // The ten built-in avatars stacked top to bottom; scrolled vertically (and wrapped) it makes the
  // "searching for an opponent" animation of the player card.
  out.Width = 128;
  // The height and the loop must agree on ten portraits, and the width must equal the size
  // DrawAvatar uses.
  out.Height = 128 * 10;
  out.Rgba.clear();
  for (int n = 1; n <= 10; ++n) {
    Image one;
    DrawAvatar(n, one);
    // Pixels are stored row by row, so appending pictures of equal width stacks them downwards.
    // Each adds 128 * 128 * 4 = 65536 bytes, with avatar 1 at the top.
    out.Rgba.insert(out.Rgba.end(), one.Rgba.begin(), one.Rgba.end());
  }
}

void DrawEmote(int n, Image& out) {
  const int size = 96;
  Canvas cv(size, size);
  const float c = 48.0f;
  const bool angry = n == 2;
  SoftShadow(cv, [&](float x, float y) { return SdCircle(x, y, c + 1, c + 3, 40); }, 4.0f, 0.3f);
  Fill(cv, 0, 0, 96, 96, [&](float x, float y) { return SdCircle(x, y, c, c, 40); }, [&](float x, float y) {
    // Measured from (36, 34), up and left of the centre, so the light colour sits there like a
    // highlight and the face deepens towards the lower right.
    const float t = Clamp01(Len(x - c + 12, y - c + 14) / 70.0f);
    return angry ? Mix(Hex(0xFF9A6A), Hex(0xE03A2A), t) : Mix(Hex(0xFFE680), Hex(0xF2A81E), t);
  });
  const Rgba ink = Hex(0x5A3210);
  switch (n) {
    case 0:  // smile
      for (float ex : {c - 14.0f, c + 14.0f}) Solid(cv, [&](float x, float y) { return SdEllipse(x, y, ex, 38, 4.5f, 6.5f); }, ink);
      // A ring kept below y = 52 curves up at its ends. The angry and sad mouths keep the top of a
      // ring instead and so curve down.
      Solid(cv, [&](float x, float y) { return std::max(SdRing(x, y, c, 50, 18, 3), 52.0f - y); }, ink);
      break;
    case 1:  // laugh
      for (float ex : {c - 14.0f, c + 14.0f}) Solid(cv, [&](float x, float y) { return std::max(SdRing(x, y, ex, 42, 7, 2.6f), y - 41.0f); }, ink);
      Solid(cv, [&](float x, float y) { return std::max(SdCircle(x, y, c, 52, 20), 52.0f - y); }, Hex(0x6A2410));
      // The tongue is cut to a circle of radius 17, smaller than the mouth's 20, so 3 pixels of
      // the dark mouth show beneath it.
      Solid(cv, [&](float x, float y) { return std::max(SdCircle(x, y, c, 73, 10), SdCircle(x, y, c, 52, 17)); }, Hex(0xF06A6A));
      break;
    case 2:  // angry
      // The sign s mirrors one eye and brow to the other side. Each brow drops from y = 30 at its
      // outer end to 37 near the nose, which gives the scowl.
      for (float s : {-1.0f, 1.0f}) {
        Solid(cv, [&](float x, float y) { return SdCircle(x, y, c + 14 * s, 44, 4.5f); }, ink);
        Solid(cv, [&](float x, float y) { return DistSegment(x, y, c + 24 * s, 30, c + 6 * s, 37) - 2.6f; }, ink);
      }
      Solid(cv, [&](float x, float y) { return std::max(SdRing(x, y, c, 78, 15, 3), y - 70.0f); }, ink);
      break;
    case 3:  // sad, with a tear
      for (float ex : {c - 14.0f, c + 14.0f}) Solid(cv, [&](float x, float y) { return SdEllipse(x, y, ex, 42, 4.5f, 5.5f); }, ink);
      Solid(cv, [&](float x, float y) { return std::max(SdRing(x, y, c, 80, 16, 3), y - 72.0f); }, ink);
      Solid(cv, [&](float x, float y) {
        // The triangle's base is 10 wide, the diameter of the circle below it, so their union
        // reads as one drop under the right-hand eye.
        const Pt drop[3] = {{c + 14, 48}, {c + 9, 60}, {c + 19, 60}};
        return std::min(SdCircle(x, y, c + 14, 61, 5), SdPolygon(x, y, drop, 3));
      }, Hex(0x5AB0F0));
      break;
    // Catches every number other than 0 to 3, so an unknown emote still gets a face.
    default:  // wow
      for (float ex : {c - 14.0f, c + 14.0f}) {
        Solid(cv, [&](float x, float y) { return SdCircle(x, y, ex, 38, 8); }, Hex(0xFFFFFF));
        // The pupil sits one pixel below the centre of the white and must be painted after it.
        Solid(cv, [&](float x, float y) { return SdCircle(x, y, ex, 39, 4.5f); }, ink);
      }
      Solid(cv, [&](float x, float y) { return SdEllipse(x, y, c, 64, 8, 10); }, Hex(0x6A2410));
      break;
  }
  cv.ToImage(out);
}

}  // namespace art::detail
