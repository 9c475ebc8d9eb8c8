/*
 * Runs the client's single server connection, plain or over TLS, across several threads.
 * StartSocket and Restart start a worker that resolves the host, connects and does the TLS
 * handshake, then hands the connection to one I/O thread, which cuts the stream into packets and
 * queues them. ProcessQueue turns the flags set by the other threads into sign-in, popups and
 * packet dispatch on the main thread. Mutex guards the queue, the current connection and its
 * closed and lost marks. Server and login settings are used without a lock, so they belong to the
 * thread that starts connections.
 */
#include "net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <optional>

#include "host/file_util.h"
#include "host/log.h"
#include "net/framer.h"
#include "model/global.h"
#include "net/net_links.h"
#include "net/packet_handler.h"

// Shared by the worker, the I/O thread and a running Send through shared_ptr. An established
// descriptor is closed only when the last holder lets go, so its number cannot be reused while
// another thread still polls it.
struct CSocket::Connection {
  std::uint64_t Serial = 0;
  std::string Host;
  int Port = 0;
  int Fd = -1;          // changed and shut down only under CSocket::Mutex; closed by the destructor
  bool Closed = false;  // under CSocket::Mutex: closed or replaced; its events change nothing
  bool Lost = false;    // under CSocket::Mutex: loss already reported once
  CPacketFramer Framer;  // the I/O thread's, once the first read has been started
  bool UseTls = false;
  std::string PinnedCert;
  // Made by the worker before the connection is handed on; from then on used only under TlsMutex
  // (the I/O thread reads while the main thread may be sending).
  SSL* Ssl = nullptr;
  std::mutex TlsMutex;
  bool ReadWantsWrite = false;  // the I/O thread's: the last read needs the socket writable first
  bool Buffered = false;        // the I/O thread's: decrypted bytes wait in the TLS layer (poll cannot see them)

  ~Connection() {
    // This also frees the BIO, whose method has no destroy hook, so the descriptor is still open
    // afterwards and is closed once, on the next line.
    if (Ssl) SSL_free(Ssl);
    if (Fd >= 0) ::close(Fd);
  }
};

namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

// What the player is told when the TLS connection cannot be made. Plain is never tried instead.
constexpr const char* kCertificateRefused = "Cannot connect to server: its certificate is not trusted";
constexpr const char* kSecureConnectFailed = "Cannot connect securely to server";

// Returns the oldest queued error and throws the rest away, so a later failure is not explained by
// a stale entry.
std::string TlsReason() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  const char* r = e != 0 ? ERR_reason_error_string(e) : nullptr;
  return r ? r : "unknown TLS error";
}

// OpenSSL's own socket I/O writes with write(), which raises SIGPIPE on a closed peer and would end
// the game; this one sends with MSG_NOSIGNAL like the plain path. The descriptor is the data pointer.
int FdOf(BIO* b) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(b))); }

int BioWrite(BIO* b, const char* data, int len) {
  BIO_clear_retry_flags(b);
  const ssize_t n = ::send(FdOf(b), data, static_cast<std::size_t>(len), MSG_NOSIGNAL);
  // The retry flag is what makes SSL_get_error answer WANT_WRITE; without it a full send buffer
  // would look like a broken connection.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(b);
  return static_cast<int>(n);
}

int BioRead(BIO* b, char* data, int len) {
  BIO_clear_retry_flags(b);
  const ssize_t n = ::recv(FdOf(b), data, static_cast<std::size_t>(len), 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(b);
  return static_cast<int>(n);
}

// Flush has to report success because OpenSSL flushes during the handshake and takes 0 as failure;
// this BIO holds nothing back, so there is nothing to do.
long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* b) {
  // OpenSSL refuses to read or write through a BIO that is not marked initialised.
  BIO_set_init(b, 1);
  return 1;
}

// The method table is made once, on first use, and kept for the life of the process. It can be
// null, which Handshake checks.
BIO_METHOD* SocketBio() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "rackmoor socket");
    if (m) {
      BIO_meth_set_write(m, BioWrite);
      BIO_meth_set_read(m, BioRead);
      BIO_meth_set_ctrl(m, BioCtrl);
      BIO_meth_set_create(m, BioCreate);
    }
    return m;
  }();
  return method;
}

