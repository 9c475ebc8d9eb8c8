// Full-power breaks over seeded racks, summarised: how far the rack spreads, how many balls drop
// and how long the table takes to come to rest. The yardstick for the ball tuning in the layout.
#pragma once
#include <cstdint>
#include <string>

#include "physics/table_layout.h"

namespace break_stats {

struct Summary {
  int Breaks = 0;
  int Unfinished = 0;             // breaks still moving after the step limit
  double PotsPerBreak = 0;        // object balls dropped, averaged
  double ScratchRate = 0;         // share of breaks that dropped the cue ball
  double MeanRestSeconds = 0;     // simulated seconds from the strike to the end of the shot
  double MaxRestSeconds = 0;
  double MeanClothRestSeconds = 0;  // ... until the last ball on the cloth stopped (the tray may still run)
  double MaxClothRestSeconds = 0;
  double LeftHalfShare = 0;       // share of the object balls left on the table that lie at x < 0
  double CellsCovered = 0;        // of the 8 cells (4 along, 2 across) holding an object ball, averaged
  double MinXMean = 0;            // the leftmost object ball's x, averaged (the rack stands at x >= 7.45)
};

// Breaks racks seeded first, first + 1, ... with the cue ball on the head spot struck at full power
// along the long axis, as a player's straight break.
Summary Run(const TableLayout& layout, int breaks, std::uint64_t firstSeed);

std::string ToJson(const Summary& s);

}  // namespace break_stats
