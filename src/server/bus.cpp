#include "server/bus.h"

#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace rackmoor::server {

std::string RedactedUrl(std::string_view Url) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = std::min(Url.find(',', start), Url.size());
    const std::string_view one = Url.substr(start, comma - start);
    const std::size_t scheme = one.find("://");
    const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t at = one.rfind('@');
    if (at != std::string_view::npos && at >= from) {
      out += std::string(one.substr(0, from)) + std::string(one.substr(at + 1));
    } else {
      out += std::string(one);
    }
    if (comma >= Url.size()) break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

namespace {

// The libnats adapter. The library's threads call the static trampolines; the closure pointer is
// this object, which outlives the connection (Close destroys the connection first).
class NatsBus final : public Bus {
 public:
  ~NatsBus() override { Close(); }

  bool Open(const std::string& Url, const std::string& Name, std::string& Error) {
    SplitUrls(Url);
    if (Urls.empty()) {
      Error = "no bus URL given";
      return false;
    }
    natsOptions* opts = nullptr;
    natsStatus s = natsOptions_Create(&opts);
    if (s == NATS_OK) s = natsOptions_SetServers(opts, Urls.data(), static_cast<int>(Urls.size()));
    if (s == NATS_OK) s = natsOptions_SetName(opts, Name.c_str());
    // A node outlives any outage of the bus: reconnect forever, quickly, and keep what is published
    // meanwhile in a bounded buffer (past it publishing fails and the state is re-sent on return).
    if (s == NATS_OK) s = natsOptions_SetAllowReconnect(opts, true);
    if (s == NATS_OK) s = natsOptions_SetMaxReconnect(opts, -1);
    if (s == NATS_OK) s = natsOptions_SetReconnectWait(opts, 200);
    if (s == NATS_OK) s = natsOptions_SetReconnectJitter(opts, 50, 50);
    if (s == NATS_OK) s = natsOptions_SetReconnectBufSize(opts, 8 * 1024 * 1024);
    if (s == NATS_OK) s = natsOptions_SetPingInterval(opts, 2000);
    // A relayed frame goes out in the publishing call instead of waiting for the library's flusher
    // thread (a thread hop less on every relay); the write deadline bounds how long a stalled bus
    // can hold that call before the link counts as lost and is reconnected.
    if (s == NATS_OK) s = natsOptions_SetSendAsap(opts, true);
    if (s == NATS_OK) s = natsOptions_SetWriteDeadline(opts, 100);
    if (s == NATS_OK) s = natsOptions_SetMaxPingsOut(opts, 2);
    // A node has no use for its own broadcasts: the server does not send them back.
    if (s == NATS_OK) s = natsOptions_SetNoEcho(opts, true);
    // One delivery thread for both subscriptions, so what a node sends to all and what it sends to
    // this node alone arrive in the order it sent them (a seat's join after the sign-in it needs).
    if (s == NATS_OK) s = nats_SetMessageDeliveryPoolSize(1);
    if (s == NATS_OK) s = natsOptions_UseGlobalMessageDelivery(opts, true);
    if (s == NATS_OK) s = natsOptions_SetDisconnectedCB(opts, &NatsBus::OnDisconnected, this);
    if (s == NATS_OK) s = natsOptions_SetReconnectedCB(opts, &NatsBus::OnReconnected, this);
    if (s == NATS_OK) s = natsOptions_SetErrorHandler(opts, &NatsBus::OnError, this);
    if (s == NATS_OK) s = natsOptions_SetClosedCB(opts, &NatsBus::OnClosed, this);
    if (s == NATS_OK) s = natsConnection_Connect(&Conn, opts);
    natsOptions_Destroy(opts);
    if (s != NATS_OK) {
      Error = std::string("cannot reach the bus at ") + RedactedUrl(Url) + ": " + natsStatus_GetText(s);
      Conn = nullptr;
      return false;
    }
    Up = true;
    return true;
  }