bool IsIpLiteral(const std::string& host) {
  in6_addr a6{};
  in_addr a4{};
  return ::inet_pton(AF_INET, host.c_str(), &a4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

// Marks a connection closed and wakes every thread blocked on its socket. Caller holds the mutex.
template <class Conn>
void ShutDownLocked(Conn& c) {
  // shutdown rather than close: blocked threads wake up, yet the descriptor number stays taken
  // until the connection is destroyed.
  c.Closed = true;
  if (c.Fd >= 0) ::shutdown(c.Fd, SHUT_RDWR);
}

}  // namespace

CSocket& CSocket::Instance() {
  static CSocket instance;
  return instance;
}

CSocket::CSocket() {
  // OpenSSL is set up before the I/O thread exists, so its clean-up at exit runs after this object's
  // destructor has joined the thread (and the thread's TLS error state is freed with it).
  OPENSSL_init_ssl(0, nullptr);
  // Made before the thread that polls it. Non-blocking, so reading it with no wake pending returns
  // at once.
  WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  IoThread = std::thread([this] { IoLoop(); });
}

// The order matters: Stopping is set and the sockets are shut down first so that no thread stays
// blocked, then the threads are joined, and WakeFd is closed last because workers and the I/O
// thread use it until they end.
CSocket::~CSocket() {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Stopping = true;
    if (Attempt) ShutDownLocked(*Attempt);
    for (auto& c : PendingReads) ShutDownLocked(*c);
  }
  WakeIo();
  for (auto& w : Workers)
    if (w.Thread.joinable()) w.Thread.join();
  if (IoThread.joinable()) IoThread.join();
  if (WakeFd >= 0) ::close(WakeFd);
}

// Also drops the list of further servers, so SetMoreServers has to be called after this.
void CSocket::SetServer(std::string host, int port) {
  Host = std::move(host);
  Port = port;
  Servers.clear();
  ServerIndex = 0;
}

void CSocket::SetMoreServers(std::vector<std::pair<std::string, int>> More) {
  Servers.clear();
  ServerIndex = 0;
  if (More.empty()) return;
  // The main server takes index 0. With an empty list Servers stays empty and Restart keeps to
  // Host and Port.
  Servers.emplace_back(Host, Port);
  for (auto& s : More) Servers.push_back(std::move(s));
}

// Affects the next connection only: StartWorker copies both values into it.
void CSocket::SetTls(bool enabled, std::string pinnedCertFile) {
  Tls = enabled;
  PinnedCert = std::move(pinnedCertFile);
}

// Adds one to the event counter, which makes the I/O thread's poll return. Several wakes before it
// reads merge into one, which is enough because each turn looks at the whole state again.
void CSocket::WakeIo() {
  if (WakeFd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(WakeFd, &one, sizeof one);
}

void CSocket::ReapWorkers() {
  for (auto it = Workers.begin(); it != Workers.end();) {
    // Done is the worker's last act, so the join does not wait for a lookup or connect still in
    // progress.
    if (it->Done->load()) {
      it->Thread.join();
      it = Workers.erase(it);
    } else {
      ++it;
    }
  }
}

// Copies the settings into the connection, so the worker never reads members that the caller may
// change meanwhile.
void CSocket::StartWorker() {
  ReapWorkers();
  auto conn = std::make_shared<Connection>();
  conn->Host = Host;
  conn->Port = Port;
  conn->UseTls = Tls;
  conn->PinnedCert = PinnedCert;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    if (Stopping) return;
    conn->Serial = NextSerial++;
    if (Attempt) ShutDownLocked(*Attempt);  // one connection at a time
    Attempt = conn;
    // From here until the new connection is up, Send finds no connection instead of writing to the
    // old one.
    Current.reset();
  }
  WakeIo();
  auto done = std::make_shared<std::atomic<bool>>(false);
  Workers.push_back(Worker{std::thread([this, conn, done] {
                             Connect(conn);
                             done->store(true);
                           }),
                           done});
}

// The login data is kept, not used up: SendFirstRequest reads it after the connection is made, and
// again after each Restart.
void CSocket::StartSocket(int connectType, std::string userName, std::string password, std::string token,
                          bool remember) {
  ConnectType = connectType;
  UserName = std::move(userName);
  Password = std::move(password);
  Token = std::move(token);
  Remember = remember;
  StartWorker();
}

