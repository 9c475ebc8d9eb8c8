// The table's diagnostic lines. The physics layer cannot reach the host's log, so the game layer
// plugs a sink in here; without one the lines are dropped.
#pragma once
#include <string_view>

namespace physics {

using LogSink = void (*)(std::string_view line);
void SetLogSink(LogSink sink);
void Log(std::string_view line);

}  // namespace physics