  bool Publish(std::string_view Subject, std::string_view Payload) override {
    if (!Conn) return false;
    // While the link is down the library would keep the message and send it after the reconnect,
    // seconds late: a relayed table frame would then reach a seat handed over again meanwhile. So
    // nothing is kept; what the outage lost is sent again on the link's return (presence, the seats).
    if (natsConnection_Status(Conn) != NATS_CONN_STATUS_CONNECTED) return false;
    const std::string subject(Subject);
    return natsConnection_Publish(Conn, subject.c_str(), Payload.data(), static_cast<int>(Payload.size())) == NATS_OK;
  }

  bool Subscribe(const std::string& Subject, MessageFn Fn) override {
    if (!Conn) return false;
    auto holder = std::make_unique<Handler>(Handler{std::move(Fn), this});
    natsSubscription* sub = nullptr;
    if (natsConnection_Subscribe(&sub, Conn, Subject.c_str(), &NatsBus::OnMessage, holder.get()) != NATS_OK) return false;
    // The library's own queue per subscription is bounded too: a node that falls this far behind
    // drops messages (reported by the error handler) instead of growing without limit.
    natsSubscription_SetPendingLimits(sub, 65536, 64 * 1024 * 1024);
    std::lock_guard lock(M);
    Subs.push_back(sub);
    Handlers.push_back(std::move(holder));
    return true;
  }

  void OnLink(LinkFn Fn) override {
    std::lock_guard lock(M);
    Link = std::move(Fn);
  }

  bool Connected() const override { return Up; }

  void Close() override {
    natsConnection* c = nullptr;
    std::vector<natsSubscription*> subs;
    {
      std::lock_guard lock(M);
      std::swap(c, Conn);
      subs.swap(Subs);
    }
    if (!c) return;
    // No new callback starts once the subscription is gone; one already running is waited for, so
    // nothing the callbacks reach is used after Close returns.
    Closing = true;
    for (natsSubscription* s : subs) natsSubscription_Unsubscribe(s);
    natsConnection_Close(c);
    // The link callbacks run on the library's own thread, after Close has returned; the closed
    // callback is the last it makes for this connection, so once it has run none can reach us.
    for (int i = 0; i < 5000 && !ClosedSeen.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (Busy.load() > 0) std::this_thread::yield();
    for (natsSubscription* s : subs) natsSubscription_Destroy(s);
    natsConnection_Destroy(c);
    Up = false;
  }

 private:
  struct Handler {
    MessageFn Fn;
    NatsBus* Owner;
  };

  void SplitUrls(const std::string& Url) {
    std::size_t start = 0;
    while (start <= Url.size()) {
      const std::size_t comma = std::min(Url.find(',', start), Url.size());
      if (comma > start) UrlText.push_back(Url.substr(start, comma - start));
      if (comma >= Url.size()) break;
      start = comma + 1;
    }
    for (const auto& u : UrlText) Urls.push_back(u.c_str());
  }

  static void OnMessage(natsConnection*, natsSubscription*, natsMsg* Msg, void* Closure) {
    auto* h = static_cast<Handler*>(Closure);
    ++h->Owner->Busy;
    if (h->Owner->Closing) {
      --h->Owner->Busy;
      natsMsg_Destroy(Msg);
      return;
    }
    const char* data = natsMsg_GetData(Msg);
    const int len = natsMsg_GetDataLength(Msg);
    const char* subject = natsMsg_GetSubject(Msg);
    h->Fn(subject ? std::string_view(subject) : std::string_view(),
          std::string_view(data ? data : "", data ? static_cast<std::size_t>(std::max(0, len)) : 0));
    natsMsg_Destroy(Msg);
    --h->Owner->Busy;
  }
  static void OnDisconnected(natsConnection*, void* Closure) {
    auto* b = static_cast<NatsBus*>(Closure);
    ++b->Busy;
    if (!b->Closing) b->Changed(false);
    --b->Busy;
  }
  static void OnReconnected(natsConnection*, void* Closure) {
    auto* b = static_cast<NatsBus*>(Closure);
    ++b->Busy;
    if (!b->Closing) b->Changed(true);
    --b->Busy;
  }
  static void OnClosed(natsConnection*, void* Closure) { static_cast<NatsBus*>(Closure)->ClosedSeen = true; }
  static void OnError(natsConnection*, natsSubscription*, natsStatus, void*) {
    // Slow-consumer drops: the state they carried is rebuilt by the periodic announcements.
  }

  void Changed(bool Connected) {
    Up = Connected;
    LinkFn fn;
    {
      std::lock_guard lock(M);
      fn = Link;
    }
    if (fn) fn(Connected);
  }

  std::mutex M;
  natsConnection* Conn = nullptr;
  std::vector<natsSubscription*> Subs;
  std::vector<std::unique_ptr<Handler>> Handlers;
  LinkFn Link;
  std::atomic<bool> Up{false};
  std::atomic<bool> Closing{false};
  std::atomic<int> Busy{0};
  std::atomic<bool> ClosedSeen{false};
  std::vector<std::string> UrlText;
  std::vector<const char*> Urls;
};

}  // namespace

std::unique_ptr<Bus> ConnectNats(const std::string& Url, const std::string& NodeName, std::string& Error) {
  auto bus = std::make_unique<NatsBus>();
  if (!bus->Open(Url, "rackmoor-" + NodeName, Error)) return nullptr;
  return bus;
}

// ---- The in-process bus ----

class LocalBus final : public Bus {
 public:
  explicit LocalBus(std::shared_ptr<LocalBusHub> H) : Hub(std::move(H)) {}
  ~LocalBus() override { Close(); }

