// Generated pictures: every known name draws something sane, names are parsed strictly, output is
// deterministic, and the ball renderer agrees with the rest pictures and rolls the right way.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <array>
#include <set>
#include <tuple>
#include <utility>
#include <string>

#include "art/art.h"

namespace {

using art::BallOrientation;
using art::Image;
using art::PictureInfo;

// Draws pictures through the art library and checks their bytes and placement. In most tests a
// name goes to MakePicture for the pixels and to DescribePicture for size, pivot and slice
// borders, and At reads single pixels from the result. The table tests also pass a geometry to
// MakeTablePicture, and the ball view tests turn a BallOrientation with RollBall before
// MakeBallView draws it. Named pictures serve as the reference for both of those routes. The grey
// helpers near the end reduce ball faces to brightness so that two ball styles can be compared.
struct Px {
  int R, G, B, A;
};
Px At(const Image& img, int x, int y) {
  // Pixels are stored row by row, four bytes each: in a picture 32 wide, (5, 17) starts at byte
  // (17 * 32 + 5) * 4 = 2196. The index is not checked, so callers must pass coordinates inside
  // the picture.
  const auto* p = &img.Rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.Width) + static_cast<std::size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(ArtPictures, EveryKnownPictureIsSaneAndNotBlank) {
  const auto names = art::KnownPictures();
  ASSERT_GT(names.size(), 150u);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size()) << "duplicate names";
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Image img;
    ASSERT_TRUE(art::MakePicture(name, img));
    PictureInfo info;
    ASSERT_TRUE(art::DescribePicture(name, info));
    // The description can be asked for without the pixels, so its size has to agree with what is
    // really drawn.
    EXPECT_EQ(info.Width, img.Width);
    EXPECT_EQ(info.Height, img.Height);
    ASSERT_GT(img.Width, 0);
    ASSERT_GT(img.Height, 0);
    EXPECT_LE(img.Width, 1280);
    EXPECT_LE(img.Height, 1280);
    // Must end the test on failure: the loop below reads bytes i to i + 3, and would run past a
    // buffer whose length is not a multiple of four.
    ASSERT_EQ(img.Rgba.size(), static_cast<std::size_t>(img.Width) * static_cast<std::size_t>(img.Height) * 4);
    std::size_t visible = 0;
    std::set<std::uint32_t> colours;
    bool cleanTransparent = true;
    for (std::size_t i = 0; i < img.Rgba.size(); i += 4) {
      if (img.Rgba[i + 3] == 0) {
        cleanTransparent = cleanTransparent && img.Rgba[i] == 0 && img.Rgba[i + 1] == 0 && img.Rgba[i + 2] == 0;
        continue;
      }
      ++visible;
      // Collecting stops at eight colours. The check needs just two, and a large shaded picture
      // would otherwise fill the set with thousands.
      if (colours.size() < 8)
        colours.insert(static_cast<std::uint32_t>(img.Rgba[i]) << 24 | static_cast<std::uint32_t>(img.Rgba[i + 1]) << 16 |
                       static_cast<std::uint32_t>(img.Rgba[i + 2]) << 8 | img.Rgba[i + 3]);
    }
    // The byte count over 4 is the pixel count, and a fiftieth of that is 2%: a 32 by 32 picture
    // has 1024 pixels, so at least 21 must be visible.
    EXPECT_GT(visible, img.Rgba.size() / 4 / 50) << "almost nothing drawn";
    EXPECT_GT(colours.size(), 1u) << "a single flat colour";
    EXPECT_TRUE(cleanTransparent) << "transparent pixels must be (0, 0, 0, 0)";
    // Nine-slice borders must leave a middle.
    EXPECT_LT(info.SliceLeft + info.SliceRight, info.Width);
    EXPECT_LT(info.SliceTop + info.SliceBottom, info.Height);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The time is printed for information; no limit is placed on it.
  std::printf("all %zu pictures generated in %.1f ms\n", names.size(), ms);
}

