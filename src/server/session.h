// One client connection: reads and frames requests, dispatches them on its own strand (one at a
// time, never concurrently with itself, in parallel with other connections), and writes answers
// through a bounded send queue. Store work is handed to the store's thread and its continuation comes
// back to this strand after the commit, so nothing here waits on disk. A plain and a TLS connection
// run the same code: only the byte stream differs (the TLS one first completes its handshake).
#pragma once
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/config.h"
#include "server/dispatch.h"
#include "server/metrics.h"
#include "server/services.h"
#include "wire/framer.h"

namespace rackmoor::server {

class Session : public std::enable_shared_from_this<Session> {
 public:
  using Strand = asio::strand<asio::any_io_executor>;
  using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

  Session(asio::ip::tcp::socket Socket, Services& Core, const DispatchTable& Table, const Limits& Net);
  // A TLS connection: the handshake must end within HandshakeLimit, then it is served like a plain one.
  Session(asio::ip::tcp::socket Socket, asio::ssl::context& Tls, std::chrono::milliseconds HandshakeLimit,
          Services& Core, const DispatchTable& Table, const Limits& Net);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start();
  // Stops reading requests; answers still due go out. Any thread.
  void Drain();

  // ---- On the strand (handlers and continuations) ----
  // Queues one frame. A packet that is not sendable is dropped with a log line; a queue past its
  // bound closes the connection (a reader that slow cannot be served without unbounded memory).
  void Send(const CPacket& Packet);
  // Send from another connection's strand (an invitation): the frame is handed to this strand.
  void Deliver(const CPacket& Packet);
  // Closes the connection once; Reason goes to the log. Any thread.
  void Close(std::string Reason);
  bool IsClosed() const { return Closed; }

  bool SignedIn() const { return Account != 0; }
  AccountId AccountOf() const { return Account; }
  int ClientId() const { return Client; }
  const std::string& UserName() const { return Name; }
  // Marks the connection signed in as Id (after the password or token was verified). OpenMatch:
  // whether the store, read for the sign-in, holds a game of the account to resume (unknown: looked up).
  void SignIn(AccountId Id, std::string UserName, std::optional<bool> OpenMatch = std::nullopt);

  // Counts an error, and logs it the first time its kind happens on this connection.
  void Fault(ErrorKind Kind, const std::string& Why);

  // Runs Work(StoreTx&) -> T on the store's thread; Then(Session&, std::optional<T>) runs on this strand
  // once the unit is committed (nullopt: rolled back). Skipped when the connection has closed by then.
  template <class T, class W, class F>
  void Run(W&& Work, F&& Then) {
    Submit<T>(false, std::forward<W>(Work), std::forward<F>(Then));
  }
  // As Run, for Work that only reads (Store::SubmitRead): on a shared database it costs fewer round
  // trips; Work must not write.
  template <class T, class W, class F>
  void RunRead(W&& Work, F&& Then) {
    Submit<T>(true, std::forward<W>(Work), std::forward<F>(Then));
  }
  // Runs Fn on this strand after Delay (used to slow repeated failed logins).
  void After(std::chrono::milliseconds Delay, std::function<void()> Fn);

  int FailedLogins = 0;
  int Registrations = 0;
  // State other families keep per connection (e.g. the match code's seat), owned by the session.
  std::shared_ptr<void> MatchState;

 private:
  template <class T, class W, class F>
  void Submit(bool Read, W&& Work, F&& Then) {
    auto result = std::make_shared<std::optional<T>>();
    auto self = shared_from_this();
    ++InFlight;
    auto unit = [result, work = std::forward<W>(Work)](StoreTx& tx) mutable { result->emplace(work(tx)); };
    auto finish = [self, result, then = std::forward<F>(Then)](bool ok) mutable {
      asio::post(self->Exec, [self, result, ok, then = std::move(then)]() mutable {
        --self->InFlight;
        if (!ok) {
          result->reset();
          self->Fault(ErrorKind::StoreFailed, "a store unit was rolled back");
        }
        if (!self->Closed) {
          ++self->Batching;
          then(*self, std::move(*result));
          --self->Batching;
          self->WriteMore();
        }
        self->MaybeFinishDrain();
      });
    };
    if (Read) {
      Core.Db.SubmitRead(std::move(unit), std::move(finish));
    } else {
      Core.Db.Submit(std::move(unit), std::move(finish));
    }
  }

  void Begin();  // after the connection (and its TLS handshake) is up
  void ReadMore();
  void OnRead(const asio::error_code& Ec, std::size_t N);
  void Dispatch(CPacket& Packet);
  bool TakeToken();
  void WriteMore();
  void ArmIdle();
  void CloseNow(const std::string& Reason);
  void MaybeFinishDrain();

  asio::ip::tcp::socket& Lowest();

  std::variant<asio::ip::tcp::socket, TlsStream> Stream;
  Strand Exec;
  Services& Core;
  const DispatchTable& Table;
  const Limits& Net;
  wire::CPacketFramer Framer;

  std::chrono::milliseconds HandshakeLimit{0};
  std::vector<std::uint8_t> Joined;  // TLS: the frames of one write in one buffer, so one record each write

  std::deque<std::vector<std::uint8_t>> Out;
  std::size_t OutBytes = 0;
  bool Writing = false;
  // Inside a handler or a run of received frames: answers queue up and go out in one write after it.
  int Batching = 0;

  asio::steady_timer Idle;
  std::chrono::steady_clock::time_point LastRequest;
  double Tokens = 0;
  std::chrono::steady_clock::time_point LastRefill;
  int DroppedInARow = 0;

  AccountId Account = 0;
  int Client = 0;
  std::string Name;
  int InFlight = 0;
  std::atomic<bool> Closed{false};  // read by the stopping thread
  bool Draining = false;
  bool Reading = false;
  bool Handshaking = false;  // TLS: the handshake has not finished yet
  std::bitset<static_cast<int>(ErrorKind::Count)> Logged;
  std::string Peer;
};

}  // namespace rackmoor::server
