/*
 * Forwards diagnostic lines to one process-wide sink; null drops them.
 */
#include "physics/log.h"

namespace physics {
namespace {
LogSink g_sink = nullptr;
}
void SetLogSink(LogSink sink) { g_sink = sink; }
void Log(std::string_view line) {
  if (g_sink) g_sink(line);
}
}  // namespace physics
