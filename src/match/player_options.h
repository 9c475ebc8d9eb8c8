// The player's own play settings, kept in the settings store: the computer opponent's level in
// the single-player mode, colour-blind ball patterns and left-handed controls.
#pragma once

#include "model/player_settings.h"

namespace match {

inline constexpr const char* KEY_BOT_LEVEL = player_settings::KEY_BOT_LEVEL;
inline constexpr const char* KEY_COLOR_BLIND = player_settings::KEY_COLOR_BLIND;
inline constexpr const char* KEY_LEFT_HANDED = player_settings::KEY_LEFT_HANDED;

// The stored level (1 to 5; a stored value out of range reads as the nearest), unless this run
// was started with a level of its own.
int BotLevel();
void SetBotLevel(int level);  // stores it
// A level for this run only (the command line); 0 drops it.
void SetBotLevelForRun(int level);

bool ColorBlind();
void SetColorBlind(bool on);
bool LeftHanded();
void SetLeftHanded(bool on);

}  // namespace match
