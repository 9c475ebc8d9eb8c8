// The single connection to the game server.
//
// Threads:
//  * a connection worker per StartSocket/Restart: resolves, connects, hands the socket to the I/O
//    thread for its first read, raises IsOnConnect (or IsConnectFail), then ends;
//  * one I/O completion thread (for the whole process): read completions, strictly one after another,
//    frame the bytes (CPacketFramer) and append packets to PacketList;
//  * the main thread: ProcessQueue, Send, Close, Restart, StartSocket.
// PacketList is guarded by one mutex (Mutex); the status flags are atomics. Background threads set a
// flag or touch the queue only under Mutex and only while their connection has not been closed, so a
// completion of a closed connection changes nothing (no flag, no queue entry, nothing of a newer
// connection). Each connection has its own receive buffer.
// A TLS connection (SetTls) does its handshake and certificate check on the worker, before it counts
// as connected; a failed check is a failed connect (never a fall-back to plain). Its TLS state is
// used by the I/O thread (reads) and the main thread (Send), one at a time under the connection's own
// lock, which guards nothing else.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/packet.h"
#include "net/protocol.h"

class CSocket {
 public:
  static constexpr int CT_NONE = 0;
  static constexpr int CT_LOGIN = 1;
  static constexpr int CT_LOGIN_FB = 2;
  static constexpr int CT_REGISTER = 3;
  static constexpr int CT_AUTO_REGISTER = 4;
  // Reading pauses while this many packets wait for dispatch (one read can add up to a buffer's
  // worth on top): the server's stream waits in the kernel instead of growing the queue without end.
  static constexpr int MAX_PACKET = 100;

  static CSocket& Instance();

  CSocket();
  ~CSocket();
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // Server endpoint for the next connect (main thread). The host is a setting of the caller.
  void SetServer(std::string Host, int Port = CCommon::SERVER_PORT);
  // Further nodes of the same cluster: a Restart after an attempt that could not connect moves to
  // the next one in turn, so a client whose node is gone finds another (a lost connection is first
  // tried again on the same node, where a running match is).
  void SetMoreServers(std::vector<std::pair<std::string, int>> More);
  const std::string& ServerHost() const { return Host; }
  int ServerPort() const { return Port; }
  // TLS for the next connect: the server's certificate is checked against PinnedCertFile (PEM; any
  // certificate in it is trusted, chain or leaf) or, when that is empty, the system's store; the
  // host name must match in both cases.
  void SetTls(bool Enabled, std::string PinnedCertFile = {});
  bool UsesTls() const { return Tls; }
  const std::string& PinnedCertFile() const { return PinnedCert; }
  // Time a connect attempt (and its TLS handshake) may take before it counts as failed.
  void SetConnectTimeoutMs(int Ms) { ConnectTimeoutMs = Ms; }

  // Stores the values and starts a connection worker. A connection that is still open is replaced.
  void StartSocket(int connectType, std::string userName, std::string password, std::string token, bool remember);
  // Writes the frame. Any failure (no connection, stream error) marks the connection lost
  // (Active false, IsDisconnect true); nothing is thrown and the packet is dropped. A packet that is
  // not sendable (overflowed while building) is refused and logged; the connection is untouched.
  void Send(const CPacket& Packet);
  // Once per fixed step on the main thread: connection events, then at most one packet dispatched.
  void ProcessQueue();
  void Close();
  // Close(), then connect again with the same connect type, credentials and endpoint.
  void Restart();

  void OnConnectFail();
  void OnDisconnect();

  // Packets waiting for dispatch (tests and diagnostics).
  std::size_t QueueSize();

  int ConnectType = CT_NONE;
  int sockfd = -1;  // not used
  std::atomic<bool> Active{false};
  std::atomic<bool> ForceDisconnect{false};
  // Credentials for the first request after connecting; memory only, never logged.
  std::string UserName, Password, Token;
  bool Remember = false;
  std::atomic<bool> IsOnConnect{false};
  std::atomic<bool> IsConnectFail{false};
  std::atomic<bool> IsNoConnect{false};
  std::atomic<bool> IsDisconnect{false};

 private:
  struct Connection;

  void Connect(std::shared_ptr<Connection> Conn);  // worker thread entry
  void IoLoop();
  bool OnReadable(const std::shared_ptr<Connection>& Conn);  // false: stop reading this connection
  void MarkLost(const std::shared_ptr<Connection>& Conn);    // under Mutex
  void StartWorker();
  void ReapWorkers();
  void WakeIo();
  void SendFirstRequest();
  bool Handshake(const std::shared_ptr<Connection>& Conn, std::string& Failure, bool& CertRefused);  // worker

  std::string Host = "127.0.0.1";
  int Port = CCommon::SERVER_PORT;
  std::vector<std::pair<std::string, int>> Servers;  // every node, the first one given first (main thread)
  std::size_t ServerIndex = 0;
  bool MoveOn = false;  // the last attempt could not connect (main thread)
  int ConnectTimeoutMs = 10000;
  bool Tls = false;
  std::string PinnedCert;

  std::mutex Mutex;                    // PacketList, Attempt, Current, PendingReads, Stopping, ReadPaused
  std::deque<CPacket> PacketList;
  std::shared_ptr<Connection> Attempt;  // the last connection started (connecting or connected)
  std::shared_ptr<Connection> Current;  // the connected one, for Send
  std::vector<std::shared_ptr<Connection>> PendingReads;  // handed to the I/O thread for its first read
  bool Stopping = false;
  bool ReadPaused = false;  // the I/O thread is not reading because the queue is full
  std::uint64_t NextSerial = 1;
  std::string FailText;  // under Mutex: what the player is told about the last failed connect

  struct Worker {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  std::vector<Worker> Workers;  // main thread only
  int WakeFd = -1;
  std::thread IoThread;
};
