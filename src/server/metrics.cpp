/*
 * Turns the live counters and a store snapshot handed in by the caller into one text page,
 * building it afresh on each call. Each metric family is a TYPE line followed by its samples, so a
 * sample has to stay below its own TYPE line. The atomics are loaded one by one while other
 * threads may still be counting, so figures on one page can be slightly out of step with each
 * other.
 */
#include "server/metrics.h"

#include <cstdio>

namespace rackmoor::server {

const char* ErrorKindName(ErrorKind Kind) {
  switch (Kind) {
    case ErrorKind::BadFrame: return "bad_frame";
    case ErrorKind::UnknownMessage: return "unknown_message";
    case ErrorKind::NotSignedIn: return "not_signed_in";
    case ErrorKind::ShortPayload: return "short_payload";
    case ErrorKind::BadField: return "bad_field";
    case ErrorKind::RateLimited: return "rate_limited";
    case ErrorKind::SendQueueFull: return "send_queue_full";
    case ErrorKind::LoginFailed: return "login_failed";
    case ErrorKind::StoreFailed: return "store_failed";
    case ErrorKind::HandlerFailed: return "handler_failed";
    case ErrorKind::TlsHandshake: return "tls_handshake";
    case ErrorKind::Count: break;
  }
  return "other";
}

std::string Metrics::Render(const StoreStats& S) const {
  std::string out;
  // Reused for every sample; snprintf cuts longer text, which would lose the newline and run two
  // samples together.
  char line[160];
  auto add = [&](const char* fmt, auto... args) {
    std::snprintf(line, sizeof line, fmt, args...);
    out += line;
  };
  out += "# TYPE rackmoor_connections gauge\n";
  add("rackmoor_connections %lld\n", static_cast<long long>(Open.load()));
  out += "# TYPE rackmoor_connections_accepted_total counter\n";
  add("rackmoor_connections_accepted_total %llu\n", static_cast<unsigned long long>(Accepted.load()));
  out += "# TYPE rackmoor_sign_ins_total counter\n";
  add("rackmoor_sign_ins_total %llu\n", static_cast<unsigned long long>(SignIns.load()));
  out += "# TYPE rackmoor_registrations_total counter\n";
  add("rackmoor_registrations_total %llu\n", static_cast<unsigned long long>(Registrations.load()));
  out += "# TYPE rackmoor_requests_total counter\n";
  for (int id = 0; id < kMaxId; ++id) {
    const auto n = Requests[static_cast<std::size_t>(id)].load();
    // Unused ids are left out, which keeps the page short. The sample for id 2047 also holds
    // negative ids and those from 2048 up, as Slot folds them there.
    if (n > 0) add("rackmoor_requests_total{id=\"%d\"} %llu\n", id, static_cast<unsigned long long>(n));
  }
  out += "# TYPE rackmoor_errors_total counter\n";
  // Unlike requests, kinds still at zero are written too.
  for (int k = 0; k < static_cast<int>(ErrorKind::Count); ++k)
    add("rackmoor_errors_total{kind=\"%s\"} %llu\n", ErrorKindName(static_cast<ErrorKind>(k)),
        static_cast<unsigned long long>(Errors[static_cast<std::size_t>(k)].load()));
  out += "# TYPE rackmoor_store_commits_total counter\n";
  add("rackmoor_store_commits_total %llu\n", static_cast<unsigned long long>(S.Commits));
  out += "# TYPE rackmoor_store_failures_total counter\n";
  add("rackmoor_store_failures_total %llu\n", static_cast<unsigned long long>(S.Failures));
  // Units the database refused for a conflict with another transaction (another node) and ran again.
  out += "# TYPE rackmoor_store_retries_total counter\n";
  add("rackmoor_store_retries_total %llu\n", static_cast<unsigned long long>(S.Retries));
  out += "# TYPE rackmoor_store_latency_seconds histogram\n";
  // Same limits and order as the store uses to fill LatencyBuckets; change both together.
  static constexpr const char* kBounds[] = {"0.0005", "0.001", "0.002", "0.005", "0.01", "0.05", "0.25", "+Inf"};
  unsigned long long cumulative = 0;
  for (int b = 0; b < 8; ++b) {
    // The store counts a unit in one bucket, while Prometheus expects running totals: counts 3, 2,
    // 0 come out as 3, 5, 5.
    cumulative += S.LatencyBuckets[b];
    add("rackmoor_store_latency_seconds_bucket{le=\"%s\"} %llu\n", kBounds[b], cumulative);
  }
  add("rackmoor_store_latency_seconds_sum %.6f\n", S.LatencySecondsSum);
  add("rackmoor_store_latency_seconds_count %llu\n", static_cast<unsigned long long>(S.Units));
  return out;
}

}  // namespace rackmoor::server
