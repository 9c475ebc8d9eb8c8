#include "net/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "host/log.h"
#include "net/framer.h"
#include "model/global.h"
#include "net/net_links.h"
#include "net/packet_handler.h"

struct CSocket::Connection {
  std::uint64_t Serial = 0;
  std::string Host;
  int Port = 0;
  int Fd = -1;          // changed and shut down only under CSocket::Mutex; closed by the destructor
  bool Closed = false;  // under CSocket::Mutex: closed or replaced; its events change nothing
  bool Lost = false;    // under CSocket::Mutex: loss already reported once
  CPacketFramer Framer;  // the I/O thread's, once the first read has been started

  ~Connection() {
    if (Fd >= 0) ::close(Fd);
  }
};

namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

// Marks a connection closed and wakes every thread blocked on its socket. Caller holds the mutex.
template <class Conn>
void ShutDownLocked(Conn& c) {
  c.Closed = true;
  if (c.Fd >= 0) ::shutdown(c.Fd, SHUT_RDWR);
}

}  // namespace

CSocket& CSocket::Instance() {
  static CSocket instance;
  return instance;
}

CSocket::CSocket() {
  WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  IoThread = std::thread([this] { IoLoop(); });
}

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
  Servers.emplace_back(Host, Port);
  for (auto& s : More) Servers.push_back(std::move(s));
}

void CSocket::WakeIo() {
  if (WakeFd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(WakeFd, &one, sizeof one);
}

void CSocket::ReapWorkers() {
  for (auto it = Workers.begin(); it != Workers.end();) {
    if (it->Done->load()) {
      it->Thread.join();
      it = Workers.erase(it);
    } else {
      ++it;
    }
  }
}

void CSocket::StartWorker() {
  ReapWorkers();
  auto conn = std::make_shared<Connection>();
  conn->Host = Host;
  conn->Port = Port;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    if (Stopping) return;
    conn->Serial = NextSerial++;
    if (Attempt) ShutDownLocked(*Attempt);  // one connection at a time
    Attempt = conn;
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
    for (addrinfo* ai = list; ai != nullptr && !connected; ai = ai->ai_next) {
      const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
      if (fd < 0) {
        failure = ErrnoText(errno);
        continue;
      }
      const int rcv = CCommon::MAX_BUFFER_LENGTH;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
      {
        std::lock_guard<std::mutex> lock(Mutex);
        if (Conn->Closed) {
          ::close(fd);
          break;
        }
        Conn->Fd = fd;
      }
      int err = 0;
      if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) err = errno;
      if (err == EINPROGRESS) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
        err = ETIMEDOUT;
        while (std::chrono::steady_clock::now() < deadline) {
          pollfd p{fd, POLLOUT, 0};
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
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      } else {
        failure = ErrnoText(err);
        {
          std::lock_guard<std::mutex> lock(Mutex);
          Conn->Fd = -1;
        }
        ::close(fd);
      }
    }
    ::freeaddrinfo(list);
  }

  if (!connected) {
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (!Conn->Closed) {
        Conn->Closed = true;
        Active = false;
        IsConnectFail = true;
        report = true;
      }
    }
    if (report) host::LogDebug("Connect failed: " + (failure.empty() ? std::string("no address") : failure));
    return;
  }

  // Start the first read (hand the socket to the I/O thread), then report the connection.
  {
    std::lock_guard<std::mutex> lock(Mutex);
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

void CSocket::MarkLost(const std::shared_ptr<Connection>& Conn) {
  if (Conn->Closed || Conn->Lost) return;
  Conn->Lost = true;
  Active = false;
  IsDisconnect = true;
  if (Current == Conn) Current.reset();
}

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
      std::erase_if(reading, [](const std::shared_ptr<Connection>& c) { return c->Closed || c->Lost; });
      // ProcessQueue (or Close) wakes this thread once the queue is short again.
      paused = ReadPaused = PacketList.size() >= static_cast<std::size_t>(MAX_PACKET);
    }
    fds.clear();
    fds.push_back(pollfd{WakeFd, POLLIN, 0});
    if (!paused)
      for (auto& c : reading) fds.push_back(pollfd{c->Fd, POLLIN, 0});
    const int r = ::poll(fds.data(), fds.size(), -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      host::LogDebug("I/O thread: poll failed: " + ErrnoText(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (fds[0].revents != 0) {
      std::uint64_t v = 0;
      [[maybe_unused]] auto n = ::read(WakeFd, &v, sizeof v);
    }
    std::vector<std::shared_ptr<Connection>> keep;
    for (std::size_t i = 0; i < reading.size(); ++i) {
      if (paused || fds[i + 1].revents == 0 || OnReadable(reading[i])) keep.push_back(reading[i]);
    }
    reading.swap(keep);
  }
}

bool CSocket::OnReadable(const std::shared_ptr<Connection>& Conn) {
  auto space = Conn->Framer.FreeSpace();
  if (space.empty()) {  // buffer full without a complete frame: nothing more can be read
    std::lock_guard<std::mutex> lock(Mutex);
    MarkLost(Conn);
    return false;
  }
  const ssize_t n = ::recv(Conn->Fd, space.data(), space.size(), 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  if (n <= 0) {
    const std::string why = n == 0 ? std::string("stream closed") : ErrnoText(errno);
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      report = !Conn->Closed && !Conn->Lost;
      MarkLost(Conn);
    }
    if (report) host::LogDebug("Read ended: " + why);
    return false;
  }
  Conn->Framer.Commit(static_cast<std::size_t>(n));
  std::vector<CPacket> packets;
  CPacket packet;
  CPacketFramer::EResult res;
  while ((res = Conn->Framer.GetPacketFromBuffer(packet)) == CPacketFramer::EResult::Packet) packets.push_back(packet);
  const bool bad = res == CPacketFramer::EResult::Error;
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    if (!Conn->Closed) {
      for (auto& p : packets) PacketList.push_back(std::move(p));
      if (bad) {
        report = !Conn->Lost;
        MarkLost(Conn);
      }
    }
  }
  if (report) host::LogDebug("Read failed: bad frame length");
  return !bad;
}