void CSocket::Connect(std::shared_ptr<Connection> Conn) {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    // The attempt may have been closed or replaced before this thread got to run.
    if (Conn->Closed) return;
    Active = false;
  }

  std::string failure;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string port = std::to_string(Conn->Port);
  const int gai = ::getaddrinfo(Conn->Host.c_str(), port.c_str(), &hints, &list);
  bool connected = false;
  if (gai != 0) {
    failure = std::string("name lookup failed: ") + ::gai_strerror(gai);
  } else {
    // Tries the addresses, IPv4 or IPv6, in the resolver's order until one connects.
    for (addrinfo* ai = list; ai != nullptr && !connected; ai = ai->ai_next) {
      const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
      if (fd < 0) {
        failure = ErrnoText(errno);
        continue;
      }
      // Set before connect, because TCP settles the window scale while connecting.
      const int rcv = CCommon::MAX_BUFFER_LENGTH;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
      {
        std::lock_guard<std::mutex> lock(Mutex);
        // Close could not shut this socket down, since Fd was not yet set, so it is closed here.
        // Once Fd is set under the lock, Close can reach it.
        if (Conn->Closed) {
          ::close(fd);
          break;
        }
        Conn->Fd = fd;
      }
      int err = 0;
      if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) err = errno;
      if (err == EINPROGRESS) {
        // The limit holds for each address: two that never answer take twice ConnectTimeoutMs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
        // Stays the result if the loop runs out of time; each other way out of the loop overwrites
        // it.
        err = ETIMEDOUT;
        while (std::chrono::steady_clock::now() < deadline) {
          pollfd p{fd, POLLOUT, 0};
          // Waits in slices of 100 ms so that a Close or shutdown is noticed soon, not only at the
          // deadline.
          const int r = ::poll(&p, 1, 100);
          {
            std::lock_guard<std::mutex> lock(Mutex);
            if (Conn->Closed || Stopping) {
              err = ECANCELED;
              break;
            }
          }
          if (r > 0) {
            socklen_t len = sizeof err;
            // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded
            // (0) or why it failed.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            break;
          }
          if (r < 0 && errno != EINTR) {
            err = errno;
            break;
          }
        }
      }
      if (err == 0) {
        connected = true;
        // Sends small packets at once instead of holding them back to be merged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      } else {
        failure = ErrnoText(err);
        {
          std::lock_guard<std::mutex> lock(Mutex);
          // Cleared under the lock before the close, so that Close cannot shut down a number the
          // system has already given to another socket.
          Conn->Fd = -1;
        }
        ::close(fd);
      }
    }
    ::freeaddrinfo(list);
  }

  bool tlsFailed = false, certRefused = false;
  if (connected && Conn->UseTls && !Handshake(Conn, failure, certRefused)) {
    connected = false;
    tlsFailed = true;
  }

  if (!connected) {
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      // A closed attempt was cancelled or replaced, so its failure is neither shown nor logged.
      if (!Conn->Closed) {
        ShutDownLocked(*Conn);
        Active = false;
        // An empty text makes ProcessQueue show its general message; the TLS cases have their own.
        // It is set before the flag that announces it.
        FailText = !tlsFailed ? "" : certRefused ? kCertificateRefused : kSecureConnectFailed;
        IsConnectFail = true;
        report = true;
      }
    }
    if (report)
      host::LogDebug("Connect failed: " + (failure.empty() ? std::string("no address") : failure) +
                     (Conn->UseTls ? " (tls://" + Conn->Host + ":" + std::to_string(Conn->Port) + ")" : ""));
    return;
  }

  // Start the first read (hand the socket to the I/O thread), then report the connection.
  {
    std::lock_guard<std::mutex> lock(Mutex);
    // Checked under the same lock that publishes the connection, so one closed during the
    // handshake never becomes current.
    if (Conn->Closed || Stopping) return;
    PendingReads.push_back(Conn);
    Current = Conn;
    ForceDisconnect = false;
    Active = true;
    IsOnConnect = true;
  }
  WakeIo();
  host::LogDebug("OnConnect");
}

