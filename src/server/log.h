// The server's log: one line per event on stderr, with a level; lines below the set level are
// dropped. Thread-safe. Secrets (passwords, tokens) are never passed here.
#pragma once
#include <string>
#include <string_view>

namespace rackmoor::server {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

// "debug", "info", "warn", "error", "off"; false for anything else.
bool ParseLogLevel(std::string_view Text, LogLevel& Out);
void SetLogLevel(LogLevel Level);
bool LogEnabled(LogLevel Level);
void LogLine(LogLevel Level, std::string_view Text);

inline void LogDebug(std::string_view Text) { LogLine(LogLevel::Debug, Text); }
inline void LogInfo(std::string_view Text) { LogLine(LogLevel::Info, Text); }
inline void LogWarn(std::string_view Text) { LogLine(LogLevel::Warn, Text); }
inline void LogError(std::string_view Text) { LogLine(LogLevel::Error, Text); }

}  // namespace rackmoor::server
