// Name tables of the art library: strict parsing of picture and clip names, their placement info, and
// dispatch to the generators. Names are outside input: they are only compared and parsed here, never
// used to build a path or an unchecked index.
#include "art/art.h"

#include <array>
#include <cmath>

#include "art/generators.h"

namespace art {
namespace {

using detail::Ui;

// Turns a picture or clip name into pixels, placement figures or sound by way of two constant
// tables. Lookup parses a picture name into a Found, which holds either a table row with its index
// or two flag letters. From that, InfoOf works out size and pivot without drawing, while Draw
// calls the generator. Both switch on the same Family, so the size stated by one has to agree with
// the pixels made by the other. Clip names are compared whole by FindClip. MakeTablePicture goes
// round the names and takes a style and geometry directly.
enum class Family { Ball, BallPatterned, Shadow, Highlight, Table, TableRear, Tray, Cue, Ghost, Line, LineColour, Wrong, Hand, Interface, Avatar, AvatarStrip, Emote };

// A row stands for one exact name, or for Prefix, index and Suffix in a row with both ends of
// Min..Max allowed. W, H and Slice are read only for the Interface, Avatar, AvatarStrip and Emote
// families; the others get their size in InfoOf, so their rows hold zeros.
struct Entry {
  std::string_view Prefix;  // the whole name when the entry has no index
  std::string_view Suffix;
  int Min, Max;             // index range; Min < 0: no index
  Family Kind;
  Ui Which;                 // for Interface entries
  int W, H;                 // interface sizes (design pixels)
  int Slice;                // nine-slice border on every side, 0 = none
};

// Lookup and KnownPictures test for any negative Min, so a real index range has to start at 0 or
// above.
constexpr int kNoIndex = -1;
// Filler for rows of other families. Draw reads Which for Interface rows alone, so this value
// selects nothing, although Background is also a real picture.
constexpr Ui kNa = Ui::Background;

// The first matching row wins, yet rows with a common prefix don't hide one another.
// "Balls/ball_cb_3" also begins with "Balls/ball_", but the leftover "cb_3" is no number, so the
// search moves on to the patterned row. A new Family value needs a case in both InfoOf and Draw.
constexpr std::array kEntries = {
    Entry{"Balls/ball_", "", 0, 15, Family::Ball, kNa, 0, 0, 0},
    Entry{"Balls/ball_cb_", "", 0, 15, Family::BallPatterned, kNa, 0, 0, 0},
    Entry{"Balls/shadow", "", kNoIndex, kNoIndex, Family::Shadow, kNa, 0, 0, 0},
    Entry{"Balls/highlight", "", kNoIndex, kNoIndex, Family::Highlight, kNa, 0, 0, 0},
    Entry{"Tables/table_", "", 0, detail::kTableStyles - 1, Family::Table, kNa, 0, 0, 0},
    Entry{"Tables/table_", "_rear", 0, detail::kTableStyles - 1, Family::TableRear, kNa, 0, 0, 0},
    Entry{"Table/tray", "", kNoIndex, kNoIndex, Family::Tray, kNa, 0, 0, 0},
    Entry{"Cues/cue_", "", 1, detail::kCueCount, Family::Cue, kNa, 0, 0, 0},
    Entry{"Guide/ghost", "", kNoIndex, kNoIndex, Family::Ghost, kNa, 0, 0, 0},
    Entry{"Guide/line", "", kNoIndex, kNoIndex, Family::Line, kNa, 0, 0, 0},
    Entry{"Guide/line_", "", 0, 7, Family::LineColour, kNa, 0, 0, 0},
    Entry{"Guide/wrong", "", kNoIndex, kNoIndex, Family::Wrong, kNa, 0, 0, 0},
    Entry{"UI/hand", "", kNoIndex, kNoIndex, Family::Hand, kNa, 0, 0, 0},
    Entry{"UI/spin_button", "", kNoIndex, kNoIndex, Family::Interface, Ui::SpinButton, 80, 80, 0},
    Entry{"UI/spin_marker_small", "", kNoIndex, kNoIndex, Family::Interface, Ui::SpinMarkerSmall, 14, 14, 0},
    Entry{"UI/spin_panel", "", kNoIndex, kNoIndex, Family::Interface, Ui::SpinPanel, 320, 320, 0},
    Entry{"UI/spin_marker", "", kNoIndex, kNoIndex, Family::Interface, Ui::SpinMarker, 40, 40, 0},
    Entry{"UI/power_frame", "", kNoIndex, kNoIndex, Family::Interface, Ui::PowerFrame, 64, 380, 0},
    Entry{"UI/power_segment_", "", 0, 2, Family::Interface, Ui::PowerSegment, 40, 108, 0},
    Entry{"UI/power_knob", "", kNoIndex, kNoIndex, Family::Interface, Ui::PowerKnob, 76, 40, 0},
    Entry{"UI/ring", "", kNoIndex, kNoIndex, Family::Interface, Ui::Ring, 128, 128, 0},
    Entry{"UI/ring_back", "", kNoIndex, kNoIndex, Family::Interface, Ui::RingBack, 128, 128, 0},
    Entry{"UI/button", "", kNoIndex, kNoIndex, Family::Interface, Ui::Button, 240, 72, 24},
    Entry{"UI/button_green", "", kNoIndex, kNoIndex, Family::Interface, Ui::ButtonGreen, 240, 72, 24},
    Entry{"UI/button_red", "", kNoIndex, kNoIndex, Family::Interface, Ui::ButtonRed, 240, 72, 24},
    Entry{"UI/button_grey", "", kNoIndex, kNoIndex, Family::Interface, Ui::ButtonGrey, 240, 72, 24},
    Entry{"UI/button_yellow", "", kNoIndex, kNoIndex, Family::Interface, Ui::ButtonYellow, 240, 72, 24},
    Entry{"UI/button_round", "", kNoIndex, kNoIndex, Family::Interface, Ui::ButtonRound, 80, 80, 0},
    Entry{"UI/panel", "", kNoIndex, kNoIndex, Family::Interface, Ui::Panel, 720, 480, 40},
    Entry{"UI/panel_small", "", kNoIndex, kNoIndex, Family::Interface, Ui::PanelSmall, 480, 300, 40},
    Entry{"UI/bubble", "", kNoIndex, kNoIndex, Family::Interface, Ui::Bubble, 240, 96, 0},
    Entry{"UI/coin", "", kNoIndex, kNoIndex, Family::Interface, Ui::Coin, 48, 48, 0},
    Entry{"UI/coin_heap", "", kNoIndex, kNoIndex, Family::Interface, Ui::CoinHeap, 96, 80, 0},
    Entry{"UI/loading", "", kNoIndex, kNoIndex, Family::Interface, Ui::Loading, 64, 64, 0},
    Entry{"UI/clock", "", kNoIndex, kNoIndex, Family::Interface, Ui::Clock, 40, 40, 0},
    Entry{"UI/badge", "", kNoIndex, kNoIndex, Family::Interface, Ui::Badge, 32, 32, 0},
    Entry{"UI/bar_back", "", kNoIndex, kNoIndex, Family::Interface, Ui::BarBack, 140, 28, 13},
    Entry{"UI/bar_fill", "", kNoIndex, kNoIndex, Family::Interface, Ui::BarFill, 140, 28, 13},
    Entry{"UI/slider_track", "", kNoIndex, kNoIndex, Family::Interface, Ui::SliderTrack, 280, 24, 11},
    Entry{"UI/slider_knob", "", kNoIndex, kNoIndex, Family::Interface, Ui::SliderKnob, 40, 40, 0},
    Entry{"UI/toggle_on", "", kNoIndex, kNoIndex, Family::Interface, Ui::ToggleOn, 96, 48, 0},
    Entry{"UI/toggle_off", "", kNoIndex, kNoIndex, Family::Interface, Ui::ToggleOff, 96, 48, 0},
    Entry{"UI/emo_", "", 0, 4, Family::Emote, kNa, 96, 96, 0},
    Entry{"UI/rank_", "", 0, 9, Family::Interface, Ui::Rank, 96, 96, 0},
    Entry{"UI/win_badge", "", kNoIndex, kNoIndex, Family::Interface, Ui::WinBadge, 200, 120, 0},
    Entry{"UI/glow", "", kNoIndex, kNoIndex, Family::Interface, Ui::Glow, 256, 256, 0},
    Entry{"UI/level_up", "", kNoIndex, kNoIndex, Family::Interface, Ui::LevelUp, 48, 48, 0},
    Entry{"UI/level_down", "", kNoIndex, kNoIndex, Family::Interface, Ui::LevelDown, 48, 48, 0},
    Entry{"UI/icon_close", "", kNoIndex, kNoIndex, Family::Interface, Ui::IconClose, 48, 48, 0},
    Entry{"UI/icon_back", "", kNoIndex, kNoIndex, Family::Interface, Ui::IconBack, 48, 48, 0},
    Entry{"UI/icon_settings", "", kNoIndex, kNoIndex, Family::Interface, Ui::IconSettings, 48, 48, 0},
    Entry{"UI/icon_chat", "", kNoIndex, kNoIndex, Family::Interface, Ui::IconChat, 48, 48, 0},
    Entry{"UI/icon_sound", "", kNoIndex, kNoIndex, Family::Interface, Ui::IconSound, 48, 48, 0},
    Entry{"UI/icon_music", "", kNoIndex, kNoIndex, Family::Interface, Ui::IconMusic, 48, 48, 0},
    Entry{"UI/background", "", kNoIndex, kNoIndex, Family::Interface, Ui::Background, 1280, 720, 0},
    Entry{"Avatars/avatar_", "", 0, 10, Family::Avatar, kNa, 128, 128, 0},
    Entry{"UI/avatar_strip", "", kNoIndex, kNoIndex, Family::AvatarStrip, kNa, 128, 1280, 0},
};

constexpr std::string_view kFlagPrefix = "flag_";

// A canonical decimal: 1 to 3 digits, no leading zero (except "0" itself).
bool ParseIndex(std::string_view s, int& value) {
  // Three digits cap the value at 999, so the sum below can't overflow.
  if (s.empty() || s.size() > 3) return false;
  // Without this, "Balls/ball_7" and "Balls/ball_07" would be two names for one picture.
  if (s.size() > 1 && s[0] == '0') return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Written only once each character has passed, so a failed parse leaves the caller's value
  // alone.
  value = v;
  return true;
}

// After a successful Lookup a null E means a flag, with its letters in Flag. Otherwise E points
// into kEntries, which lasts as long as the program, and Index is inside that row's range, or 0
// for a row without an index.
struct Found {
  const Entry* E = nullptr;
  int Index = 0;
  char Flag[2] = {0, 0};  // upper-case letters when a flag
};

// Tries the flag form first, then the rows in order. It needs a fresh Found: the flag branch
// doesn't clear E, and an exact match doesn't clear Index.
bool Lookup(std::string_view name, Found& f) {
  // The prefix has 5 characters, so a flag name has exactly 7, and name[5] and name[6] exist
  // below.
  if (name.size() == kFlagPrefix.size() + 2 && name.substr(0, kFlagPrefix.size()) == kFlagPrefix) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    const char a = up(name[5]), b = up(name[6]);
    // Any two ASCII letters pass, in either case; they aren't checked against DesignedFlags, from
    // which KnownPictures takes its flags. A failure can end the search at once because no table
    // row begins with the flag prefix.
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return false;
    f.Flag[0] = a;
    f.Flag[1] = b;
    return true;
  }
  for (const Entry& e : kEntries) {
    if (e.Min < 0) {
      // The whole name has to match, so "UI/button_green" isn't caught by the earlier "UI/button"
      // row.
      if (name == e.Prefix) {
        f.E = &e;
        return true;
      }
      continue;
    }
    // Leaves at least one character for the index and stops prefix and suffix from overlapping. It
    // also keeps the start positions below inside the name, since substr throws when its start
    // lies past the end.
    if (name.size() <= e.Prefix.size() + e.Suffix.size()) continue;
    if (name.substr(0, e.Prefix.size()) != e.Prefix) continue;
    if (name.substr(name.size() - e.Suffix.size()) != e.Suffix) continue;
    int v = 0;
    // "Tables/table_2_rear" has 19 characters; less 13 for the prefix and 5 for the suffix, one is
    // left, the "2".
    if (!ParseIndex(name.substr(e.Prefix.size(), name.size() - e.Prefix.size() - e.Suffix.size()), v)) continue;
    // "Balls/ball_16" parses but is refused here, so a generator only gets an index that its row
    // allows.
    if (v < e.Min || v > e.Max) continue;
    f.E = &e;
    f.Index = v;
    return true;
  }
  return false;
}

// The pivot is the point (0, 0) of the box, in pixels from the left and top edges, with y pointing
// up in the box. If a unit were 100 pixels, a box from -2 to 3 across and -1 to 1.5 upwards would
// give 500 x 250 with the pivot at (200, 150).
PictureInfo BoxInfo(detail::UnitBox b) {
  PictureInfo i;
  const double ppu = kTablePixelsPerUnit;
  // Rounding matters because the product may fall just under a whole number, and truncating it
  // would lose a column.
  i.Width = static_cast<int>(std::lround((b.MaxX - b.MinX) * ppu));
  i.Height = static_cast<int>(std::lround((b.MaxY - b.MinY) * ppu));
  i.PixelsPerUnit = static_cast<float>(ppu);
  i.PivotX = static_cast<float>(-b.MinX * ppu);
  i.PivotY = static_cast<float>(b.MaxY * ppu);
  return i;
}

// The sides may differ: the 64 x 16 guide line gets its pivot at (32, 8). PixelsPerUnit is 0 for
// pictures that aren't measured in table units.
PictureInfo SquareInfo(int w, int h, bool table) {
  PictureInfo i;
  i.Width = w;
  i.Height = h;
  i.PixelsPerUnit = table ? static_cast<float>(kTablePixelsPerUnit) : 0.0f;
  i.PivotX = static_cast<float>(w) * 0.5f;
  i.PivotY = static_cast<float>(h) * 0.5f;
  return i;
}

// Several sizes here repeat figures held elsewhere: 32 is what Draw passes to DrawBall, and 48 and
// 32 are fixed inside DrawBallShadow and DrawBallHighlight. Change them together, or the placement
// no longer fits the pixels.
PictureInfo InfoOf(const Found& f) {
  if (f.E == nullptr) return SquareInfo(detail::kFlagWidth, detail::kFlagHeight, false);
  const Entry& e = *f.E;
  switch (e.Kind) {
    case Family::Ball:
    case Family::BallPatterned: return SquareInfo(32, 32, true);
    case Family::Shadow: return SquareInfo(48, 48, true);
    case Family::Highlight: return SquareInfo(32, 32, true);
    // Named tables use the default geometry, here and in Draw; other measurements go through
    // MakeTablePicture.
    case Family::Table: return BoxInfo(detail::TableBox(TableArtGeometry{}));
    case Family::TableRear: return BoxInfo(detail::TableRearBox(TableArtGeometry{}));
    case Family::Tray: return BoxInfo(detail::kTrayBox);
    case Family::Cue: {
      PictureInfo i = SquareInfo(detail::kCueWidth, detail::kCueHeight, true);
      // Moves the pivot from the centre to 0.56 table units beyond the right edge, so the whole
      // picture lies to the left of it. PivotY stays at half the height.
      i.PivotX = static_cast<float>(detail::kCueWidth) + 0.56f * static_cast<float>(kTablePixelsPerUnit);
      return i;
    }
    case Family::Ghost: return SquareInfo(32, 32, true);
    case Family::Line:
    case Family::LineColour: return SquareInfo(64, 16, true);
    case Family::Wrong: return SquareInfo(32, 32, true);
    case Family::Hand: return SquareInfo(48, 48, true);
    case Family::Interface:
    case Family::Avatar:
    case Family::AvatarStrip:
    case Family::Emote: {
      PictureInfo i = SquareInfo(e.W, e.H, false);
      // One border width serves all four sides, and a Slice of 0 leaves the picture unsliced.
      i.SliceLeft = i.SliceTop = i.SliceRight = i.SliceBottom = e.Slice;
      return i;
    }
  }
  // Not reached while each Family value has a case above.
  return {};
}

// Call it only with a Found that Lookup accepted. A default one also has a null E and would be
// taken for a flag without letters.
void Draw(const Found& f, Image& out) {
  if (f.E == nullptr) {
    detail::DrawFlag(f.Flag[0], f.Flag[1], out);
    return;
  }
  const Entry& e = *f.E;
  switch (e.Kind) {
    case Family::Ball: detail::DrawBall(f.Index, BallOrientation{}, 32, out); break;
    case Family::BallPatterned: detail::DrawBall(f.Index, BallOrientation{}, 32, out, BallStyle::Patterned); break;
    case Family::Shadow: detail::DrawBallShadow(out); break;
    case Family::Highlight: detail::DrawBallHighlight(out); break;
    case Family::Table: detail::DrawTable(f.Index, TableArtGeometry{}, out); break;
    case Family::TableRear: detail::DrawTableRear(f.Index, TableArtGeometry{}, out); break;
    case Family::Tray: detail::DrawTray(out); break;
    case Family::Cue: detail::DrawCue(f.Index, out); break;
    case Family::Ghost: detail::DrawGuideGhost(out); break;
    // -1 keeps the plain line apart from the coloured ones, whose indexes run from 0 to 7.
    case Family::Line: detail::DrawGuideLine(-1, out); break;
    case Family::LineColour: detail::DrawGuideLine(f.Index, out); break;
    case Family::Wrong: detail::DrawGuideWrong(out); break;
    case Family::Hand: detail::DrawHand(out); break;
    // The index tells the power segments and the ranks apart; the other Interface rows pass 0.
    case Family::Interface: detail::DrawUi(e.Which, f.Index, e.W, e.H, out); break;
    case Family::Avatar: detail::DrawAvatar(f.Index, out); break;
    case Family::AvatarStrip: detail::DrawAvatarStrip(out); break;
    case Family::Emote: detail::DrawEmote(f.Index, out); break;
  }
}

// Loops isn't handed to the generator. It reaches callers through ClipLoops, so whoever plays the
// clip has to ask.
struct ClipEntry {
  std::string_view Name;
  detail::Sfx Which;
  bool Loops;
};
constexpr std::array kClips = {
    ClipEntry{"SfxBall", detail::Sfx::Ball, false},
    ClipEntry{"SfxCushion", detail::Sfx::Cushion, false},
    ClipEntry{"SfxCueWeak", detail::Sfx::CueWeak, false},
    ClipEntry{"SfxCueStrong", detail::Sfx::CueStrong, false},
    ClipEntry{"SfxPocket", detail::Sfx::Pocket, false},
    ClipEntry{"SfxRack", detail::Sfx::Rack, false},
    ClipEntry{"SfxRunner", detail::Sfx::Runner, false},
    ClipEntry{"SfxButton", detail::Sfx::Button, false},
    ClipEntry{"SfxTurn", detail::Sfx::Turn, false},
    ClipEntry{"SfxButtonBack", detail::Sfx::ButtonBack, false},
    ClipEntry{"SfxPopup", detail::Sfx::Popup, false},
    ClipEntry{"SfxMusicHome", detail::Sfx::MusicHome, true},
    ClipEntry{"SfxMusicLobby", detail::Sfx::MusicLobby, true},
    ClipEntry{"SfxMatching", detail::Sfx::Matching, true},
    ClipEntry{"SfxMatchFound", detail::Sfx::MatchFound, false},
    ClipEntry{"SfxCoin", detail::Sfx::Coin, false},
    ClipEntry{"SfxWin", detail::Sfx::Win, false},
    ClipEntry{"SfxLose", detail::Sfx::Lose, false},
    ClipEntry{"SfxShootNice", detail::Sfx::ShootNice, false},
    ClipEntry{"SfxShootFoul", detail::Sfx::ShootFoul, false},
    ClipEntry{"SfxClock", detail::Sfx::Clock, false},
};

// The match is exact and case-sensitive. The result points into the constant table, or is null for
// an unknown name.
const ClipEntry* FindClip(std::string_view name) {
  for (const ClipEntry& c : kClips)
    if (c.Name == name) return &c;
  return nullptr;
}

}  // namespace