  bool Publish(std::string_view Subject, std::string_view Payload) override {
    if (!Hub || !Up) return false;
    Hub->Deliver(this, Subject, Payload);
    return true;
  }
  bool Subscribe(const std::string& Subject, MessageFn Fn) override {
    if (!Hub) return false;
    std::lock_guard deliveries(Hub->D);
    std::lock_guard lock(Hub->M);
    Hub->Subs.push_back({this, Subject, std::move(Fn)});
    return true;
  }
  void OnLink(LinkFn Fn) override {
    std::lock_guard lock(Hub->M);
    Link = std::move(Fn);
  }
  bool Connected() const override { return Up; }
  void Close() override {
    if (!Hub) return;
    Hub->Remove(this);
    Hub.reset();
  }

  void SetUp(bool U) {
    if (Up == U) return;
    Up = U;
    if (Link) Link(U);
  }

  std::shared_ptr<LocalBusHub> Hub;
  LinkFn Link;
  std::atomic<bool> Up{true};
};

std::unique_ptr<Bus> LocalBusHub::Join() {
  auto b = std::make_unique<LocalBus>(shared_from_this());
  std::lock_guard lock(M);
  Members.push_back(b.get());
  return b;
}

void LocalBusHub::SetUp(bool U) {
  std::vector<LocalBus*> members;
  {
    std::lock_guard lock(M);
    Up = U;
    members = Members;
  }
  std::lock_guard deliveries(D);
  for (LocalBus* b : members) b->SetUp(U);
}

void LocalBusHub::Deliver(const void* Sender, std::string_view Subject, std::string_view Payload) {
  std::lock_guard deliveries(D);
  std::vector<Bus::MessageFn*> targets;
  {
    std::lock_guard lock(M);
    if (!Up) return;
    for (Sub& s : Subs)
      if (s.Owner != Sender && s.Subject == Subject) targets.push_back(&s.Fn);
  }
  // Subscriptions are only removed under D, so the pointers stay valid while it is held.
  for (auto* fn : targets) (*fn)(Subject, Payload);
}

void LocalBusHub::Remove(void* Owner) {
  std::lock_guard deliveries(D);
  std::lock_guard lock(M);
  std::erase_if(Subs, [Owner](const Sub& s) { return s.Owner == Owner; });
  std::erase_if(Members, [Owner](LocalBus* b) { return b == Owner; });
}

}  // namespace rackmoor::server
