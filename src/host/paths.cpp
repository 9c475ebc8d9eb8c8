#include "host/paths.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

namespace host {

namespace {

// An environment path counts only when it is absolute; anything else is ignored, as the XDG
// rules say, so a relative value cannot move files under the working directory.
std::filesystem::path AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {};
  std::filesystem::path p(v);
  if (!p.is_absolute()) return {};
  return p.lexically_normal();
}

std::filesystem::path UserDir(const char* xdg, const char* homeRelative) {
  auto base = AbsoluteEnv(xdg);
  if (base.empty()) {
    auto home = AbsoluteEnv("HOME");
    if (home.empty()) return {};
    base = home / homeRelative;
  }
  return base / "rackmoor";
}

}  // namespace

std::filesystem::path ConfigDir() { return UserDir("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path DataDir() { return UserDir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path StateDir() { return UserDir("XDG_STATE_HOME", ".local/state"); }

bool EnsureDir(const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (std::filesystem::is_directory(partial, ec)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return std::filesystem::is_directory(dir, ec);
}

}  // namespace host
