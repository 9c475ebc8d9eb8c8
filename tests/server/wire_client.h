// A blocking test client for the game server: connects to 127.0.0.1, sends packets, and reads
// frames with a bounded wait, so a server that stays silent fails a test instead of hanging it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/framer.h"
#include "wire/packet.h"

namespace servertest {

using rackmoor::wire::CPacket;
using Millis = std::chrono::milliseconds;

class WireClient {
 public:
  explicit WireClient(int Port) {
    Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connected = ::connect(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    int one = 1;
    ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~WireClient() {
    if (Fd >= 0) ::close(Fd);
  }
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  bool Ok() const { return Connected; }
  // For a caller that waits on several connections at once (poll), then takes what is there.
  int Descriptor() const { return Fd; }
  // A frame already received, or one read now without waiting; nullopt when there is none yet.
  std::optional<CPacket> TryNext() {
    for (int round = 0; round < 2; ++round) {
      CPacket p;
      if (Framer.GetPacketFromBuffer(p) == rackmoor::wire::CPacketFramer::EResult::Packet) return p;
      if (round == 1) break;
      pollfd pfd{Fd, POLLIN, 0};
      if (::poll(&pfd, 1, 0) <= 0) return std::nullopt;
      auto space = Framer.FreeSpace();
      const ssize_t n = ::recv(Fd, space.data(), space.size(), 0);
      if (n <= 0) {
        PeerClosed = true;
        return std::nullopt;
      }
      Framer.Commit(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

  bool SendRaw(const std::vector<std::uint8_t>& Bytes) {
    std::size_t off = 0;
    while (off < Bytes.size()) {
      const ssize_t n = ::send(Fd, Bytes.data() + off, Bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Send(const CPacket& P) { return SendRaw(P.ToFrame()); }

  // The next frame, or nullopt on time-out or when the server closed the connection.
  std::optional<CPacket> Next(Millis Timeout = Millis(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
      CPacket p;
      const auto r = Framer.GetPacketFromBuffer(p);
      if (r == rackmoor::wire::CPacketFramer::EResult::Packet) return p;
      if (r == rackmoor::wire::CPacketFramer::EResult::Error) return std::nullopt;
      const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd pfd{Fd, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      auto space = Framer.FreeSpace();
      const ssize_t n = ::recv(Fd, space.data(), space.size(), 0);
      if (n <= 0) {
        PeerClosed = true;
        return std::nullopt;
      }
      Framer.Commit(static_cast<std::size_t>(n));
    }
  }

  // The next frame with the given id, skipping others (badges and the like).
  std::optional<CPacket> NextWithId(int Id, Millis Timeout = Millis(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto p = Next(left);
      if (!p) return std::nullopt;
      if (p->Id == Id) return p;
    }
  }

  // Raw bytes (for the metrics endpoint's text); nullopt on time-out or close.
  std::optional<std::string> RawRead(Millis Timeout) {
    pollfd pfd{Fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(Timeout.count())) <= 0) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
  }

  // True when the server closes the connection within Timeout (frames before that are dropped).
  bool WaitClosed(Millis Timeout = Millis(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!PeerClosed && std::chrono::steady_clock::now() < deadline) {
      Next(std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()));
    }
    return PeerClosed;
  }

 private:
  int Fd = -1;
  bool Connected = false;
  bool PeerClosed = false;
  rackmoor::wire::CPacketFramer Framer;
};

}  // namespace servertest
