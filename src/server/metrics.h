// Counters for the operator, exported in the Prometheus text format on --metrics: connections,
// sign-ins, requests by message id, errors by kind and the store's latency. Lock-free increments.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "server/store.h"

namespace rackmoor::server {

enum class ErrorKind {
  BadFrame,        // length field outside 8..8192: the connection is closed
  UnknownMessage,  // an id no family handles: ignored
  NotSignedIn,     // a request that needs a sign-in, before it: ignored
  ShortPayload,    // fewer bytes than the request's fields: ignored
  BadField,        // a field out of range or malformed: refused or ignored
  RateLimited,     // over the per-connection request rate: ignored
  SendQueueFull,   // a reader too slow: disconnected
  LoginFailed,
  StoreFailed,
  HandlerFailed,
  TlsHandshake,    // a TLS peer whose handshake failed or did not end in time: disconnected
  Count
};

const char* ErrorKindName(ErrorKind Kind);

class Metrics {
 public:
  static constexpr int kMaxId = 2048;  // message ids are small; larger ones share the last slot

  void ConnectionOpened() {
    Open.fetch_add(1, std::memory_order_relaxed);
    Accepted.fetch_add(1, std::memory_order_relaxed);
  }
  void ConnectionClosed() { Open.fetch_sub(1, std::memory_order_relaxed); }
  void SignIn() { SignIns.fetch_add(1, std::memory_order_relaxed); }
  void Registration() { Registrations.fetch_add(1, std::memory_order_relaxed); }
  void Request(int Id) { Requests[Slot(Id)].fetch_add(1, std::memory_order_relaxed); }
  void Error(ErrorKind Kind) { Errors[static_cast<int>(Kind)].fetch_add(1, std::memory_order_relaxed); }

  std::int64_t OpenConnections() const { return Open.load(std::memory_order_relaxed); }
  std::uint64_t ErrorCount(ErrorKind Kind) const { return Errors[static_cast<int>(Kind)].load(); }
  std::uint64_t RequestCount(int Id) const { return Requests[Slot(Id)].load(); }

  // The whole exposition, with the store's figures appended.
  std::string Render(const StoreStats& Store) const;

 private:
  static int Slot(int Id) { return Id < 0 || Id >= kMaxId ? kMaxId - 1 : Id; }
  std::atomic<std::int64_t> Open{0};
  std::atomic<std::uint64_t> Accepted{0}, SignIns{0}, Registrations{0};
  std::array<std::atomic<std::uint64_t>, kMaxId> Requests{};
  std::array<std::atomic<std::uint64_t>, static_cast<int>(ErrorKind::Count)> Errors{};
};

}  // namespace rackmoor::server
