// Test helpers for runs that must not touch the user's own files: a private temporary directory,
// HOME and the XDG directories pointed into it, and whole-file reads.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// A fresh directory under the system's temporary folder; removed with all it holds, even where a
// test took away its permissions.
class TempDir {
 public:
  explicit TempDir(const std::string& Prefix = "rackmoor-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
    Created = ::mkdtemp(tmpl.data()) != nullptr;
    Dir = tmpl;
  }
  ~TempDir() {
    if (!Created) return;
    std::error_code ec;
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(Dir, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Made() const { return Created; }
  const std::filesystem::path& Path() const { return Dir; }
  std::filesystem::path File(const char* Name) const { return Dir / Name; }

 private:
  bool Created = false;
  std::filesystem::path Dir;
};

using EnvVars = std::vector<std::pair<std::string, std::string>>;

// HOME and the XDG configuration, data and state directories, all inside Home: where the game
// keeps its settings, credentials and log.
inline EnvVars XdgHome(const std::filesystem::path& Home) {
  return {{"HOME", Home.string()},
          {"XDG_CONFIG_HOME", (Home / "config").string()},
          {"XDG_DATA_HOME", (Home / "data").string()},
          {"XDG_STATE_HOME", (Home / "state").string()}};
}

// This process's environment with Vars set in place of any earlier values, as NAME=value entries
// for a child process.
inline std::vector<std::string> EnvironmentWith(const EnvVars& Vars) {
  auto overridden = [&Vars](const std::string& entry) {
    for (const auto& [name, value] : Vars)
      if (entry.rfind(name + "=", 0) == 0) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  for (const auto& [name, value] : Vars) env.push_back(name + "=" + value);
  return env;
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream f(Path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace testsupport
