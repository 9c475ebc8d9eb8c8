// Arbitrary packets for every id through the dispatcher, with and without a match logic. Whatever
// the handlers do with them (read, store, answer with a request), nothing may read or write outside
// a buffer, loop unboundedly or send a malformed frame.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/net_hooks.h"
#include "net/packet_handler.h"
#include "net/protocol.h"

namespace {

const std::vector<int>& Ids() {
  static const std::vector<int> ids = [] {
    std::vector<int> v = CPacketHandler::KnownIds();
    for (int id = 700; id <= 720; ++id) v.push_back(id);
    v.push_back(CCommon::MT_GAME_DATA);
    v.push_back(3);
    return v;
  }();
  return ids;
}

bool MatchLogicPresent = false;
int MatchCalls = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CPacketHandler::Instance().SetSendSink([](const CPacket& p) {
    // Builders called by handlers must produce frames that fit, or be refused loudly.
    if (!p.Overflow && !p.IsSendable()) std::abort();
  });
  CNetHooks& hooks = CNetHooks::Instance();
  hooks.GameLogicReceive = [](CPacket& p) {
    if (!MatchLogicPresent) return false;
    ++MatchCalls;
    p.ReadIntAt(0);
    return true;
  };
  hooks.MatchClientId = []() -> std::optional<int> {
    if (!MatchLogicPresent) return std::nullopt;
    return 1;
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  MatchLogicPresent = fdp.ConsumeBool();
  // A few packets per input, so that handlers see each other's effects.
  const int packets = fdp.ConsumeIntegralInRange<int>(1, 4);
  for (int i = 0; i < packets && fdp.remaining_bytes() > 0; ++i) {
    const auto& ids = Ids();
    int id = ids[fdp.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)];
    if (fdp.ConsumeIntegralInRange<int>(0, 15) == 0) id = fdp.ConsumeIntegral<std::int32_t>();
    const std::size_t n = fdp.ConsumeIntegralInRange<std::size_t>(0, CCommon::MAX_PAYLOAD_LENGTH);
    const std::vector<std::uint8_t> payload = fdp.ConsumeBytes<std::uint8_t>(n);
    CPacket p;
    if (!p.SetReceived(static_cast<std::int32_t>(payload.size() + 8), id, payload)) std::abort();
    CPacketHandler::Instance().Dispatch(p);
    if (p.Pos < 0 || p.Pos > CCommon::MAX_BUFFER_LENGTH) std::abort();
  }
  return 0;
}
