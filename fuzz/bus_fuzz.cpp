// Arbitrary messages on the bus between server nodes, heard by a real in-process node. Whatever
// arrives, the node must not read or write outside a buffer, crash or hang, and it must still
// handle the next message.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/bus.h"
#include "server/bus_message.h"
#include "server/log.h"
#include "server/server.h"

namespace {

using namespace rackmoor;

struct World {
  std::shared_ptr<server::LocalBusHub> Hub = std::make_shared<server::LocalBusHub>();
  std::unique_ptr<server::Bus> Peer;
  std::unique_ptr<server::Server> Srv;
};

World& TheWorld() {
  static World* w = [] {
    auto* world = new World;
    server::SetLogLevel(server::LogLevel::Off);
    const auto dir = std::filesystem::temp_directory_path() / ("rackmoor-bus-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    server::ServerOptions o;
    o.ListenPort = 0;
    o.Store.Url = "sqlite:" + (dir / "store.db").string();
    o.Store.FullSync = false;
    o.LocalBus = world->Hub;
    o.Cluster.Node = "fz";
    o.Cluster.BeatSeconds = 3600;  // no beats of its own between inputs
    o.Match.HousePlayers = false;
    world->Srv = std::make_unique<server::Server>(o);
    world->Srv->Start();
    world->Peer = world->Hub->Join();
    return world;
  }();
  return *w;
}

long Taken(World& W) {
  const auto c = W.Srv->Nodes()->Counters();
  return c.Received + c.Overflowed;
}

// Waits until the node has taken more messages off its queue than Before (its answers to the peer,
// a snapshot for a Sync, are not heard back, so each input is taken once).
void Settle(World& W, long Before) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Taken(W) <= Before) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();  // the node stopped handling the bus
    std::this_thread::yield();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  World& w = TheWorld();
  if (Size == 0) return 0;
  // The first byte picks the subject; the rest is the message, raw or (odd bytes) as the payload of
  // a well-formed envelope so the fuzzer reaches each kind's own checks quickly.
  const std::uint8_t pick = Data[0];
  const std::string rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string subject = (pick & 1) ? server::bus::NodeSubject("fz") : server::bus::kAllSubject;
  std::string payload = rest;
  if (pick & 2) {
    server::bus::Message m;
    m.What = static_cast<server::bus::Kind>(1 + (pick >> 2) % 16);
    m.Node = "peer";
    if (rest.size() >= 16) {
      std::memcpy(&m.Account, rest.data(), 8);
      std::memcpy(&m.A, rest.data() + 8, 4);
      std::memcpy(&m.B, rest.data() + 12, 4);
      m.Body = rest.substr(16);
    }
    payload = server::bus::Encode(m);
  }
  const long before = Taken(w);
  w.Peer->Publish(subject, payload);
  Settle(w, before);
  return 0;
}