// The name is resolved before anything is drawn, so out is untouched when this returns false.
bool MakePicture(std::string_view name, Image& out) {
  Found f;
  if (!Lookup(name, f)) return false;
  Draw(f, out);
  return true;
}

// Gives the figures for placing a picture without the cost of drawing it; out is untouched on
// false.
bool DescribePicture(std::string_view name, PictureInfo& out) {
  Found f;
  if (!Lookup(name, f)) return false;
  out = InfoOf(f);
  return true;
}

// Built from the rows that Lookup searches, so the two can't drift apart. std::to_string writes no
// leading zeros, which is the form ParseIndex demands.
std::vector<std::string> KnownPictures() {
  std::vector<std::string> names;
  for (const Entry& e : kEntries) {
    if (e.Min < 0) {
      names.emplace_back(e.Prefix);
      continue;
    }
    for (int i = e.Min; i <= e.Max; ++i) names.push_back(std::string(e.Prefix) + std::to_string(i) + std::string(e.Suffix));
  }
  const std::string_view flags = detail::DesignedFlags();
  // The letters come as one run of pairs: "GBFR" would give flag_GB and flag_FR. Testing i + 1
  // copes with an empty run and drops an odd last letter.
  for (std::size_t i = 0; i + 1 < flags.size(); i += 2) names.push_back(std::string(kFlagPrefix) + std::string(flags.substr(i, 2)));
  return names;
}

bool MakeTablePicture(int id, bool rear, const TableArtGeometry& geometry, Image& out, PictureInfo* info) {
  // Both checks come before any output, so a refused call changes neither out nor info.
  if (id < 0 || id >= detail::kTableStyles || !detail::ValidTableGeometry(geometry)) return false;
  if (rear)
    detail::DrawTableRear(id, geometry, out);
  else
    detail::DrawTable(id, geometry, out);
  // Uses the geometry just drawn, so the pivot fits this picture; DescribePicture would answer for
  // the default geometry.
  if (info != nullptr) *info = BoxInfo(rear ? detail::TableRearBox(geometry) : detail::TableBox(geometry));
  return true;
}

bool MakeClip(std::string_view name, Clip& out) {
  const ClipEntry* c = FindClip(name);
  if (c == nullptr) return false;
  detail::MakeSfx(c->Which, out);
  return true;
}

// An unknown name gives false, just like a known clip that plays once.
bool ClipLoops(std::string_view name) {
  const ClipEntry* c = FindClip(name);
  return c != nullptr && c->Loops;
}

std::vector<std::string> KnownClips() {
  std::vector<std::string> names;
  for (const ClipEntry& c : kClips) names.emplace_back(c.Name);
  return names;
}

}  // namespace art
