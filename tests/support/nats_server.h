// A throw-away NATS server for tests: /usr/sbin/nats-server on 127.0.0.1 and a free port, its log in
// a private temporary directory, stopped (and its port released) when the object goes. Restart()
// stops it and starts it again on the same port, as an operator's restart would.
//
// The shell form for scripts is scripts/nats-test-server.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_env.h"

namespace testsupport {

class NatsServer {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nats-server";

  NatsServer() {
    // The port is chosen free and then handed to the server; another process may take it in
    // between, so a start that does not come up is tried again on another port.
    for (int attempt = 0; attempt < 5 && !Running; ++attempt) {
      Port = FreePort();
      if (Port > 0) Start();
    }
  }
  ~NatsServer() { Stop(); }
  NatsServer(const NatsServer&) = delete;
  NatsServer& operator=(const NatsServer&) = delete;

  static bool Installed() { return ::access(kProgram, X_OK) == 0; }
  bool Ok() const { return Running; }
  int PortNumber() const { return Port; }
  std::string Url() const { return "nats://127.0.0.1:" + std::to_string(Port); }
  std::string Log() const { return ReadFile(Dir.Path() / "nats.log"); }

  // Stops the server (SIGTERM, then SIGKILL after Timeout).
  void Stop(std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000)) {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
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
    Pid = -1;
    Running = false;
  }

  // Starts it again on the same port; false when it does not come up.
  bool Restart() {
    Stop();
    for (int i = 0; i < 50 && !Running; ++i) {
      Start();
      if (!Running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Running;
  }

 private:
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }

  static bool Accepts(int Port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  void Start() {
    const std::string log = (Dir.Path() / "nats.log").string();
    std::vector<std::string> args = {kProgram, "-a", "127.0.0.1", "-p", std::to_string(Port), "-l", log};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (Dir.Path() / "nats.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const bool spawned = posix_spawn(&Pid, kProgram, &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    if (!spawned) {
      Pid = -1;
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(Pid, &status, WNOHANG) == Pid) {  // exited: the port was taken
        Pid = -1;
        return;
      }
      if (Accepts(Port)) {
        Running = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
  }

  TempDir Dir{"rackmoor-nats"};
  int Port = 0;
  pid_t Pid = -1;
  bool Running = false;
};

}  // namespace testsupport