// On failure it fills Failure for the log and sets CertRefused when the certificate check is the
// cause, which selects the text the player sees. Conn->Fd must already be connected.
bool CSocket::Handshake(const std::shared_ptr<Connection>& Conn, std::string& Failure, bool& CertRefused) {
  ERR_clear_error();
  // SSL_new takes its own reference, so the context may be released when this function returns.
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  BIO_METHOD* method = SocketBio();
  if (!ctx || !method) {
    Failure = "TLS cannot start: " + TlsReason();
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  // Frames carry their own length, so a stream cut without a TLS close is just a lost connection.
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  // With this mode the handshake itself fails on a certificate that does not verify.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  if (Conn->PinnedCert.empty()) {
    if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
      CertRefused = true;
      Failure = "the system's certificate store cannot be loaded: " + TlsReason();
      return false;
    }
  } else {
    std::string pem, error;
    const auto read = host::ReadRegularFile(Conn->PinnedCert, 1 << 20, pem, error);
    if (read != host::ReadResult::Ok) {
      if (read == host::ReadResult::Missing) error = "no such file";
      CertRefused = true;
      Failure = "the pinned certificate " + Conn->PinnedCert + " cannot be read: " + error;
      return false;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(ctx.get());
    int count = 0;
    BIO* mem = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    // Reads each certificate in the file until no further PEM block is found. The last, failing
    // read leaves an error behind, which is why the queue is cleared after the loop. The system's
    // store is not loaded on this path, so only these certificates count.
    while (X509* cert = mem ? PEM_read_bio_X509(mem, nullptr, nullptr, nullptr) : nullptr) {
      if (X509_STORE_add_cert(store, cert) == 1) ++count;
      // The store holds its own reference, so ours is dropped whether or not the add worked.
      X509_free(cert);
    }
    BIO_free(mem);
    ERR_clear_error();
    if (count == 0) {
      CertRefused = true;
      Failure = "no PEM certificate in the pinned certificate file " + Conn->PinnedCert;
      return false;
    }
    // The pinned certificate is trusted as it stands, also when it is the server's own and no root.
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx.get()), X509_V_FLAG_PARTIAL_CHAIN);
  }
  SSL* ssl = SSL_new(ctx.get());
  BIO* bio = BIO_new(method);
  if (!ssl || !bio) {
    if (ssl) SSL_free(ssl);
    if (bio) BIO_free(bio);
    Failure = "TLS cannot start: " + TlsReason();
    return false;
  }
  Conn->Ssl = ssl;  // freed with the connection
  // The pointer value is the descriptor itself, not an address; FdOf turns it back.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(Conn->Fd)));
  // The SSL object now owns the BIO, so it must not be freed separately from here on.
  SSL_set_bio(ssl, bio, bio);
  // Partial writes let Send carry on from the count already accepted.
  SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  const bool ip = IsIpLiteral(Conn->Host);
  // The server-name extension is defined for host names only, so an IP literal is left out of it
  // and checked against the certificate's addresses instead.
  if (!ip) SSL_set_tlsext_host_name(ssl, Conn->Host.c_str());
  const int named = ip ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), Conn->Host.c_str())
                       : SSL_set1_host(ssl, Conn->Host.c_str());
  if (named != 1) {
    CertRefused = true;
    Failure = "the server name " + Conn->Host + " cannot be checked against a certificate";
    return false;
  }
  SSL_set_connect_state(ssl);
  // A fresh limit, apart from the time already spent on connecting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int r = SSL_do_handshake(ssl);
    if (r == 1) break;
    const int e = SSL_get_error(ssl, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (std::chrono::steady_clock::now() >= deadline) {
        Failure = "TLS handshake timed out";
        return false;
      }
      pollfd p{Conn->Fd, static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
      ::poll(&p, 1, 100);
      std::lock_guard<std::mutex> lock(Mutex);
      if (Conn->Closed || Stopping) {
        Failure = "cancelled";
        return false;
      }
      continue;
    }
    // Looked at before the error kind, because a refused certificate also arrives as SSL_ERROR_SSL
    // and would otherwise be logged as a plain handshake failure.
    const long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) {
      CertRefused = true;
      Failure = std::string("certificate refused: ") + X509_verify_cert_error_string(verify);
      ERR_clear_error();
    } else if (e == SSL_ERROR_SSL) {
      Failure = "TLS handshake failed: " + TlsReason();
    } else {
      Failure = "TLS handshake failed: the server closed the connection";
      ERR_clear_error();
    }
    return false;
  }
  host::LogDebug(std::string("TLS: ") + SSL_get_version(ssl) + ", certificate of " + Conn->Host + " verified" +
                 (Conn->PinnedCert.empty() ? "" : " against the pinned one"));
  return true;
}