void CSocket::Send(const CPacket& Packet) {
  if (!Packet.IsSendable()) {
    host::LogDebug("Send refused: " + CCommon::GetPacketName(Packet.Id) + " - Length = " + std::to_string(Packet.Length) +
              (Packet.Overflow ? " (overflow)" : ""));
    return;
  }
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard<std::mutex> lock(Mutex);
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
  while (sent < frame.size()) {
    const ssize_t n = ::send(conn->Fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{conn->Fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, 5000);
      if (r > 0 && (p.revents & POLLOUT) != 0) continue;
      err = r == 0 ? ETIMEDOUT : (r < 0 ? errno : EPIPE);
      break;
    }
    err = n < 0 ? errno : EPIPE;
    break;
  }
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

void CSocket::ProcessQueue() {
  if (IsOnConnect.exchange(false)) {
    // The match logic is main-thread state, so the new connection clears it here, before any of the
    // connection's packets is dispatched.
    CGlobal::GameLogic.reset();
    CPacketHandler::Instance().Clear();
    SendFirstRequest();
  }
  if (IsConnectFail.exchange(false)) {
    MoveOn = true;
    CGlobal::IsFirstLogin = true;
    CGlobal::ClientStage = CCommon::CS_BEFORE_LOGIN;
    Close();
    NetLinks::ShowPopupReconnect("Cannot connect to server");
  }
  if (IsDisconnect.exchange(false)) {
    host::LogDebug("IsDisconnect");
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
    resume = ReadPaused && PacketList.size() < static_cast<std::size_t>(MAX_PACKET);
    if (resume) ReadPaused = false;
  }
  if (resume) WakeIo();
  // Dispatched without the lock: a handler may call Close().
  if (packet) CPacketHandler::Instance().OnReceive(&*packet);
}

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
    ServerIndex = (ServerIndex + 1) % Servers.size();
    Host = Servers[ServerIndex].first;
    Port = Servers[ServerIndex].second;
    host::Log("Connection: trying server " + Host + ":" + std::to_string(Port));
  }
  MoveOn = false;
  StartWorker();
}

void CSocket::OnConnectFail() {
  Active = false;
  IsConnectFail = true;
}

void CSocket::OnDisconnect() {
  Active = false;
  IsDisconnect = true;
}

std::size_t CSocket::QueueSize() {
  std::lock_guard<std::mutex> lock(Mutex);
  return PacketList.size();
}
