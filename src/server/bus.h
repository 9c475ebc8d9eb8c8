// The message bus between server nodes. Handlers never see the transport: the cluster code talks to
// this interface, NATS carries it in production and an in-process hub carries it in tests.
//
// Delivery is at most once and ordered per (publisher, subject): what one node publishes on one
// subject arrives in the order published. A node does not hear its own messages. Callbacks run on the transport's own threads; they must
// only hand the message over (the cluster posts it into the event loop) and never block.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rackmoor::server {

class Bus {
 public:
  using MessageFn = std::function<void(std::string_view Subject, std::string_view Payload)>;
  // Connected false: the link to the bus was lost (messages published meanwhile may be lost);
  // true: it is back, and whatever state the others keep about this node must be sent again.
  using LinkFn = std::function<void(bool Connected)>;

  virtual ~Bus() = default;
  // Does not wait for the network beyond a short write deadline (100 ms on NATS); false when the
  // message could not even be queued.
  virtual bool Publish(std::string_view Subject, std::string_view Payload) = 0;
  // Subscriptions are made before Start-up of the node and live as long as the bus.
  virtual bool Subscribe(const std::string& Subject, MessageFn Fn) = 0;
  virtual void OnLink(LinkFn Fn) = 0;
  virtual bool Connected() const = 0;
  // Stops every callback; after it returns none runs.
  virtual void Close() = 0;
};

// The bus URL without credentials, for log lines ("nats://user:secret@host" -> "nats://host").
std::string RedactedUrl(std::string_view Url);

// Connects to a NATS server (nats://HOST:PORT, several separated by commas). Keeps reconnecting
// for as long as the node runs. Null and Error set when the first connection fails.
std::unique_ptr<Bus> ConnectNats(const std::string& Url, const std::string& NodeName, std::string& Error);

// An in-process bus for tests: every LocalBus made from one hub sees the others' messages. A test
// can cut a node's link and restore it, as a restarted NATS server would.
class LocalBusHub : public std::enable_shared_from_this<LocalBusHub> {
 public:
  std::unique_ptr<Bus> Join();
  // Cuts every link (messages are dropped) or restores them (each bus reports the link back).
  void SetUp(bool Up);

 private:
  friend class LocalBus;
  struct Sub {
    void* Owner;
    std::string Subject;
    Bus::MessageFn Fn;
  };
  void Deliver(const void* Sender, std::string_view Subject, std::string_view Payload);
  void Remove(void* Owner);

  std::mutex M;
  // Deliveries run under D so a closing bus can wait for its callbacks to finish.
  std::recursive_mutex D;
  std::vector<Sub> Subs;
  std::vector<class LocalBus*> Members;
  bool Up = true;
};

}  // namespace rackmoor::server