TEST(ArtPictures, NamesTheGameLoadsExist) {
  // Includes the highest ids of several families, such as ball 15, cue 34 and rank 9. The refusal
  // test below tries the next number up, so together they fix where those ranges end.
  for (const std::string name : {"Balls/ball_0", "Balls/ball_8", "Balls/ball_15", "Balls/shadow", "Balls/highlight", "Tables/table_0",
                                 "Tables/table_0_rear", "Tables/table_15", "Tables/table_15_rear", "Table/tray", "Cues/cue_1", "Cues/cue_34",
                                 "Avatars/avatar_1", "Avatars/avatar_10", "flag_VN", "flag_US", "Guide/ghost", "Guide/line", "Guide/line_0",
                                 "Guide/line_7", "Guide/wrong", "UI/hand", "UI/ring", "UI/spin_panel", "UI/power_segment_2", "UI/rank_9"}) {
    PictureInfo info;
    EXPECT_TRUE(art::DescribePicture(name, info)) << name;
  }
}

// Several names aim at one parsing shortcut each. 4294967297 is 2^32 + 1 and would wrap to cue 1
// in 32 bits. The brackets in flag_[] lie between 'Z' and 'a' in ASCII, so a single range test
// from 'A' to 'z' would accept them. The bytes C3 A9 have the right length for a flag code but are
// not ASCII letters.
TEST(ArtPictures, RefusesUnknownAndHostileNames) {
  const std::string longName(1 << 20, 'A');
  // Length 13 is the twelve visible characters plus the zero byte, which a C string comparison
  // would overlook.
  const std::string nul("Balls/ball_1\0", 13);
  // The literal is split in two because "\01" would be read as one octal escape instead of a zero
  // byte followed by the digit 1.
  const std::string nulInside("Balls/ball_\0" "1", 13);
  for (const std::string& name :
       {std::string(), std::string("Balls/ball_16"), std::string("Balls/ball_-1"), std::string("Balls/ball_01"), std::string("Balls/ball_1x"),
        std::string("Balls/ball_"), std::string("Balls/ball_ 1"), std::string("balls/ball_1"), std::string(" Balls/ball_1"),
        std::string("Tables/table_16"), std::string("Tables/table_3_rear_rear"), std::string("Tables/table__rear"),
        std::string("Tables/table_rear"), std::string("Tables/table_3_Rear"), std::string("Cues/cue_0"), std::string("Cues/cue_35"),
        std::string("Cues/cue_1000000000000"), std::string("Cues/cue_4294967297"), std::string("Avatars/avatar_11"),
        std::string("Avatars/avatar_-2"), std::string("flag_V"), std::string("flag_VNM"), std::string("flag_1A"), std::string("flag_\xC3\xA9"),
        std::string("flag_ V"), std::string("flag_[]"), std::string("Flags/flag_VN"), std::string("../etc/passwd"),
        std::string("Balls/../Balls/ball_1"), std::string("/Balls/ball_1"), std::string("UI/rank_10"), std::string("Guide/line_8"),
        std::string("UI/power_segment_3"), std::string("UI/emo_5"), std::string("SfxBall"), longName, nul, nulInside}) {
    // Keeps the name of a million characters out of the failure output.
    SCOPED_TRACE(name.size() > 64 ? std::string("(long name)") : name);
    // A consistent 3 by 1 picture, 12 bytes, so that clearing or resizing the output before the
    // name is refused would be noticed.
    Image img{3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    EXPECT_FALSE(art::MakePicture(name, img));
    EXPECT_EQ(img.Width, 3) << "output must stay untouched";
    EXPECT_EQ(img.Rgba.size(), 12u);
    PictureInfo info;
    EXPECT_FALSE(art::DescribePicture(name, info));
  }
}

TEST(ArtPictures, FlagsAcceptAnyLetterPairInEitherCase) {
  Image upper, lower, other;
  ASSERT_TRUE(art::MakePicture("flag_VN", upper));
  ASSERT_TRUE(art::MakePicture("flag_vn", lower));
  EXPECT_EQ(upper.Rgba, lower.Rgba);
  // Codes without a drawn flag still get a stable generated one, different from its neighbours.
  Image zz, zy;
  ASSERT_TRUE(art::MakePicture("flag_ZZ", zz));
  ASSERT_TRUE(art::MakePicture("flag_ZY", zy));
  EXPECT_NE(zz.Rgba, zy.Rgba);
  // ZZ is drawn again after ZY, so anything the other flag left behind in the generator would show
  // as a difference.
  ASSERT_TRUE(art::MakePicture("flag_ZZ", other));
  EXPECT_EQ(zz.Rgba, other.Rgba);
}

TEST(ArtPictures, SameNameGivesIdenticalBytes) {
  for (const std::string name : {"Balls/ball_11", "Tables/table_5", "Tables/table_5_rear", "Cues/cue_17", "Avatars/avatar_4", "flag_QX",
                                 "UI/background", "UI/rank_8"}) {
    Image a, b;
    ASSERT_TRUE(art::MakePicture(name, a));
    // The second call follows the first in the same process, which would expose state carried
    // between calls, such as a random sequence that is not restarted.
    ASSERT_TRUE(art::MakePicture(name, b));
    EXPECT_EQ(a.Rgba, b.Rgba) << name;
  }
}

TEST(ArtPictures, FamiliesLookDifferentPerId) {
  // Distinct looks: the shop and the panels show these side by side.
  for (const auto& [prefix, lo, hi] : {std::tuple{"Cues/cue_", 1, 34}, std::tuple{"Tables/table_", 0, 15}, std::tuple{"Avatars/avatar_", 0, 10},
                                       std::tuple{"Balls/ball_", 0, 15}, std::tuple{"UI/rank_", 0, 9}, std::tuple{"UI/emo_", 0, 4}}) {
    // A new set for each family, so pictures are compared within their family alone. Whole pixel
    // buffers are the keys, and insert reports false when an equal one is already there.
    std::set<std::vector<std::uint8_t>> seen;
    for (int i = lo; i <= hi; ++i) {
      Image img;
      ASSERT_TRUE(art::MakePicture(std::string(prefix) + std::to_string(i), img));
      EXPECT_TRUE(seen.insert(img.Rgba).second) << prefix << i << " repeats an earlier picture";
    }
  }
}

TEST(ArtPictures, BallColoursFollowThePoolStandard) {
  // Sampled left of the number disc on the equator (band for stripes) and near the top (white cap
  // for stripes, body colour for solids).
  struct Want {
    // Id of the solid ball; the stripe with the same colour is Id + 8, so 3 also covers 11.
    int Id;
    int R, G, B;  // rough colour
  };
  const Want wants[] = {{1, 240, 190, 30}, {2, 30, 80, 200}, {3, 210, 40, 45}, {4, 90, 45, 145}, {5, 240, 115, 30},
                        {6, 25, 130, 75},  {7, 125, 30, 45}, {8, 25, 25, 25}};
  for (const Want& w : wants)
    for (int id : {w.Id, w.Id + 8}) {
      // Black has no striped partner: 8 + 8 would be ball 16, which does not exist.
      if (id == 16) continue;
      SCOPED_TRACE(id);
      Image img;
      ASSERT_TRUE(art::MakePicture("Balls/ball_" + std::to_string(id), img));
      const Px side = At(img, 5, 17);
      const double brightness = (side.R + side.G + side.B) / 3.0;
      // Ball 1 averages about 153 over its channels. If the sampled pixel averages 115, scale is
      // 0.75 and the expected colour becomes about (180, 142, 22). For ball 8 the scaled colour is
      // a grey as bright as the pixel, so the check there is for neutrality, not darkness.
      const double scale = brightness / ((w.R + w.G + w.B) / 3.0);  // shading changes brightness, not hue
      EXPECT_NEAR(side.R, w.R * scale, 45);
      EXPECT_NEAR(side.G, w.G * scale, 45);
      EXPECT_NEAR(side.B, w.B * scale, 45);
      const Px top = At(img, 16, 3);
      const bool whiteCap = top.R > 180 && top.G > 180 && top.B > 160;
      // Ball 8 counts as a solid here, so its top must not be white.
      EXPECT_EQ(whiteCap, id > 8) << "stripes have white caps, solids do not";
    }
  Image cue;
  ASSERT_TRUE(art::MakePicture("Balls/ball_0", cue));
  const Px c = At(cue, 8, 10);
  EXPECT_GT(c.R, 190);
  EXPECT_GT(c.G, 190);
  EXPECT_GT(c.B, 170);
}

TEST(ArtPictures, TablePicturesArePlacedOnTheTableFrame) {
  for (const std::string name : {"Tables/table_2", "Tables/table_2_rear", "Table/tray"}) {
    PictureInfo info;
    ASSERT_TRUE(art::DescribePicture(name, info));
    // Exact comparison is intended: all three pictures must report the shared constant itself, or
    // they would not line up when drawn together.
    EXPECT_EQ(info.PixelsPerUnit, static_cast<float>(art::kTablePixelsPerUnit)) << name;
  }
  PictureInfo table, rear;
  ASSERT_TRUE(art::DescribePicture("Tables/table_2", table));
  ASSERT_TRUE(art::DescribePicture("Tables/table_2_rear", rear));
  // The cloth covers every pocket and the cushion noses; the rear is larger and lies behind it.
  const double ppu = art::kTablePixelsPerUnit;
  for (const auto& p : art::kPocketArt) {
    // Table Y grows upwards while picture rows grow downwards, hence the minus: a pocket at Y = 2
    // lies 2 * ppu rows above the pivot.
    const double px = table.PivotX + p.X * ppu, py = table.PivotY - p.Y * ppu;
    // The four checks take in the whole circle, not just its centre, so no pocket may be cut off
    // by an edge of the picture.
    EXPECT_GT(px - p.Radius * ppu, 0);
    EXPECT_LT(px + p.Radius * ppu, table.Width);
    EXPECT_GT(py - p.Radius * ppu, 0);
    EXPECT_LT(py + p.Radius * ppu, table.Height);
  }
  EXPECT_GT(rear.Width, table.Width);
  EXPECT_GT(rear.Height, table.Height);
  // The middle of the cloth is opaque and greenish for table 0; a pocket centre is near black.
  Image img;
  ASSERT_TRUE(art::MakePicture("Tables/table_0", img));
  // The pivot was read from table_2 but the pixels are table_0, which relies on both tables having
  // the same placement. Adding to PivotY moves down the picture, so this samples the table point
  // (0, -1.47).
  const Px mid = At(img, static_cast<int>(table.PivotX), static_cast<int>(table.PivotY + 1.47 * ppu));
  EXPECT_EQ(mid.A, 255);
  EXPECT_GT(mid.G, mid.R + 30);
  const auto& pk = art::kPocketArt[0];
  const Px hole = At(img, static_cast<int>(table.PivotX + pk.X * ppu), static_cast<int>(table.PivotY - pk.Y * ppu));
  EXPECT_LT(hole.R + hole.G + hole.B, 60);
  EXPECT_EQ(hole.A, 255) << "pockets are opaque so balls under the table stay hidden";
}

TEST(ArtPictures, TablePicturesFollowAnotherLayout) {
  // The default geometry gives exactly the named pictures.
  Image named, drawn;
  PictureInfo namedInfo, info;
  ASSERT_TRUE(art::MakePicture("Tables/table_4_rear", named));
  ASSERT_TRUE(art::DescribePicture("Tables/table_4_rear", namedInfo));
  ASSERT_TRUE(art::MakeTablePicture(4, true, art::TableArtGeometry{}, drawn, &info));
  // Ties the two routes together: a change to the defaults in TableArtGeometry must keep giving
  // the same bytes as the named picture.
  EXPECT_EQ(named.Rgba, drawn.Rgba);
  EXPECT_EQ(namedInfo.PivotX, info.PivotX);

  // A wider table with the top-middle pocket moved: the hole is drawn where that layout puts it.
  art::TableArtGeometry g;
  g.ClothMinX = -16;
  g.ClothMaxX = 16;
  // Centre X, centre Y and radius in table units. The fields not set here keep their defaults.
  g.Pockets[4] = {2.0, 6.8, 0.8};
  Image img;
  ASSERT_TRUE(art::MakeTablePicture(0, false, g, img, &info));
  EXPECT_EQ(info.Width, img.Width);
  const double ppu = art::kTablePixelsPerUnit;
  const Px hole = At(img, static_cast<int>(info.PivotX + 2.0 * ppu), static_cast<int>(info.PivotY - 6.8 * ppu));
  EXPECT_LT(hole.R + hole.G + hole.B, 60);
  // Samples the table point (0, 7.0). It is about 2.01 units from the moved pocket's centre, well
  // outside its 0.8 radius, so a dark pixel here would mean the hole was still at its default
  // place.
  const Px rail = At(img, static_cast<int>(info.PivotX), static_cast<int>(info.PivotY - 7.0 * ppu));
  EXPECT_GT(rail.R + rail.G + rail.B, 60) << "no hole where the default layout had it";

  struct Bad {
    const char* What;
    // Lambdas without captures convert to plain function pointers, which lets the cases sit in a
    // simple array.
    void (*Spoil)(art::TableArtGeometry&);
  };
  const Bad bad[] = {
      {"NaN", [](art::TableArtGeometry& t) { t.ClothMinX = std::nan(""); }},
      {"infinite rail", [](art::TableArtGeometry& t) { t.RailWidth = HUGE_VAL; }},
      {"inverted", [](art::TableArtGeometry& t) { std::swap(t.ClothMinY, t.ClothMaxY); }},
      {"too large", [](art::TableArtGeometry& t) { t.ClothMaxX = 60; }},
      {"no cushion", [](art::TableArtGeometry& t) { t.CushionWidth = 0; }},
      {"pocket outside", [](art::TableArtGeometry& t) { t.Pockets[2].X = 40; }},
      {"pocket NaN", [](art::TableArtGeometry& t) { t.Pockets[0].Radius = std::nan(""); }},
  };
  for (const Bad& b : bad) {
    // Each case starts from fresh defaults and spoils one thing, so a refusal can be put down to
    // that change.
    art::TableArtGeometry t;
    b.Spoil(t);
    Image out;
    EXPECT_FALSE(art::MakeTablePicture(1, false, t, out)) << b.What;
    EXPECT_FALSE(art::MakeTablePicture(1, true, t, out)) << b.What;
    EXPECT_EQ(out.Width, 0);
  }
  Image out;
  // The geometry is the valid default, so the id alone must cause the refusal; 16 and -1 lie just
  // outside 0 to 15.
  EXPECT_FALSE(art::MakeTablePicture(16, false, art::TableArtGeometry{}, out));
  EXPECT_FALSE(art::MakeTablePicture(-1, true, art::TableArtGeometry{}, out));
}

TEST(ArtPictures, CuePivotPutsTheTipAtTheBall) {
  PictureInfo info;
  ASSERT_TRUE(art::DescribePicture("Cues/cue_5", info));
  // Positive when the pivot lies beyond the picture's right edge, which is where the tip is. For a
  // picture 1000 pixels wide at 100 pixels per unit, the pivot would have to be between 1050 and
  // 1065.
  const double gap = (info.PivotX - info.Width) / info.PixelsPerUnit;  // tip to pivot, table units
  EXPECT_GT(gap, 0.5);   // outside the ball's radius
  EXPECT_LT(gap, 0.65);  // but close to it
  // Half the height puts the pivot on the cue's long axis, so turning the cue about it does not
  // shift it sideways.
  EXPECT_FLOAT_EQ(info.PivotY, info.Height * 0.5f);
}

// --- Ball views and rolling -------------------------------------------------------------------

// Rotates v by q.
std::array<double, 3> Rotate(const BallOrientation& q, std::array<double, 3> v) {
  const double w = q.W, x = q.X, y = q.Y, z = q.Z;
  // The standard quaternion matrix, which is a pure rotation only when q has length 1; nothing
  // here normalises it. A quarter turn with W = Y = 0.7071 and X = Z = 0 sends (0, 0, 1) to (2 * W
  // * Y, 0, 1 - 2 * Y * Y) = (1, 0, 0).
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

TEST(ArtBallView, RestViewMatchesThePicture) {
  // The cue ball, a solid, the black and a stripe, so each kind of face is compared.
  for (int id : {0, 3, 8, 12}) {
    Image view, pic;
    ASSERT_TRUE(art::MakeBallView(id, BallOrientation{}, 32, view));
    ASSERT_TRUE(art::MakePicture("Balls/ball_" + std::to_string(id), pic));
    EXPECT_EQ(view.Rgba, pic.Rgba) << id;
  }
}

TEST(ArtBallView, RefusesBadArguments) {
  Image img;
  // Each pair spoils one argument and keeps the other valid, so both the id check and the size
  // check are exercised.
  for (auto [id, size] : {std::pair{-1, 32}, std::pair{16, 32}, std::pair{1, 3}, std::pair{1, 513}, std::pair{1, -5}})
    EXPECT_FALSE(art::MakeBallView(id, BallOrientation{}, size, img)) << id << " " << size;
  EXPECT_EQ(img.Width, 0);
  // A degenerate or non-finite orientation is drawn as the rest orientation, never garbage.
  Image rest, zero, nan;
  ASSERT_TRUE(art::MakeBallView(5, BallOrientation{}, 24, rest));
  // A zero quaternion has no length to divide by, so normalising it without a check would give NaN
  // components.
  ASSERT_TRUE(art::MakeBallView(5, BallOrientation{0, 0, 0, 0}, 24, zero));
  ASSERT_TRUE(art::MakeBallView(5, BallOrientation{std::nan(""), 0, 0, 0}, 24, nan));
  EXPECT_EQ(rest.Rgba, zero.Rgba);
  EXPECT_EQ(rest.Rgba, nan.Rgba);
}

TEST(ArtBallView, RollingMovesTheFaceAlongTheVelocity) {
  struct Case {
    // The speeds differ on purpose: 1, 2 and 3 must all give the same quarter turn, because the
    // velocity supplies the direction and the angle is passed separately.
    double Vx, Vy;
    std::array<double, 3> Want;  // where the point facing the viewer goes after a quarter turn
  };
  for (const Case& c : {Case{1, 0, {1, 0, 0}}, Case{-2, 0, {-1, 0, 0}}, Case{0, 3, {0, 1, 0}}, Case{0, -1, {0, -1, 0}}}) {
    BallOrientation q;
    art::RollBall(q, c.Vx, c.Vy, 90.0);
    const auto p = Rotate(q, {0, 0, 1});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[static_cast<std::size_t>(k)], c.Want[static_cast<std::size_t>(k)], 1e-9);
  }
  // No velocity, or non-finite input, leaves the ball as it was.
  BallOrientation q{0.5, 0.5, 0.5, 0.5};
  // The three calls share one q, so a change made by an early one is still seen later. Its squared
  // length is 4 * 0.25 = 1 and it is not the rest orientation, so a reset to rest would fail too.
  for (auto [vx, vy, deg] : {std::tuple{0.0, 0.0, 30.0}, std::tuple{std::nan(""), 1.0, 30.0}, std::tuple{1.0, 0.0, HUGE_VAL}}) {
    art::RollBall(q, vx, vy, deg);
    EXPECT_EQ(q.W, 0.5);
    EXPECT_EQ(q.X, 0.5);
  }
}

TEST(ArtBallView, LongRollsStayNormalisedAndAFullTurnLooksTheSame) {
  BallOrientation q;
  // Every roll adds a little rounding error, and over 20000 of them the length would drift unless
  // it is corrected along the way. The changing direction and speed keep the rolls from being one
  // repeated turn about a fixed axis.
  for (int i = 0; i < 20000; ++i) art::RollBall(q, std::cos(i * 0.01), std::sin(i * 0.013), 7.3);
  EXPECT_NEAR(q.W * q.W + q.X * q.X + q.Y * q.Y + q.Z * q.Z, 1.0, 1e-12);

  Image rest, quarter, full;
  ASSERT_TRUE(art::MakeBallView(11, BallOrientation{}, 48, rest));
  BallOrientation r;
  art::RollBall(r, 1, 0, 90);
  ASSERT_TRUE(art::MakeBallView(11, r, 48, quarter));
  // Without this, a renderer that ignored the orientation would pass the full turn comparison
  // below.
  EXPECT_NE(rest.Rgba, quarter.Rgba);
  // r already holds one quarter turn, so three more complete 360 degrees. By then the quaternion
  // is close to minus the rest value, which stands for the same rotation and must draw the same
  // face.
  for (int i = 0; i < 3; ++i) art::RollBall(r, 1, 0, 90);
  ASSERT_TRUE(art::MakeBallView(11, r, 48, full));
  int worst = 0;
  for (std::size_t i = 0; i < rest.Rgba.size(); ++i) worst = std::max(worst, std::abs(rest.Rgba[i] - full.Rgba[i]));
  // A few levels of 255 are allowed because four rounded quarter turns do not land exactly on the
  // rest orientation.
  EXPECT_LE(worst, 3);
}

}  // namespace

