// The kind of match the table plays. One process-wide value (CGlobal::PoolMode) chooses the mode
// of the next match; the table keeps its own copy for the match it runs.
#pragma once

enum class EPoolMode {
  Single1 = 0,   // against the computer
  Single2 = 1,   // two players on one device
  Arcade = 2,
  Online = 3,
  Tutorial = 4,
  Training = 5,
  Replay = 6,    // development only: replays a recorded shot
};
