// Cues and table cloths as the shop lists them.
#pragma once

#include <string>

// One cue. The four ratings scale the shot controls of the player using it.
struct CCueInfo {
  int Id = 0;
  std::string Name;
  int LevelForce = 0;
  int LevelAim = 0;
  int LevelSpin = 0;
  int LevelTime = 0;
  bool Owned = false;
  bool Selected = false;
  double Cost = 0;  // price in gold
};

// One table cloth.
struct CTableInfo {
  int Id = 0;
  std::string Name;
  bool Owned = false;
  bool Selected = false;
  double Cost = 0;
};