namespace {

// Grey levels only, as a viewer who cannot tell the hues apart sees them.
std::vector<double> Grey(const Image& img) {
  // One value per pixel, row by row, which is the order BodyDifference indexes. Alpha scales the
  // result as if over black: an opaque (200, 100, 50) gives 124.2, the same colour at alpha 128
  // about 62.3, and a transparent pixel 0.
  std::vector<double> g;
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      const Px p = At(img, x, y);
      g.push_back((0.299 * p.R + 0.587 * p.G + 0.114 * p.B) * p.A / 255.0);
    }
  return g;
}

// Mean grey difference of the two faces outside their number discs (the middle 14 px), where only
// the ball's own markings can tell it apart.
double BodyDifference(const std::vector<double>& a, const std::vector<double>& b, int size) {
  // Both inputs must hold size * size values. The size must be at least 11, or every pixel falls
  // inside the excluded circle and n stays 0.
  double sum = 0;
  int n = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Measured from pixel centres. At size 32, pixel (16, 9) is at (0.5, -6.5), squared distance
      // 42.5, and is left out; (16, 8) gives 56.5 and counts.
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      if (dx * dx + dy * dy < 7.0 * 7.0) continue;
      const std::size_t i = static_cast<std::size_t>(y * size + x);
      sum += std::fabs(a[i] - b[i]);
      ++n;
    }
  return sum / n;
}

