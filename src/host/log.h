// The host's debug log: one line per call, to standard error and the log file, thread-safe.
#pragma once
#include <string_view>

namespace host {

// Writes one line (a time stamp is added). Callable from any thread.
void Log(std::string_view line);

}  // namespace host
