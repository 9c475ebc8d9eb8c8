/*
 * Plays the server side of one TCP or TLS connection at a time. WaitForClient accepts a client and
 * resets the receive state; ReadSome then appends what arrives to Received, and TakeFrame cuts
 * frames out of it by moving Taken forward, so the waiting methods share one buffer. Outgoing data
 * passes through Send, which repeats SendSome until everything is written. A frame is a length
 * that counts its own 8-byte header, an id at offset 4, then the payload.
 */
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "net/common_bytes.h"
#include "net/packet.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait without limit". Fractions are cut
// off, so 0.9 ms left gives 0 and the callers check the clock themselves.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

struct ScriptedServer::Tls {
  SSL_CTX* Ctx = nullptr;
  SSL* Ssl = nullptr;  // the current client's
  ~Tls() {
    if (Ssl) SSL_free(Ssl);
    if (Ctx) SSL_CTX_free(Ctx);
  }
};

// A client that is already connected stays on plain TCP, because its Ssl pointer remains null; the
// handshake happens in WaitForClient.
void ScriptedServer::UseTls(const std::string& certFile, const std::string& keyFile) {
  ::signal(SIGPIPE, SIG_IGN);
  Secure = std::make_unique<Tls>();
  Secure->Ctx = SSL_CTX_new(TLS_server_method());
  if (!Secure->Ctx || SSL_CTX_use_certificate_chain_file(Secure->Ctx, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(Secure->Ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("scripted server: cannot load the TLS certificate or key");
  // Lets SSL_read carry on past records that hold no application data, instead of returning early
  // on a blocking socket.
  SSL_CTX_set_mode(Secure->Ctx, SSL_MODE_AUTO_RETRY);
}

ScriptedServer::ScriptedServer(Millis defaultTimeout) : DefaultTimeout(defaultTimeout) {
  ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ListenFd < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  ::setsockopt(ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel pick a free port, which getsockname reads back below. Once listen
  // succeeds, a client can connect before WaitForClient is called.
  addr.sin_port = 0;
  if (::bind(ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(ListenFd, 8) != 0)
    throw std::runtime_error("bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(ListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  PortNumber = ntohs(addr.sin_port);
}

ScriptedServer::~ScriptedServer() {
  CloseClient();
  StopListening();
}

bool ScriptedServer::WaitForClient(std::optional<Millis> timeout) {
  if (ListenFd < 0) return false;
  pollfd p{ListenFd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.value_or(DefaultTimeout).count())) <= 0) return false;
  const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return false;
  // Done after the accept has succeeded, so a time-out leaves the previous client and its recorded
  // bytes in place.
  CloseClient();
  ClientFd = fd;
  ClientClosed = false;
  Received.clear();
  Taken = 0;
  if (!Secure) return true;
  // Blocking reads and writes, each bounded by the default time-out.
  timeval tv{static_cast<time_t>(DefaultTimeout.count() / 1000), static_cast<suseconds_t>(DefaultTimeout.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  Secure->Ssl = SSL_new(Secure->Ctx);
  SSL_set_fd(Secure->Ssl, fd);
  ERR_clear_error();
  // A failed handshake drops the new client too, and the caller has to wait for another one.
  if (SSL_accept(Secure->Ssl) != 1) {
    ERR_clear_error();
    CloseClient();
    return false;
  }
  return true;
}

bool ScriptedServer::ReadSome(Millis timeout) {
  if (ClientFd < 0 || ClientClosed) return false;
  SSL* ssl = Secure ? Secure->Ssl : nullptr;
  // OpenSSL may already hold decrypted bytes from an earlier record; polling the quiet socket
  // would then wait for data that is already here.
  if (!ssl || SSL_pending(ssl) == 0) {
    pollfd p{ClientFd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r <= 0) return false;
  }
  std::uint8_t buf[16384];
  ssize_t n = 0;
  if (ssl) {
    ERR_clear_error();
    n = SSL_read(ssl, buf, sizeof buf);
    // Not a close, so ClientClosed stays false and a later call may read on. The error queue is
    // cleared before SSL_read because stale entries would mislead SSL_get_error.
    if (n <= 0 && SSL_get_error(ssl, static_cast<int>(n)) == SSL_ERROR_WANT_READ) return false;  // no data in it
    ERR_clear_error();
  } else {
    n = ::recv(ClientFd, buf, sizeof buf, 0);
  }
  if (n <= 0) {
    ClientClosed = true;
    return false;
  }
  Received.insert(Received.end(), buf, buf + n);
  return true;
}

// Received is not trimmed, since ReceivedBytes returns the whole record. With 20 bytes held and a
// length of 12, this returns a 4-byte payload, moves Taken to 12 and leaves 8 bytes for the next
// call.
std::optional<RecordedFrame> ScriptedServer::TakeFrame() {
  const std::size_t have = Received.size() - Taken;
  if (have < 8) return std::nullopt;
  const std::int32_t length = CCommon::LoadInt(Received.data() + Taken);
  // A length of 0 would return the same position again and again, and a negative one would turn
  // into a huge size below and look like an unfinished frame.
  if (length < 8) throw std::runtime_error("client sent a frame length below 8");
  if (have < static_cast<std::size_t>(length)) return std::nullopt;
  RecordedFrame f;
  f.Length = length;
  f.Id = CCommon::LoadInt(Received.data() + Taken + 4);
  f.Raw.assign(Received.begin() + static_cast<std::ptrdiff_t>(Taken),
               Received.begin() + static_cast<std::ptrdiff_t>(Taken + static_cast<std::size_t>(length)));
  f.Payload.assign(f.Raw.begin() + 8, f.Raw.end());
  Taken += static_cast<std::size_t>(length);
  return f;
}

// Looks in the buffer first, so several frames that came in one read are returned one by one
// without touching the socket.
std::optional<RecordedFrame> ScriptedServer::NextFrame(std::optional<Millis> timeout) {
  const auto deadline = Clock::now() + timeout.value_or(DefaultTimeout);
  for (;;) {
    if (auto f = TakeFrame()) return f;
    if (!ReadSome(Millis(RemainingMs(deadline)))) {
      if (auto f = TakeFrame()) return f;
      // A failed read alone does not end the wait: a TLS record without data also gives false.
      if (ClientClosed || Clock::now() >= deadline) return std::nullopt;
    }
  }
}

// Keeps reading because the close shows up only after the pending data; those bytes land in
// Received and NextFrame can still take them. Without a client it returns true at once.
bool ScriptedServer::WaitForClientClose(std::optional<Millis> timeout) {
  const auto deadline = Clock::now() + timeout.value_or(DefaultTimeout);
  while (!ClientClosed && ClientFd >= 0) {
    if (Clock::now() >= deadline) return false;
    ReadSome(Millis(RemainingMs(deadline)));
  }
  return true;
}

// Compares byte counts, so frames received earlier but not yet taken do not matter. A client that
// closes without sending counts as silent and ends the wait early.
bool ScriptedServer::ExpectSilence(Millis duration) {
  const std::size_t before = Received.size();
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline && !ClientClosed) {
    if (!ReadSome(Millis(RemainingMs(deadline))) && ClientClosed) break;
  }
  return Received.size() == before;
}

bool ScriptedServer::Send(std::span<const std::uint8_t> data) {
  if (ClientFd < 0) return false;
  std::size_t sent = 0;
  while (sent < data.size())
    if (!SendSome(data.data(), data.size(), sent)) return false;
  return true;
}

// Makes one successful write, possibly a partial one, and advances sent by what went out.
bool ScriptedServer::SendSome(const std::uint8_t* data, std::size_t size, std::size_t& sent) {
  if (Secure && Secure->Ssl) {
    ERR_clear_error();
    const int n = SSL_write(Secure->Ssl, data + sent, static_cast<int>(size - sent));
    ERR_clear_error();
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
    return true;
  }
  for (;;) {
    const ssize_t n = ::send(ClientFd, data + sent, size - sent, MSG_NOSIGNAL);
    // A signal interrupted the call before any byte was sent, so the same write is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
    return true;
  }
}

bool ScriptedServer::SendFrame(std::int32_t id, std::span<const std::uint8_t> payload) {
  return Send(MakeFrame(id, payload));
}

bool ScriptedServer::SendPacket(const CPacket& packet) {
  const Bytes frame = packet.ToFrame();
  // Sending no bytes would count as success in Send, so an empty frame is reported as failure
  // here.
  return !frame.empty() && Send(frame);
}

// The extra round after the last size sends the rest: 10 bytes with sizes 3 and 4 go out as 3, 4
// and 3. A size larger than what is left is cut down to it.
bool ScriptedServer::SendChunks(std::span<const std::uint8_t> data, const std::vector<std::size_t>& sizes, Millis pause) {
  std::size_t at = 0;
  for (std::size_t i = 0; i <= sizes.size() && at < data.size(); ++i) {
    const std::size_t n = i < sizes.size() ? std::min(sizes[i], data.size() - at) : data.size() - at;
    if (i > 0) std::this_thread::sleep_for(pause);
    if (!Send(data.subspan(at, n))) return false;
    at += n;
  }
  return true;
}

// Frees the TLS session without SSL_shutdown, so the client gets no closing alert. Received stays
// readable until the next accept.
void ScriptedServer::CloseClient() {
  if (Secure && Secure->Ssl) {
    SSL_free(Secure->Ssl);
    Secure->Ssl = nullptr;
  }
  if (ClientFd >= 0) {
    ::shutdown(ClientFd, SHUT_RDWR);
    ::close(ClientFd);
    ClientFd = -1;
  }
}

// The current client stays connected; WaitForClient returns false at once from here on.
void ScriptedServer::StopListening() {
  if (ListenFd >= 0) {
    ::close(ListenFd);
    ListenFd = -1;
  }
}

Bytes ScriptedServer::MakeFrame(std::int32_t id, std::span<const std::uint8_t> payload) {
  return MakeFrame(static_cast<std::int32_t>(payload.size() + 8), id, payload);
}

// The buffer is sized by the payload and not by length, so the two may disagree.
Bytes ScriptedServer::MakeFrame(std::int32_t length, std::int32_t id, std::span<const std::uint8_t> payload) {
  Bytes f(8 + payload.size());
  CCommon::StoreInt(f.data(), length);
  CCommon::StoreInt(f.data() + 4, id);
  // An empty span may have a null data pointer, which memcpy does not allow even for zero bytes.
  if (!payload.empty()) std::memcpy(f.data() + 8, payload.data(), payload.size());
  return f;
}

Bytes ScriptedServer::Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Checks done before the first step, so a condition that already holds runs no step. The time-out
// is tested between steps and does not cut a long step short.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= deadline) return done();
    step();
    std::this_thread::sleep_for(Millis(1));
  }
  return true;
}

}  // namespace testsupport
