/*
 * Keeps the play settings in the host's settings store, clamping the bot level both when reading
 * and writing, while a level for this run sits in memory and wins over the stored one.
 */
#include "match/player_options.h"

#include "bot/search.h"
#include "host/settings.h"

namespace match {

namespace {
int runLevel = 0;  // main thread only, like every setting reader
}

int BotLevel() {
  if (runLevel != 0) return runLevel;
  return bot::ClampLevel(host::Settings().GetInt(KEY_BOT_LEVEL, bot::kDefaultLevel));
}

void SetBotLevel(int level) { host::Settings().SetInt(KEY_BOT_LEVEL, bot::ClampLevel(level)); }

// Zero skips the clamp, which would turn it into a real level.
void SetBotLevelForRun(int level) { runLevel = level == 0 ? 0 : bot::ClampLevel(level); }

bool ColorBlind() { return host::Settings().GetInt(KEY_COLOR_BLIND, 0) != 0; }
void SetColorBlind(bool on) { host::Settings().SetInt(KEY_COLOR_BLIND, on ? 1 : 0); }
bool LeftHanded() { return host::Settings().GetInt(KEY_LEFT_HANDED, 0) != 0; }
void SetLeftHanded(bool on) { host::Settings().SetInt(KEY_LEFT_HANDED, on ? 1 : 0); }

}  // namespace match
