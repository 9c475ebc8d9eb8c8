#include "host/log.h"

#include <cstdio>
#include <mutex>

namespace host {

namespace {
std::mutex g_logMutex;
}

void Log(std::string_view line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace host
