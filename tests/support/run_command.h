// Running a program from a test through the shell and capturing what it prints.
#pragma once
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_env.h"

namespace testsupport {

struct CommandResult {
  int status;       // as the shell reports it (see WEXITSTATUS); -1 when the command could not start
  std::string out;  // everything the command wrote to its standard output
};

// s as one shell word, whatever characters it holds.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line; add " 2>&1" to capture the error output too.
inline CommandResult RunCommand(const std::string& Command) {
  FILE* p = popen(Command.c_str(), "r");
  CommandResult r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = pclose(p);
  return r;
}

// Runs the game (built in this tree) with Args, its files kept inside Home and no display or audio
// device; standard and error output are captured together.
inline CommandResult RunGame(const std::filesystem::path& Home, const std::string& Args) {
  EnvVars vars = XdgHome(Home);
  vars.emplace_back("SDL_VIDEODRIVER", "dummy");
  vars.emplace_back("SDL_AUDIODRIVER", "dummy");
  std::string cmd;
  for (const auto& [name, value] : vars) cmd += name + "=" + ShellQuote(value) + " ";
  return RunCommand(cmd + ShellQuote(RACKMOOR_BINARY_DIR "/rackmoor") + " " + Args + " 2>&1");
}

// One run of the game that saves a screenshot of a mode ("training", "single1"...) as it opens;
// the picture lives in a private home that goes away with this object.
struct GameScreenshot {
  explicit GameScreenshot(const std::string& Mode) : Png(Home.Path() / (Mode + ".png")) {
    const std::string args = "--mode " + ShellQuote(Mode) + " --screenshot " + ShellQuote(Png.string());
    if (Home.Made()) Run = RunGame(Home.Path(), args);
  }
  GameScreenshot(const GameScreenshot&) = delete;
  GameScreenshot& operator=(const GameScreenshot&) = delete;

  TempDir Home{"rackmoor-shot"};
  std::filesystem::path Png;
  CommandResult Run{-1, "no temporary directory"};
};

}  // namespace testsupport
