// Child processes for black-box tests: the server and the game started as a user starts them, with
// their own environment, output captured to files, and a bounded stop (SIGTERM, then SIGKILL).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_env.h"

namespace servertest {

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& Args, const testsupport::EnvVars& Vars, const std::filesystem::path& OutDir,
               const std::string& Tag) {
    std::vector<std::string> env = testsupport::EnvironmentWith(Vars);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = Args;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    OutFile = (OutDir / (Tag + ".out")).string();
    ErrFile = (OutDir / (Tag + ".err")).string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Spawned = posix_spawn(&Pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Ok() const { return Spawned; }
  pid_t Id() const { return Pid; }
  std::string Out() const { return testsupport::ReadFile(OutFile); }
  std::string Err() const { return testsupport::ReadFile(ErrFile); }

  // Waits until Text appears in the output (stdout or stderr); false on time-out or exit.
  bool WaitFor(const std::string& Text, std::chrono::milliseconds Timeout = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Out().find(Text) != std::string::npos || Err().find(Text) != std::string::npos) return true;
      if (Exited()) return Out().find(Text) != std::string::npos || Err().find(Text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  bool Exited() {
    if (Done || !Spawned) return true;
    int status = 0;
    if (::waitpid(Pid, &status, WNOHANG) == Pid) Finish(status);
    return Done;
  }

  // Sends Signal, waits up to Timeout, then SIGKILL. Returns the exit code (-1: ended by a signal).
  int Stop(int Signal = SIGTERM, std::chrono::milliseconds Timeout = std::chrono::milliseconds(10000)) {
    if (!Spawned || Exited()) return Code;
    ::kill(Pid, Signal);
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    int status = 0;
    while (::waitpid(Pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Finish(status);
    return Code;
  }

 private:
  void Finish(int Status) {
    Done = true;
    Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  pid_t Pid = -1;
  bool Spawned = false;
  bool Done = false;
  int Code = -1;
  std::string OutFile, ErrFile;
};

// The port from the server's "listening on HOST:PORT" line, or 0.
inline int ListeningPort(const std::string& Out) {
  const std::string key = "rackmoor-server listening on ";
  const auto at = Out.find(key);
  if (at == std::string::npos) return 0;
  const auto colon = Out.find(':', at + key.size());
  const auto end = Out.find('\n', colon);
  if (colon == std::string::npos || end == std::string::npos) return 0;
  return std::stoi(Out.substr(colon + 1, end - colon - 1));
}

}  // namespace servertest
