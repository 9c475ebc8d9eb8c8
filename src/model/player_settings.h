// Keys of the player's own play settings in the settings store, shared by the screens that set
// them and the match that reads them.
#pragma once

namespace player_settings {

inline constexpr const char* KEY_BOT_LEVEL = "BotLevel";      // computer opponent, 1 to 5
inline constexpr const char* KEY_COLOR_BLIND = "ColorBlind";  // 1: patterned balls
inline constexpr const char* KEY_LEFT_HANDED = "LeftHanded";  // 1: controls on the other side
inline constexpr int MIN_BOT_LEVEL = 1;
inline constexpr int MAX_BOT_LEVEL = 5;

}  // namespace player_settings
