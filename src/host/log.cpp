/*
 * Each log call is stamped, reduced to one physical line and written under a single mutex to
 * standard error and the open file, and the sink gets the same line after the lock is released.
 * The trace functions build on Log and do nothing while their flag is off. Opening a file swaps
 * descriptor, path and size together, since rotation uses the size to decide when and the path to
 * reopen. With no file open, lines still reach the other outputs.
 */
#include "host/log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "host/file_util.h"
#include "host/paths.h"

namespace host {

namespace {

// A server can make the client log without end; two files of this size are all the log keeps.
constexpr long long kMaxLogBytes = 4LL << 20;

// The mutex guards the other fields; fd is -1 while no file is open.
struct LogState {
  std::mutex mutex;
  int fd = -1;
  std::filesystem::path path;
  // Bytes in the open file: taken from fstat on opening, then counted by Write, so no line needs
  // its own stat call.
  long long size = 0;
  bool toStderr = true;
  bool debugToStderr = false;
  std::function<void(std::string_view)> sink;
};

LogState& State() {
  static LogState* s = new LogState;  // never destroyed: logging works during static teardown
  return *s;
}

// Atomic, so the trace functions read it without taking the state's mutex.
std::atomic<bool> g_traceUi{false};

std::string Stamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  // Stamp runs outside the lock; localtime_r fills the caller's struct, where localtime would
  // share one buffer between threads.
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// One line stays one line: embedded line breaks would let a caller forge extra log lines. Other
// control characters (ESC, BEL, the C1 range) would reach the terminal that shows the log, so
// they are written as \xNN.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [&out](unsigned v) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[(v >> 4) & 0xf];
    out += digits[v & 0xf];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      // A CR LF pair becomes two spaces.
      out += ' ';
    } else if (c < 0x20 || c == 0x7f) {
      hex(c);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // The index steps over the second byte, so C2 9B comes out as the single \x9b. C2 A9, a
      // printable character, is copied unchanged below.
      hex(static_cast<unsigned char>(text[++i]));  // U+0080..U+009F in UTF-8
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void WriteAll(int fd, const std::string& s) {
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal only delays the write. On other errors the rest of the line is dropped; calling
      // Log here would lock the mutex the caller already holds.
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Under the state's lock: the current file becomes "<name>.1" (replacing the older one) and a new
// one is started.
void Rotate(LogState& s) {
  if (s.fd < 0 || s.path.empty()) return;
  std::filesystem::path old = s.path;
  // += extends the file name itself, where / would add a path component.
  old += ".1";
  ::close(s.fd);
  s.fd = -1;
  ::rename(s.path.c_str(), old.c_str());
  std::string error;
  // On failure fd stays negative and Write skips the file from then on.
  s.fd = OpenAppendRegular(s.path, 0600, error);
  s.size = 0;
}

void Write(std::string_view text, bool debug) {
  // Built before locking, so lines from two threads may land slightly out of stamp order.
  std::string line = Stamp() + OneLine(text);
  LogState& s = State();
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.toStderr && (!debug || s.debugToStderr)) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.fd >= 0) {
      // The extra 1 is the newline. At 4194300 bytes a 30-byte line would reach 4194331, above
      // 4194304, so the file rotates first.
      if (s.size + static_cast<long long>(line.size()) + 1 > kMaxLogBytes) Rotate(s);
      if (s.fd >= 0) {
        WriteAll(s.fd, line + "\n");
        s.size += static_cast<long long>(line.size()) + 1;
      }
    }
    // The sink is copied under the lock and called outside it, so it may call SetLogSink without
    // deadlock. It can still receive a line just after another thread has replaced it.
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
  std::string error;
  const int fd = OpenAppendRegular(file, 0600, error);
  if (fd < 0) {
    Log("Log: cannot open " + file.string() + " (" + error + "); logging to stderr only");
    return false;
  }
  struct stat st {};
  // Appending to a 3 MiB file leaves 1 MiB before rotation.
  const long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  LogState& s = State();
  // Locked only after the last Log call above, because Log takes the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = fd;
  s.path = file;
  s.size = size;
  return true;
}

void CloseLogFile() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.path.clear();
  s.size = 0;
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
  // Testing the flag here avoids building the string while the trace is off.
  if (g_traceUi) TraceUi("scene " + std::string(scene));
}

void TracePopup(std::string_view popup, std::string_view text) {
  // Line breaks in the popup's text become spaces in OneLine, so each popup stays one trace line.
  if (g_traceUi) TraceUi("popup " + std::string(popup) + ": " + std::string(text));
}

void TraceSound(std::string_view clip, float volume) {
  if (!g_traceUi) return;
  char v[32];
  std::snprintf(v, sizeof v, "%.3f", static_cast<double>(volume));
  TraceUi("sound " + std::string(clip) + " volume " + v);
}

}  // namespace host