// Caller holds the mutex. Only the first loss of an open connection has an effect, so the reader
// and a sender failing together raise one popup. Current is cleared only if it is still this
// connection.
void CSocket::MarkLost(const std::shared_ptr<Connection>& Conn) {
  if (Conn->Closed || Conn->Lost) return;
  Conn->Lost = true;
  Active = false;
  IsDisconnect = true;
  if (Current == Conn) Current.reset();
}

// The reading list belongs to this thread alone. fds[0] is the wake descriptor and fds[i + 1]
// belongs to reading[i].
void CSocket::IoLoop() {
  std::vector<std::shared_ptr<Connection>> reading;
  std::vector<pollfd> fds;
  for (;;) {
    bool paused = false;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Stopping) return;
      for (auto& c : PendingReads) reading.push_back(std::move(c));
      PendingReads.clear();
      // A shut-down socket stays ready for ever, so leaving it in the list would make the loop
      // spin.
      std::erase_if(reading, [](const std::shared_ptr<Connection>& c) { return c->Closed || c->Lost; });
      // ProcessQueue (or Close) wakes this thread once the queue is short again.
      paused = ReadPaused = PacketList.size() >= static_cast<std::size_t>(MAX_PACKET);
    }
    fds.clear();
    fds.push_back(pollfd{WakeFd, POLLIN, 0});
    bool buffered = false;
    // While paused only the wake descriptor is polled. Unread bytes stay in the kernel, and TCP
    // slows the server down.
    if (!paused)
      for (auto& c : reading) {
        // POLLOUT only on demand: a socket is writable nearly all the time, so asking for it
        // always would keep poll from waiting.
        fds.push_back(pollfd{c->Fd, static_cast<short>(POLLIN | (c->ReadWantsWrite ? POLLOUT : 0)), 0});
        buffered = buffered || c->Buffered;
      }
    // Bytes held in the TLS layer raise no event, so poll must not wait while there are some.
    const int r = ::poll(fds.data(), fds.size(), buffered ? 0 : -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      host::LogDebug("I/O thread: poll failed: " + ErrnoText(errno));
      // Keeps a poll that goes on failing from using a whole core.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (fds[0].revents != 0) {
      std::uint64_t v = 0;
      [[maybe_unused]] auto n = ::read(WakeFd, &v, sizeof v);
    }
    std::vector<std::shared_ptr<Connection>> keep;
    for (std::size_t i = 0; i < reading.size(); ++i) {
      // The order of the tests matters: when paused, fds has no entry for the connection, so
      // paused must be tested first. A connection leaves the list when OnReadable returns false.
      if (paused || (fds[i + 1].revents == 0 && !reading[i]->Buffered) || OnReadable(reading[i]))
        keep.push_back(reading[i]);
    }
    reading.swap(keep);
  }
}

