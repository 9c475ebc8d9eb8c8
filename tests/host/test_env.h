// Test helpers: a private temporary directory set as every XDG directory and HOME, and a quiet
// log that records its lines.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/log.h"
#include "support/temp_env.h"

namespace hosttest {

class TempHome {
 public:
  TempHome() {
    for (const auto& [name, value] : testsupport::XdgHome(tmp_.Path())) ::setenv(name.c_str(), value.c_str(), 1);
  }
  const std::filesystem::path& Dir() const { return tmp_.Path(); }

 private:
  testsupport::TempDir tmp_;
};

class LogCapture {
 public:
  LogCapture() {
    host::SetLogToStderr(false);
    host::SetLogSink([this](std::string_view l) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.emplace_back(l);
    });
  }
  ~LogCapture() {
    host::SetLogSink({});
    host::SetLogToStderr(true);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Contains(std::string_view s) {
    for (auto& l : Lines())
      if (l.find(s) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace hosttest