// In grey, the classic faces of two balls can be nearly alike (hues of one brightness); the
// patterned faces of any two object balls differ clearly even with their numbers covered.
TEST(ArtPictures, PatternedBallsDifferWithoutColour) {
  // Returns the difference of the most similar pair among balls 1 to 15, trying all 105 pairs. The
  // cue ball is not included.
  auto closest = [](const char* prefix) {
    std::vector<std::vector<double>> faces;
    for (int id = 1; id <= 15; ++id) {
      Image img;
      // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
      // return a double.
      EXPECT_TRUE(art::MakePicture(std::string(prefix) + std::to_string(id), img));
      faces.push_back(Grey(img));
    }
    // Starts above any possible result, since grey values do not exceed 255.
    double least = 1e9;
    for (std::size_t i = 0; i < faces.size(); ++i)
      for (std::size_t j = i + 1; j < faces.size(); ++j) least = std::min(least, BodyDifference(faces[i], faces[j], 32));
    return least;
  };
  const double classic = closest("Balls/ball_"), patterned = closest("Balls/ball_cb_");
  EXPECT_LT(classic, 6.0) << "the fixture should show two classic balls alike in grey";
  EXPECT_GT(patterned, 2.0 * classic) << classic << " " << patterned;
  // An absolute floor beside the ratio: 2 for classic and 4.5 for patterned would pass the line
  // above, yet still be hard to tell apart.
  EXPECT_GT(patterned, 5.0) << patterned;
  // The rolling views take the same style.
  Image rest, rolled;
  ASSERT_TRUE(art::MakePicture("Balls/ball_cb_5", rest));
  // The empty braces are the rest orientation, and 32 is the size of the named picture, so the
  // bytes can be compared directly.
  ASSERT_TRUE(art::MakeBallView(5, {}, 32, rolled, art::BallStyle::Patterned));
  EXPECT_EQ(rest.Rgba, rolled.Rgba);
}

}  // namespace
