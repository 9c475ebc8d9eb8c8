// The stronger opponent levels: instead of the nearest-pocket rule, try a set of candidate shots on
// a copy of the table with the table's own physics, judge each with the 8-ball rules and keep the
// best. Level 1 is the plain planner in bot.h; levels 2 to 5 widen the search (more angle, force
// and spin steps), from level 3 on the cue ball's next shot counts, and level 5 also plays safe
// (leaves the opponent nothing) when no pot works. Deterministic: a fixed number of candidates,
// no clock, no random numbers, so the same table gives the same shot.
#pragma once
#include <memory>
#include <string_view>

#include "physics/vector.h"

class CPool;
class ICueLink;

namespace bot {

inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 5;
inline constexpr int kDefaultLevel = 1;

// Out-of-range levels read as the nearest valid one.
int ClampLevel(int level);
// "1".."5"; false for anything else.
bool ParseLevel(std::string_view text, int& level);

// The chosen shot.
struct ShotPlan {
  CVector3 Direction;            // unit; zero when there was nothing to try
  double Force = 0.0;            // impulse
  CVector2 Spin;                 // spin point inside the unit disc
  double Score = 0.0;
  bool Pots = false;             // the simulated shot keeps the turn (or wins)
  bool Safety = false;           // chosen by the safety search
  int Simulated = 0;             // shots simulated to find it
};

// What the search knows of the player on turn.
struct Seat {
  int Group = -1;          // -1 open, 1 solids, 9 stripes, 8 the eight ball
  double MinForce = 10.0;  // softest and hardest impulse it may give
  double MaxForce = 60.0;
  bool CanSpin = true;     // the strike can carry a spin point
};

class Search {
 public:
  // The copy is built with the live table's geometry and ball tuning.
  explicit Search(const CPool& live);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Plans a shot for `seat` on the live table as it stands (levels below 2 read as 2). `cue`
  // supplies the spin strength of the strike (null: none), read only.
  ShotPlan Plan(const CPool& live, const Seat& seat, int level, const ICueLink* cue);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bot
