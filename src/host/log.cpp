#include "host/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "host/paths.h"

namespace host {

namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool toStderr = true;
  bool debugToStderr = false;
  std::function<void(std::string_view)> sink;
};

LogState& State() {
  static LogState* s = new LogState;  // never destroyed: logging works during static teardown
  return *s;
}

std::atomic<bool> g_traceUi{false};

std::string Stamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// One line stays one line: embedded line breaks would let a caller forge extra log lines.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

void Write(std::string_view text, bool debug) {
  std::string line = Stamp() + OneLine(text);
  LogState& s = State();
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.toStderr && (!debug || s.debugToStderr)) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
      std::fprintf(s.file, "%s\n", line.c_str());
      std::fflush(s.file);
    }
    sink = s.sink;
  }
  if (sink) sink(line);
}

}  // namespace

void Log(std::string_view text) { Write(text, false); }
void LogDebug(std::string_view text) { Write(text, true); }

void SetDebugToStderr(bool on) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.debugToStderr = on;
}

std::filesystem::path DefaultLogFile() {
  auto dir = StateDir();
  return dir.empty() ? dir : dir / "rackmoor.log";
}

bool OpenLogFile() {
  auto file = DefaultLogFile();
  if (file.empty()) {
    Log("Log: no state directory (HOME and XDG_STATE_HOME unusable); logging to stderr only");
    return false;
  }
  return OpenLogFile(file);
}

bool OpenLogFile(const std::filesystem::path& file) {
  if (!EnsureDir(file.parent_path())) {
    Log("Log: cannot create " + file.parent_path().string() + "; logging to stderr only");
    return false;
  }
  std::FILE* f = std::fopen(file.c_str(), "a");
  if (!f) {
    Log("Log: cannot open " + file.string() + "; logging to stderr only");
    return false;
  }
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = f;
  return true;
}

void CloseLogFile() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void SetLogSink(std::function<void(std::string_view)> sink) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sink = std::move(sink);
}

void SetLogToStderr(bool on) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.toStderr = on;
}

void SetTraceUi(bool on) { g_traceUi = on; }
bool TraceUiEnabled() { return g_traceUi; }

void TraceUi(std::string_view line) {
  if (!g_traceUi) return;
  Log("UI " + std::string(line));
}

void TraceScene(std::string_view scene) {
  if (g_traceUi) TraceUi("scene " + std::string(scene));
}

void TracePopup(std::string_view popup, std::string_view text) {
  if (g_traceUi) TraceUi("popup " + std::string(popup) + ": " + std::string(text));
}

void TraceSound(std::string_view clip, float volume) {
  if (!g_traceUi) return;
  char v[32];
  std::snprintf(v, sizeof v, "%.3f", static_cast<double>(volume));
  TraceUi("sound " + std::string(clip) + " volume " + v);
}

}  // namespace host
