/*
 * Writes time-stamped lines to stderr for a process-wide threshold held in an atomic, so the level
 * check takes no lock. A line that passes is stamped in UTC and printed under one mutex, which
 * keeps lines from different threads whole.
 */
#include "server/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace rackmoor::server {

namespace {
std::atomic<int> g_level{static_cast<int>(LogLevel::Info)};
std::mutex g_write;
}  // namespace

bool ParseLogLevel(std::string_view Text, LogLevel& Out) {
  static constexpr std::pair<std::string_view, LogLevel> kNames[] = {
      {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warn", LogLevel::Warn},
      {"error", LogLevel::Error}, {"off", LogLevel::Off}};
  for (const auto& [name, level] : kNames) {
    if (Text == name) {
      Out = level;
      return true;
    }
  }
  return false;
}

void SetLogLevel(LogLevel Level) { g_level.store(static_cast<int>(Level)); }

bool LogEnabled(LogLevel Level) { return static_cast<int>(Level) >= g_level.load(std::memory_order_relaxed); }

void LogLine(LogLevel Level, std::string_view Text) {
  // Off needs its own test: as the highest value (4) it passes every threshold, and kTags has no
  // entry for it.
  if (!LogEnabled(Level) || Level == LogLevel::Off) return;
  static constexpr const char* kTags[] = {"debug", "info", "warn", "error"};
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(g_write);
  // A string_view need not end in a null, so the length goes along.
  std::fprintf(stderr, "%s %s %.*s\n", stamp, kTags[static_cast<int>(Level)], static_cast<int>(Text.size()),
               Text.data());
}

}  // namespace rackmoor::server
