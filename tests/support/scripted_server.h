// A scripted game server for tests: listens on 127.0.0.1 on an ephemeral port, accepts one client,
// records what the client sends byte for byte and sends whatever the test scripts (whole frames,
// frames cut into chunks, several frames in one write, bad length fields), and can drop the client.
// Every wait is bounded, so a broken client makes a test fail, never hang.
// Single-threaded: all calls come from the test's thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rackmoor::wire {
class CPacket;  // one protocol message (wire/packet.h)
}  // namespace rackmoor::wire
using CPacket = rackmoor::wire::CPacket;

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
using Millis = std::chrono::milliseconds;

struct RecordedFrame {
  std::int32_t Length = 0;
  std::int32_t Id = 0;
  Bytes Payload;  // Length - 8 bytes
  Bytes Raw;      // header and payload as received
};

class ScriptedServer {
 public:
  explicit ScriptedServer(Millis DefaultTimeout = Millis(5000));
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const { return PortNumber; }

  // Speaks TLS with the certificate and key (PEM files) from the next client on: WaitForClient
  // completes the handshake (false when it fails); frames and bytes are then the decrypted stream.
  // Ignores SIGPIPE for the test process (OpenSSL writes to the socket with write()).
  void UseTls(const std::string& CertFile, const std::string& KeyFile);

  // Accepts the next client (dropping a previous one). False on time-out.
  bool WaitForClient(std::optional<Millis> Timeout = std::nullopt);
  bool HasClient() const { return ClientFd >= 0; }

  // The next complete frame the client sent, in order; nullopt on time-out or when the client
  // closed before completing one.
  std::optional<RecordedFrame> NextFrame(std::optional<Millis> Timeout = std::nullopt);
  // Waits until the client has closed its side (read end); false on time-out.
  bool WaitForClientClose(std::optional<Millis> Timeout = std::nullopt);
  // True when the client sent nothing more (no frame, no partial bytes) for the whole duration.
  bool ExpectSilence(Millis Duration);
  // Everything received from the current client so far (frames already taken included).
  const Bytes& ReceivedBytes() const { return Received; }

  bool Send(std::span<const std::uint8_t> Data);
  bool SendFrame(std::int32_t Id, std::span<const std::uint8_t> Payload);
  bool SendPacket(const CPacket& Packet);
  // Sends Data cut at the given chunk sizes (the rest, if any, as a last chunk), pausing between
  // chunks so that the client sees them as separate reads.
  bool SendChunks(std::span<const std::uint8_t> Data, const std::vector<std::size_t>& Sizes, Millis Pause = Millis(30));

  // Drops the client connection (the client's read ends).
  void CloseClient();
  // Stops accepting (later connects are refused).
  void StopListening();

  static Bytes MakeFrame(std::int32_t Id, std::span<const std::uint8_t> Payload);
  // A frame whose length field is Length whatever the payload (for bad-length tests).
  static Bytes MakeFrame(std::int32_t Length, std::int32_t Id, std::span<const std::uint8_t> Payload);
  static Bytes Concat(std::initializer_list<Bytes> Parts);

 private:
  bool ReadSome(Millis Timeout);  // false on time-out or client close
  std::optional<RecordedFrame> TakeFrame();
  bool SendSome(const std::uint8_t* Data, std::size_t Size, std::size_t& Sent);
  struct Tls;

  Millis DefaultTimeout;
  int ListenFd = -1;
  int ClientFd = -1;
  int PortNumber = 0;
  bool ClientClosed = false;
  Bytes Received;
  std::size_t Taken = 0;  // bytes of Received already returned as frames
  std::unique_ptr<Tls> Secure;
};

// Calls Step until Done is true or Timeout passes (pausing 1 ms between calls). Returns Done().
bool PumpUntil(const std::function<bool()>& Done, const std::function<void()>& Step, Millis Timeout = Millis(5000));

}  // namespace testsupport
