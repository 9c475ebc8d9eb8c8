// The picture and clip generators behind the public names (internal to the art library). Each draws
// one picture family member given its index; the name tables in art.cpp map names to them.
#pragma once

#include <string_view>

#include "art/art.h"

namespace art::detail {

// Balls (balls.cpp).
void DrawBall(int id, const BallOrientation& q, int size, Image& out, BallStyle style = BallStyle::Classic);
void DrawBallShadow(Image& out);
void DrawBallHighlight(Image& out);

// Table artwork (table.cpp). Bounds of the pictures in table units; the pivot is the table origin.
struct UnitBox {
  double MinX, MinY, MaxX, MaxY;
};
inline constexpr UnitBox kTrayBox{15.0, -10.7, 19.2, 5.9};
inline constexpr int kTableStyles = 16;  // table ids 0..15
UnitBox TableBox(const TableArtGeometry& g);
UnitBox TableRearBox(const TableArtGeometry& g);
bool ValidTableGeometry(const TableArtGeometry& g);
void DrawTable(int id, const TableArtGeometry& g, Image& out);
void DrawTableRear(int id, const TableArtGeometry& g, Image& out);
void DrawTray(Image& out);

// Cues and aiming pieces (cue.cpp).
inline constexpr int kCueCount = 34;  // cue ids 1..34
inline constexpr int kCueWidth = 704, kCueHeight = 20;
void DrawCue(int id, Image& out);
void DrawGuideGhost(Image& out);
void DrawGuideLine(int colour, Image& out);  // colour -1 = white, else ball id mod 8
void DrawGuideWrong(Image& out);
void DrawHand(Image& out);

// Interface pictures (ui.cpp), faces (faces.cpp), flags (flags.cpp): drawn by name index.
enum class Ui {
  SpinButton, SpinMarkerSmall, SpinPanel, SpinMarker, PowerFrame, PowerSegment, PowerKnob, Ring, RingBack,
  Button, ButtonGreen, ButtonRed, ButtonGrey, ButtonYellow, ButtonRound, Panel, PanelSmall, Bubble, Coin,
  CoinHeap, Loading, Clock, Badge, BarBack, BarFill, SliderTrack, SliderKnob, ToggleOn, ToggleOff, Rank,
  WinBadge, Glow, LevelUp, LevelDown, IconClose, IconBack, IconSettings, IconChat, IconSound, IconMusic,
  Background
};
void DrawUi(Ui which, int index, int w, int h, Image& out);
void DrawAvatar(int n, Image& out);
void DrawAvatarStrip(Image& out);  // 128 x 1280
void DrawEmote(int n, Image& out);
inline constexpr int kFlagWidth = 96, kFlagHeight = 64;
void DrawFlag(char a, char b, Image& out);  // upper-case letters
std::string_view DesignedFlags();           // concatenated two-letter codes with a hand-drawn flag

// Sounds (sound.cpp, music.cpp).
enum class Sfx {
  Ball, Cushion, CueWeak, CueStrong, Pocket, Rack, Runner, Button, Turn, ButtonBack, Popup, MusicHome,
  MusicLobby, Matching, MatchFound, Coin, Win, Lose, ShootNice, ShootFoul, Clock
};
void MakeSfx(Sfx which, Clip& out);

}  // namespace art::detail
