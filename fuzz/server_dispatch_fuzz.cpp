// Arbitrary frames for every id the game server handles (and for ids it does not), sent to a real
// in-process server over loopback, before and after a sign-in. Whatever arrives, the server must
// not read or write outside a buffer, crash, hang or stop serving the next connection.
#include <fuzzer/FuzzedDataProvider.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/log.h"
#include "server/server.h"
#include "wire/packet.h"
#include "wire/protocol.h"

namespace {

using namespace rackmoor;
using wire::CPacket;

struct World {
  std::unique_ptr<server::Server> Srv;
  std::vector<int> Ids;
  std::string Name, Password;
};

int Connect(int Port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(Port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();  // the server stopped serving
  return fd;
}

void SendAll(int Fd, const std::vector<std::uint8_t>& Bytes) {
  std::size_t off = 0;
  while (off < Bytes.size()) {
    const ssize_t n = ::send(Fd, Bytes.data() + off, Bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server may close on a bad frame
    off += static_cast<std::size_t>(n);
  }
}

// Reads until the server closes or Ms pass; returns the bytes read.
std::vector<std::uint8_t> Drain(int Fd, int Ms) {
  std::vector<std::uint8_t> all;
  std::uint8_t buf[8192];
  for (;;) {
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, Ms) <= 0) return all;
    const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
    if (n <= 0) return all;
    all.insert(all.end(), buf, buf + n);
  }
}

World& Get() {
  static World* w = [] {
    auto* world = new World;
    server::SetLogLevel(server::LogLevel::Off);
    const auto dir = std::filesystem::temp_directory_path() / ("rackmoor-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    server::ServerOptions o;
    o.ListenPort = 0;
    o.Store.Url = "sqlite:" + (dir / "fuzz.db").string();
    o.Store.FullSync = false;
    o.Config.Net.RequestBurst = 100000;
    o.Config.Net.RequestsPerSecond = 100000;
    o.Config.Net.FailedLoginsBeforeClose = 1000000;
    world->Srv = std::make_unique<server::Server>(o);
    world->Srv->Start();
    world->Ids = world->Srv->Table().Ids();
    // One account for the signed-in half of the inputs.
    const int fd = Connect(world->Srv->Port());
    SendAll(fd, CPacket(wire::MT_AUTO_REGISTER).ToFrame());
    const auto answer = Drain(fd, 2000);
    ::close(fd);
    if (answer.size() < 8 + 4 + 30 + 50) std::abort();
    CPacket p;
    p.SetReceived(8 + 84, wire::MT_AUTO_REGISTER, std::span(answer.data() + 8, 84));
    p.ReadInt();
    world->Name = p.ReadString(wire::MAX_USERNAME_LENGTH);
    world->Password = p.ReadString(wire::MAX_PASSWORD_LENGTH);
    return world;
  }();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  World& w = Get();
  FuzzedDataProvider in(Data, Size);
  const int fd = Connect(w.Srv->Port());
  std::vector<std::uint8_t> stream;
  if (in.ConsumeBool()) {
    CPacket login(wire::MT_LOGIN);
    login.WriteString(w.Name, wire::MAX_USERNAME_LENGTH);
    login.WriteString(w.Password, wire::MAX_PASSWORD_LENGTH);
    stream = login.ToFrame();
  }
  for (int frames = 0; frames < 24 && in.remaining_bytes() > 0; ++frames) {
    if (in.ConsumeIntegralInRange<int>(0, 31) == 0) {
      // A raw chunk: bad length fields, cut frames.
      const auto raw = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
      stream.insert(stream.end(), raw.begin(), raw.end());
      continue;
    }
    const int id = in.ConsumeBool() ? w.Ids[in.ConsumeIntegralInRange<std::size_t>(0, w.Ids.size() - 1)]
                                    : in.ConsumeIntegral<std::int32_t>();
    const auto payload = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 700));
    CPacket p(id);
    for (std::uint8_t b : payload) p.WriteByte(b);
    const auto f = p.ToFrame();
    stream.insert(stream.end(), f.begin(), f.end());
  }
  SendAll(fd, stream);
  ::shutdown(fd, SHUT_WR);
  Drain(fd, 3000);
  ::close(fd);
  return 0;
}
