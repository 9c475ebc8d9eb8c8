// Bot-against-bot frames through the real "Game" scene on the headless engine.
#pragma once
#include <cstdint>
#include <string>

namespace match_runner {

struct Config {
  int Games = 1;
  std::uint64_t Seed = 0;
  std::string LayoutPath;  // empty: the shipped table
  int MaxShots = 500;      // a frame still open after this many shots is unfinished
  // Opponent levels of seat 0 and seat 1 (0: each seat plays the single-player setting). With
  // levels given the seats take turns to break and the summary counts wins by level.
  int LevelA = 0;
  int LevelB = 0;
};

// Plays the frames and returns the JSON summary (one line).
std::string Run(const Config& config);

}  // namespace match_runner
