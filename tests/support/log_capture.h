// Collects the log lines written while it lives (debug lines included, which the terminal does
// not show).
#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "host/log.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() {
    host::SetLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      text_ += line;
      text_ += '\n';
    });
  }
  ~LogCapture() { host::SetLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

}  // namespace testsupport