// Returns false when the connection should no longer be read. Packets are gathered without the
// lock and queued together at the end.
bool CSocket::OnReadable(const std::shared_ptr<Connection>& Conn) {
  std::vector<CPacket> packets;
  std::string ended;  // set: the stream ended or failed (why)
  bool bad = false;
  std::size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    // Only this thread adds packets, so the queue can only have become shorter since and the count
    // errs on the full side.
    queued = PacketList.size();
  }
  // A TLS record can hold more than the framer takes at once. Reading goes on while the record has
  // bytes left and the queue has room; what stays buffered is read on the next turn of the I/O loop
  // (poll cannot see it), so the queue bound is the same as for a plain stream.
  for (bool more = true; more && !bad && ended.empty() && queued + packets.size() < static_cast<std::size_t>(MAX_PACKET);) {
    more = false;
    auto space = Conn->Framer.FreeSpace();
    if (space.empty()) {  // buffer full without a complete frame: nothing more can be read
      std::lock_guard<std::mutex> lock(Mutex);
      MarkLost(Conn);
      return false;
    }
    ssize_t n = -1;
    if (Conn->Ssl) {
      std::lock_guard<std::mutex> tls(Conn->TlsMutex);
      ERR_clear_error();
      errno = 0;
      const int r = SSL_read(Conn->Ssl, space.data(), static_cast<int>(std::min<std::size_t>(space.size(), INT_MAX)));
      const int e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(Conn->Ssl, r);
      Conn->ReadWantsWrite = e == SSL_ERROR_WANT_WRITE;
      Conn->Buffered = SSL_pending(Conn->Ssl) > 0;
      if (r > 0) {
        n = r;
        more = Conn->Buffered;
      } else if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && errno == 0)) {
        ended = "stream closed";
      } else if (e == SSL_ERROR_SYSCALL) {
        ended = ErrnoText(errno);
      } else if (e == SSL_ERROR_SSL) {
        ended = "TLS: " + TlsReason();
      }
    } else {
      n = ::recv(Conn->Fd, space.data(), space.size(), 0);
      if (n == 0) ended = "stream closed";
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ended = ErrnoText(errno);
    }
    // A TLS read that needs more data leaves n at -1 and ended empty, so the connection is kept.
    if (n <= 0) break;  // nothing more now, or ended
    Conn->Framer.Commit(static_cast<std::size_t>(n));
    CPacket packet;
    CPacketFramer::EResult res;
    while ((res = Conn->Framer.GetPacketFromBuffer(packet)) == CPacketFramer::EResult::Packet) packets.push_back(packet);
    // Packets cut before the bad frame are still queued below.
    bad = res == CPacketFramer::EResult::Error;
  }
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    // Packets from a closed connection are dropped so that they do not reach its successor.
    if (!Conn->Closed) {
      for (auto& p : packets) PacketList.push_back(std::move(p));
      if (bad || !ended.empty()) {
        report = !Conn->Lost;
        MarkLost(Conn);
      }
    }
  }
  if (report) host::LogDebug(bad ? std::string("Read failed: bad frame length") : "Read ended: " + ended);
  return !bad && ended.empty();
}

// Blocks the caller until the whole frame is accepted by the socket or the send fails.
void CSocket::Send(const CPacket& Packet) {
  if (!Packet.IsSendable()) {
    host::LogDebug("Send refused: " + CCommon::GetPacketName(Packet.Id) + " - Length = " + std::to_string(Packet.Length) +
              (Packet.Overflow ? " (overflow)" : ""));
    return;
  }
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    // The copy keeps the connection alive while sending, even if Close lets go of Current
    // meanwhile.
    conn = Current;
    if (!conn) {
      Active = false;
      IsDisconnect = true;
    }
  }
  if (!conn) {
    host::LogDebug("Send failed: not connected");
    return;
  }
  const std::vector<std::uint8_t> frame = Packet.ToFrame();
  std::size_t sent = 0;
  int err = 0;
  int readWaits = 0;
  // Each pass sends what is left: if 60 of 100 bytes are accepted, the next starts at offset 60
  // with 40 to go.
  while (sent < frame.size()) {
    ssize_t n = -1;
    bool wantRead = false;
    if (conn->Ssl) {
      // Held for one write only and released before any poll, so the I/O thread can read in
      // between.
      std::lock_guard<std::mutex> tls(conn->TlsMutex);
      ERR_clear_error();
      errno = 0;
      const int r = SSL_write(conn->Ssl, frame.data() + sent, static_cast<int>(std::min<std::size_t>(frame.size() - sent, INT_MAX)));
      const int e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(conn->Ssl, r);
      n = r;
      // Translates the TLS result into errno so that the code below serves both kinds of
      // connection.
      if (e == SSL_ERROR_WANT_WRITE) errno = EAGAIN;
      else if (e == SSL_ERROR_WANT_READ) wantRead = true;
      else if (e != SSL_ERROR_NONE && errno == 0) errno = EPIPE;
      ERR_clear_error();
    } else {
      n = ::send(conn->Fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    }
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (wantRead) {
      // The TLS layer must read before it can write; the I/O thread does the reading.
      if (++readWaits > 50) {
        // Fifty waits of at most 100 ms, about 5 s in all for one packet.
        err = ETIMEDOUT;
        break;
      }
      pollfd p{conn->Fd, POLLIN, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{conn->Fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, 5000);
      if (r > 0 && (p.revents & POLLOUT) != 0) continue;
      // No room within 5 s is a timeout; an event without POLLOUT means that the socket has
      // failed.
      err = r == 0 ? ETIMEDOUT : (r < 0 ? errno : EPIPE);
      break;
    }
    err = n < 0 ? errno : EPIPE;
    break;
  }
  // Part of the frame may already be out, and a new frame after it would be misread, so the whole
  // connection is given up.
  if (err != 0) {
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      report = !conn->Closed && !conn->Lost;
      MarkLost(conn);
    }
    if (report) host::LogDebug("Send failed: " + ErrnoText(err));
  }
}

