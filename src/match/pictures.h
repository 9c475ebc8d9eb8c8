// Picture and clip resources the "Game" scene's table view uses, and how each table-frame picture
// is placed. The procedural art draws these names; the sizes and pivots below follow its layout
// (32 pixels per table unit, pivots as the art describes them), so every picture lands where the
// physics puts the thing it shows.
//
// Table frame (world, table units):
//   Tables/table_N         cloth, cushions, rails and pockets (front layer, depth 3): covers balls
//                          under the table (depth 6); box x -16.75..16.75, y -10.75..7.81
//   Tables/table_N_rear    table body behind everything (depth 8); box x -18..18, y -12..9.06
//   Table/tray             pocket tray housing (depth 7), behind the tray balls; x 15..19.2, y -10.7..5.9
//   Balls/ball_0..15       ball faces, one unit across (depth 0 in play, 6 under the table)
//   Balls/shadow           contact shadow, 1.5 units (depth 0.5)
//   Balls/highlight        specular spot, one unit (depth -1), never turned
//   Cues/cue_1..34         cue sticks along +x, tip right, 22 x 0.625 units; the pivot lies 0.56
//                          beyond the tip, so a cue placed at the cue ball's centre touches it
//   Guide/ghost            ghost ball (depth 2); Guide/line aim and cue-ball lines;
//   Guide/line_0..7        object-ball lines per ball colour (id mod 8); Guide/wrong the
//                          wrong-ball marker
//   UI/hand                ball-in-hand cursor, 1.5 units (depth -2)
// Interface (canvas, design pixels):
//   UI/power_frame, UI/power_segment_0..2, UI/power_knob   the power bar
//   UI/spin_button, UI/spin_marker_small, UI/spin_panel, UI/spin_marker   the spin control
//   UI/button_round, UI/icon_back                          the back button
//   UI/button                                              the training panel's rack button
// Clips: SfxBall, SfxCushion, SfxPocket, SfxRack, SfxCueWeak, SfxCueStrong, SfxTurn,
//   SfxShootNice, SfxShootFoul.
#pragma once

#include <string>

#include "host/types.h"

namespace match::pictures {

inline constexpr int kTableStyles = 16;  // Tables/table_0 .. table_15
inline constexpr int kDefaultTable = 0;
inline constexpr int kDefaultCue = 1;

// Ball faces in the player's style: the patterned faces when the colour-blind setting is on.
std::string Ball(int id);
inline std::string GuideLine(int colour) { return "Guide/line_" + std::to_string(colour); }
inline std::string Cue(int id) { return "Cues/cue_" + std::to_string(id); }
inline std::string Table(int id) { return "Tables/table_" + std::to_string(id); }

inline constexpr const char* kShadow = "Balls/shadow";
inline constexpr const char* kHighlight = "Balls/highlight";
inline constexpr const char* kTray = "Table/tray";
inline constexpr const char* kGhost = "Guide/ghost";
inline constexpr const char* kLine = "Guide/line";
inline constexpr const char* kWrong = "Guide/wrong";
inline constexpr const char* kHand = "UI/hand";

// Size and pivot (fractions of the size, from the lower-left corner) of a table-frame picture
// whose art covers a box of table units.
struct Placement {
  host::Vec2 Size;
  host::Vec2 Pivot;
};
constexpr Placement BoxPlacement(float minX, float minY, float maxX, float maxY) {
  return {{maxX - minX, maxY - minY}, {-minX / (maxX - minX), -minY / (maxY - minY)}};
}
// Used only when the art cannot describe the picture (WorldPlacement below).
inline constexpr Placement kTablePlacement = BoxPlacement(-16.75f, -10.75f, 16.75f, 7.81f);
inline constexpr Placement kTableRearPlacement = BoxPlacement(-18.0f, -12.0f, 18.0f, 9.06f);
inline constexpr Placement kTrayPlacement = BoxPlacement(15.0f, -10.7f, 19.2f, 5.9f);
// 704 x 20 pixels; pivot 0.56 units beyond the tip on the right.
inline constexpr Placement kCuePlacement = {{22.0f, 0.625f}, {(22.0f + 0.56f) / 22.0f, 0.5f}};
inline constexpr float kBallSize = 1.0f;
inline constexpr float kShadowSize = 1.5f;
inline constexpr float kGhostSize = 1.0f;
inline constexpr float kWrongSize = 1.0f;
inline constexpr float kHandSize = 1.5f;

// Size and pivot of a table-frame picture as the art draws it, else the fallback.
Placement WorldPlacement(const std::string& resource, const Placement& fallback);

// Drawing depths of the table view (larger is further away).
inline constexpr float kDepthRear = 8.0f;
inline constexpr float kDepthTray = 7.0f;
inline constexpr float kDepthTable = 3.0f;
inline constexpr float kDepthSurface = 9.0f;  // the cue control's hit area, behind everything
inline constexpr float kDepthCue = -1.5f;
inline constexpr float kDepthTextFx = -3.0f;

}  // namespace match::pictures
