/*
 * Drives a connection as a chain of strand handlers: Start leads, after any TLS handshake, to
 * Begin, then received bytes pass through the framer to Dispatch, and the answers leave through
 * WriteMore before the next read is armed. Flags such as Reading, Writing, Batching and Draining
 * decide which step may run; they are plain members, so they must be touched on the strand only,
 * and Drain, Deliver and Close post to it. Endings meet in CloseNow, which runs its body once.
 * Pending handlers hold a shared pointer, so the object outlives them and late ones find Closed
 * set.
 */
#include "server/session.h"

#include "server/match_service.h"

#include <algorithm>

#include "server/log.h"

namespace rackmoor::server {

// Exec is built from Lowest(), which reads Stream, so Stream must stay declared before Exec in the
// class.
Session::Session(asio::ip::tcp::socket S, Services& C, const DispatchTable& T, const Limits& L)
    : Stream(std::in_place_index<0>, std::move(S)),
      Exec(asio::make_strand(Lowest().get_executor())),
      Core(C),
      Table(T),
      Net(L),
      Idle(Exec) {
  Core.Stats.ConnectionOpened();
}

Session::Session(asio::ip::tcp::socket S, asio::ssl::context& Tls, std::chrono::milliseconds Limit, Services& C,
                 const DispatchTable& T, const Limits& L)
    : Stream(std::in_place_index<1>, std::move(S), Tls),
      Exec(asio::make_strand(Lowest().get_executor())),
      Core(C),
      Table(T),
      Net(L),
      HandshakeLimit(Limit),
      Idle(Exec) {
  Core.Stats.ConnectionOpened();
}

// Pending handlers own the session, so this runs after the last of them is gone. After CloseNow
// the binding is already removed and Unbind finds nothing of this session to erase.
Session::~Session() {
  if (Account != 0) Core.Online.Unbind(Account, this);
  Core.Stats.ConnectionClosed();
}

asio::ip::tcp::socket& Session::Lowest() {
  if (auto* tls = std::get_if<TlsStream>(&Stream)) return tls->next_layer();
  return std::get<asio::ip::tcp::socket>(Stream);
}

// The session must already be owned by a shared_ptr, or shared_from_this throws.
void Session::Start() {
  asio::post(Exec, [self = shared_from_this()] {
    asio::error_code ec;
    const auto ep = self->Lowest().remote_endpoint(ec);
    self->Peer = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    self->Lowest().set_option(asio::ip::tcp::no_delay(true), ec);
    auto* tls = std::get_if<TlsStream>(&self->Stream);
    if (!tls) {
      self->Begin();
      return;
    }
    // A peer that connects and never finishes the handshake must not hold the connection.
    self->Handshaking = true;
    self->Idle.expires_after(self->HandshakeLimit);
    self->Idle.async_wait(asio::bind_executor(self->Exec, [self](const asio::error_code& e) {
      // The timer is not cancelled when the handshake ends, so its handler may already be queued
      // by then; the Handshaking test makes such a late firing harmless.
      if (e || self->Closed || !self->Handshaking) return;
      self->Fault(ErrorKind::TlsHandshake, "TLS handshake not finished in time");
      self->CloseNow("TLS handshake time-out");
    }));
    tls->async_handshake(asio::ssl::stream_base::server,
                         asio::bind_executor(self->Exec, [self](const asio::error_code& e) {
                           self->Handshaking = false;
                           if (self->Closed) return;
                           if (e) {
                             self->Fault(ErrorKind::TlsHandshake, "TLS handshake failed: " + e.message());
                             self->CloseNow("TLS handshake failed");
                             return;
                           }
                           self->Begin();
                         }));
  });
}

void Session::Begin() {
  if (Closed) return;
  const auto now = std::chrono::steady_clock::now();
  LastRequest = now;
  LastRefill = now;
  // The bucket starts full, so a new client may send a whole burst at once.
  Tokens = Net.RequestBurst;
  ArmIdle();
  ReadMore();
}

void Session::Drain() {
  asio::post(Exec, [self = shared_from_this()] {
    self->Draining = true;
    self->MaybeFinishDrain();
  });
}

void Session::ReadMore() {
  // Reading keeps a single read outstanding; two would hand out the same free space of the framer.
  if (Closed || Draining || Reading) return;
  const auto space = Framer.FreeSpace();
  if (space.empty()) {
    CloseNow("receive buffer full without a frame");
    return;
  }
  Reading = true;
  auto done = asio::bind_executor(Exec, [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
    self->OnRead(ec, n);
  });
  std::visit([&](auto& s) { s.async_read_some(asio::buffer(space.data(), space.size()), std::move(done)); }, Stream);
}

void Session::OnRead(const asio::error_code& Ec, std::size_t N) {
  Reading = false;
  if (Closed) return;
  if (Ec) {
    CloseNow(Ec == asio::error::eof ? "peer closed" : "read: " + Ec.message());
    return;
  }
  if (Draining) return;
  Framer.Commit(N);
  CPacket packet;
  // While Batching is above zero, Send only queues. The answers to all frames of this read then go
  // out together in the WriteMore after the loop.
  ++Batching;
  for (;;) {
    const auto r = Framer.GetPacketFromBuffer(packet);
    if (r == wire::CPacketFramer::EResult::None) break;
    if (r == wire::CPacketFramer::EResult::Error) {
      Fault(ErrorKind::BadFrame, "frame length outside 8..8192");
      CloseNow("protocol violation: bad frame length");
      break;
    }
    Dispatch(packet);
    // A handler may have closed the connection, and the frames left in the buffer must then not be
    // dispatched.
    if (Closed || Draining) break;
  }
  --Batching;
  WriteMore();
  if (!Closed && !Draining) ReadMore();
}

bool Session::TakeToken() {
  const auto now = std::chrono::steady_clock::now();
  const double dt = std::chrono::duration<double>(now - LastRefill).count();
  LastRefill = now;
  // At 10 requests per second, 0.6 tokens left and 0.05 s passed give 1.1: the request passes and
  // 0.1 stays. Fractions are kept on refusal too, so moving LastRefill each time loses nothing.
  Tokens = std::min(Net.RequestBurst, Tokens + dt * Net.RequestsPerSecond);
  if (Tokens < 1) return false;
  Tokens -= 1;
  return true;
}

void Session::Dispatch(CPacket& Packet) {
  Core.Stats.Request(Packet.Id);
  LastRequest = std::chrono::steady_clock::now();
  // The token is taken before the table lookup, so unknown or refused messages also use up the
  // rate.
  if (!TakeToken()) {
    Fault(ErrorKind::RateLimited, "over the request rate; requests dropped");
    // A client that keeps sending at many times the rate is not a player: stop reading it.
    if (++DroppedInARow > static_cast<int>(Net.RequestBurst) * 4) CloseNow("request flood");
    return;
  }
  // Only drops in a row count towards the flood limit: with a burst of 20 the 81st closes the
  // connection, but one accepted request starts the count again.
  DroppedInARow = 0;
  const HandlerEntry* entry = Table.Find(Packet.Id);
  if (!entry) {
    Fault(ErrorKind::UnknownMessage, "message " + std::to_string(Packet.Id) + " has no handler");
    return;
  }
  if (entry->Who == Access::SignedIn && !SignedIn()) {
    Fault(ErrorKind::NotSignedIn, std::string(entry->Name) + " before sign-in");
    return;
  }
  if (Packet.BufferLength < entry->MinPayload) {
    Fault(ErrorKind::ShortPayload, std::string(entry->Name) + " with " + std::to_string(Packet.BufferLength) +
                                       " bytes, needs " + std::to_string(entry->MinPayload));
    return;
  }
  Packet.Pos = 0;
  Request r{*this, Core, Packet};
  // An exception from a handler is counted as a fault and the connection stays open; it must not
  // escape into the event loop's thread.
  try {
    entry->Fn(r);
  } catch (const std::exception& e) {
    Fault(ErrorKind::HandlerFailed, std::string(entry->Name) + ": " + e.what());
  }
}

void Session::Send(const CPacket& Packet) {
  if (Closed) return;
  std::vector<std::uint8_t> frame = Packet.ToFrame();
  if (frame.empty()) {
    LogError("answer " + std::to_string(Packet.Id) + " does not fit a frame; not sent");
    return;
  }
  // OutBytes still includes frames being written, since they leave the queue when their write
  // completes.
  if (OutBytes + frame.size() > Net.SendQueueBytes) {
    Fault(ErrorKind::SendQueueFull, "send queue over " + std::to_string(Net.SendQueueBytes) + " bytes");
    CloseNow("reader too slow: send queue full");
    return;
  }
  OutBytes += frame.size();
  Out.push_back(std::move(frame));
  if (Batching == 0) WriteMore();
}

void Session::Deliver(const CPacket& Packet) {
  // The frame is built on the caller's side, so the packet need not outlive this call and only the
  // bytes cross to the strand.
  std::vector<std::uint8_t> frame = Packet.ToFrame();
  if (frame.empty()) return;
  asio::post(Exec, [self = shared_from_this(), frame = std::move(frame)]() mutable {
    if (self->Closed) return;
    if (self->OutBytes + frame.size() > self->Net.SendQueueBytes) {
      self->Fault(ErrorKind::SendQueueFull, "send queue full");
      self->CloseNow("reader too slow: send queue full");
      return;
    }
    self->OutBytes += frame.size();
    self->Out.push_back(std::move(frame));
    self->WriteMore();
  });
}

void Session::WriteMore() {
  // One write runs at a time, which keeps frames in order and Joined unchanged while in use.
  // Answers queued meanwhile are picked up by the completion handler.
  if (Writing || Out.empty() || Closed || Handshaking) return;
  std::size_t n = std::min<std::size_t>(Out.size(), 64);
  auto tls = std::get_if<TlsStream>(&Stream);
  if (tls) {
    // A TLS stream encrypts one buffer per record: join the frames (up to one record's worth) so a
    // batch of answers is one record and one system call, not one per frame.
    Joined.clear();
    std::size_t i = 0;
    // The first frame is taken whatever its size, so a write always makes progress. Frames of
    // 8000, 8000 and 1000 bytes give n = 2, because the third would make 17000.
    while (i < n && (i == 0 || Joined.size() + Out[i].size() <= 16384)) {
      Joined.insert(Joined.end(), Out[i].begin(), Out[i].end());
      ++i;
    }
    n = i;
  }
  Writing = true;
  auto done = asio::bind_executor(Exec, [self = shared_from_this(), n](const asio::error_code& ec, std::size_t) {
    self->Writing = false;
    // CloseNow has emptied Out by now, so popping n frames here would run on an empty queue.
    if (self->Closed) return;
    if (ec) {
      self->CloseNow("write: " + ec.message());
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      self->OutBytes -= self->Out.front().size();
      self->Out.pop_front();
    }
    // The next write starts first, so the drain check sees Writing set while frames remain.
    self->WriteMore();
    self->MaybeFinishDrain();
  });
  if (tls) {
    asio::async_write(*tls, asio::buffer(Joined), std::move(done));
    return;
  }
  std::vector<asio::const_buffer> buffers;
  buffers.reserve(n);
  for (std::size_t i = 0; i < n; ++i) buffers.emplace_back(asio::buffer(Out[i]));
  asio::async_write(std::get<asio::ip::tcp::socket>(Stream), buffers, std::move(done));
}

void Session::ArmIdle() {
  if (Closed) return;
  const auto timeout = std::chrono::seconds(SignedIn() ? Net.IdleTimeoutSeconds : Net.LoginTimeoutSeconds);
  // Requests only move LastRequest and leave the timer alone. With a 60 s limit and a request at
  // 50 s, it fires at 60 s, finds 10 s of silence and is armed again for 110 s.
  Idle.expires_at(LastRequest + timeout);
  Idle.async_wait(asio::bind_executor(Exec, [self = shared_from_this()](const asio::error_code& ec) {
    if (ec || self->Closed) return;
    // The limit is read again because the client may have signed in since the timer was armed.
    const auto limit = std::chrono::seconds(self->SignedIn() ? self->Net.IdleTimeoutSeconds : self->Net.LoginTimeoutSeconds);
    if (std::chrono::steady_clock::now() - self->LastRequest >= limit) {
      self->CloseNow(self->SignedIn() ? "idle time-out" : "no sign-in in time");
    } else {
      self->ArmIdle();
    }
  }));
}

void Session::Close(std::string Reason) {
  asio::post(Exec, [self = shared_from_this(), reason = std::move(Reason)] { self->CloseNow(reason); });
}

void Session::CloseNow(const std::string& Reason) {
  if (Closed) return;
  // Set before the match code is called, so a Send or a nested CloseNow from there returns at
  // once.
  Closed = true;
  LogDebug(Peer + ": closed: " + Reason);
  // A seat at a running table is kept for a while; the table learns the player dropped.
  if (Account != 0 && Core.Matches) Core.Matches->Closed(*this);
  if (Account != 0) Core.Online.Unbind(Account, this);
  asio::error_code ec;
  // Errors are ignored because the peer may already be gone. Closing the socket ends pending reads
  // and writes, whose handlers then release the session.
  Lowest().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  Lowest().close(ec);
  Idle.cancel();
  Out.clear();
  OutBytes = 0;
}

void Session::MaybeFinishDrain() {
  // InFlight covers store units whose answer is still to be made. Drain, a finished write and a
  // finished unit each call this, as any of them can be the last thing awaited.
  if (Draining && !Closed && InFlight == 0 && !Writing && Out.empty()) CloseNow("server stopping");
}

void Session::SignIn(AccountId Id, std::string UserName, std::optional<bool> OpenMatch) {
  if (Account != 0 && Account != Id) Core.Online.Unbind(Account, this);
  Account = Id;
  Name = std::move(UserName);
  // The number is given before Bind, which passes it to Changed, and is kept when the same
  // connection signs in again.
  if (Client == 0) Client = Core.NextClientId.fetch_add(1);
  const auto previous = Core.Online.Bind(Id, shared_from_this());
  // A repeated sign-in on this connection returns this session itself, which must not be closed.
  if (previous && previous.get() != this) previous->Close("the account signed in on another connection");
  Core.Stats.SignIn();
  // A player who dropped out of a running game is brought back into it.
  if (Core.Matches) Core.Matches->SignedIn(*this, OpenMatch);
}

void Session::Fault(ErrorKind Kind, const std::string& Why) {
  Core.Stats.Error(Kind);
  const auto k = static_cast<std::size_t>(Kind);
  if (Logged.test(k)) return;
  Logged.set(k);
  LogWarn(Peer + ": " + ErrorKindName(Kind) + ": " + Why);
}

void Session::After(std::chrono::milliseconds Delay, std::function<void()> Fn) {
  auto timer = std::make_shared<asio::steady_timer>(Exec, Delay);
  // The handler holds the timer; without that it would be destroyed on return and the wait
  // cancelled.
  timer->async_wait(asio::bind_executor(Exec, [self = shared_from_this(), timer, fn = std::move(Fn)](const asio::error_code& ec) {
    if (!ec && !self->Closed) fn();
  }));
}

}  // namespace rackmoor::server