// Sends the sign-in chosen in StartSocket. An unlisted ConnectType sends nothing.
void CSocket::SendFirstRequest() {
  CPacketHandler& handler = CPacketHandler::Instance();
  switch (ConnectType) {
    case CT_LOGIN:
      handler.RequestLogin(UserName, Password);
      break;
    case CT_LOGIN_FB:
      handler.RequestLoginFB(UserName, Password, Token);
      break;
    case CT_REGISTER:
      handler.RequestRegister(UserName, Password);
      break;
    case CT_AUTO_REGISTER:
      handler.RequestAutoRegister();
      NetLinks::LogEvent("PoolRegister", 1);
      break;
    default:
      break;
  }
}

// Each call handles the pending flags first and then at most one packet, so it has to be called
// repeatedly. exchange takes each event exactly once.
void CSocket::ProcessQueue() {
  if (IsOnConnect.exchange(false)) {
    // The match logic is main-thread state, so the new connection clears it here, before any of the
    // connection's packets is dispatched.
    CGlobal::GameLogic.reset();
    CPacketHandler::Instance().Clear();
    SendFirstRequest();
  }
  if (IsConnectFail.exchange(false)) {
    // Lets the next Restart go to another server. A connection lost later does not set this, so a
    // reconnect then tries the same server.
    MoveOn = true;
    CGlobal::IsFirstLogin = true;
    CGlobal::ClientStage = CCommon::CS_BEFORE_LOGIN;
    std::string text;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      text.swap(FailText);
    }
    // Also clears IsDisconnect, so the block below does not add a second popup for the same
    // failure.
    Close();
    NetLinks::ShowPopupReconnect(text.empty() ? "Cannot connect to server" : text);
  }
  if (IsDisconnect.exchange(false)) {
    host::LogDebug("IsDisconnect");
    // ForceDisconnect is set by Close, so a connection ended on purpose shows no popup.
    if (!ForceDisconnect) NetLinks::ShowPopupReconnect("Connection was interrupted. Please try again");
  }
  std::optional<CPacket> packet;
  bool resume = false;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    if (!PacketList.empty()) {
      packet.emplace(std::move(PacketList.front()));
      PacketList.pop_front();
    }
    // Taking one packet from a queue of exactly MAX_PACKET is enough to resume. The flag is
    // cleared under the lock, so each pause is ended by one wake.
    resume = ReadPaused && PacketList.size() < static_cast<std::size_t>(MAX_PACKET);
    if (resume) ReadPaused = false;
  }
  if (resume) WakeIo();
  // Dispatched without the lock: a handler may call Close().
  if (packet) CPacketHandler::Instance().OnReceive(&*packet);
}

// Does not wait for a worker still connecting: it sees Closed and ends by itself. Queued packets
// and pending events are discarded, so nothing of the old connection is handled afterwards.
void CSocket::Close() {
  host::LogDebug("close socket");
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Active = false;
    IsOnConnect = false;
    IsConnectFail = false;
    IsNoConnect = false;
    IsDisconnect = false;
    ForceDisconnect = true;
    PacketList.clear();
    if (Attempt) ShutDownLocked(*Attempt);
    Attempt.reset();
    Current.reset();
  }
  WakeIo();
}

void CSocket::Restart() {
  Close();
  if (Servers.size() > 1 && MoveOn) {
    // Wraps round: with three servers, index 2 is followed by 0.
    ServerIndex = (ServerIndex + 1) % Servers.size();
    Host = Servers[ServerIndex].first;
    Port = Servers[ServerIndex].second;
    host::Log("Connection: trying server " + Host + ":" + std::to_string(Port));
  }
  // One failed connect moves on by one server only.
  MoveOn = false;
  StartWorker();
}

// Raises the same flag as a failed worker; the popup follows at the next ProcessQueue.
void CSocket::OnConnectFail() {
  Active = false;
  IsConnectFail = true;
}

void CSocket::OnDisconnect() {
  Active = false;
  IsDisconnect = true;
}

std::size_t CSocket::QueueSize() {
  // The I/O thread may be adding packets at the same time.
  std::lock_guard<std::mutex> lock(Mutex);
  return PacketList.size();
}
