// The host's debug log: one time-stamped line per call, to standard error and (once opened) the
// log file under $XDG_STATE_HOME/rackmoor/ (else ~/.local/state/rackmoor/). Thread-safe.
// Two levels: Log for what the person at the terminal should see (no window, no sound, a file that
// cannot be written), LogDebug for diagnostics (received messages, cue ranges, the computer's shot
// choice), which reach the file and the sinks but the terminal only with SetDebugToStderr(true)
// (`--verbose`). Never pass a password or access token. The file is the user's only
// (0600), never opened through a link or pipe, and rotated at 4 MiB to rackmoor.log.1; control
// characters in a line are written as \xNN.
#pragma once
#include <filesystem>
#include <functional>
#include <string_view>

namespace host {

void Log(std::string_view line);
void LogDebug(std::string_view line);
// Debug lines on standard error too (off by default).
void SetDebugToStderr(bool on);

// Opens (appends to) rackmoor.log in the state directory; one log line and false when it cannot.
bool OpenLogFile();
bool OpenLogFile(const std::filesystem::path& file);
void CloseLogFile();
std::filesystem::path DefaultLogFile();

// Every line also goes to sink (tests capture the log); an empty function removes it.
void SetLogSink(std::function<void(std::string_view line)> sink);
// Standard error on or off (tests keep their output quiet).
void SetLogToStderr(bool on);

// The UI trace (--trace-ui): scene loads, popups and notices with their text, and sounds with
// their volume, as "UI ..." lines that acceptance checks read.
void SetTraceUi(bool on);
bool TraceUiEnabled();
void TraceUi(std::string_view line);  // "UI " + line, only while the trace is on
void TraceScene(std::string_view scene);                      // UI scene <name>
void TracePopup(std::string_view popup, std::string_view text);  // UI popup <name>: <text>
void TraceSound(std::string_view clip, float volume);         // UI sound <clip> volume <v>

}  // namespace host
