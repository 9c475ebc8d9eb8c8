// The framer fed an arbitrary byte stream in arbitrary chunks, checked against a plain reference
// parser of the same stream: same packets, same point of failure, no read or write outside a buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/common_bytes.h"
#include "net/framer.h"

namespace {

struct RefFrame {
  std::int32_t Id;
  std::vector<std::uint8_t> Payload;
};

// Frames of the stream up to the first invalid length; Error tells whether one was found.
std::vector<RefFrame> Reference(const std::vector<std::uint8_t>& s, bool& Error) {
  std::vector<RefFrame> out;
  std::size_t at = 0;
  Error = false;
  while (s.size() - at >= 4) {
    const std::int32_t len = CCommon::LoadInt(s.data() + at);
    if (len < 8 || len > 8192) {
      Error = true;
      break;
    }
    if (s.size() - at < static_cast<std::size_t>(len)) break;
    out.push_back({CCommon::LoadInt(s.data() + at + 4), std::vector<std::uint8_t>(s.begin() + at + 8, s.begin() + at + len)});
    at += static_cast<std::size_t>(len);
  }
  return out;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  std::vector<std::uint8_t> chunkSizes = fdp.ConsumeBytes<std::uint8_t>(fdp.ConsumeIntegralInRange<std::size_t>(0, 16));
  std::vector<std::uint8_t> stream = fdp.ConsumeRemainingBytes<std::uint8_t>();
  // Make valid-looking frames likely: an input starting with 0xFF rewrites length fields so that
  // the fuzzer spends its time on framing, not on the first bad length.
  if (!chunkSizes.empty() && chunkSizes[0] == 0xFF) {
    std::size_t at = 0;
    while (stream.size() - at >= 8) {
      const std::size_t len = 8 + (CCommon::LoadInt(stream.data() + at) & 0x3F);
      CCommon::StoreInt(stream.data() + at, static_cast<std::int32_t>(len));
      at += len;
      if (at > stream.size()) break;
    }
  }

  bool refError = false;
  const std::vector<RefFrame> expected = Reference(stream, refError);

  // The way the connection uses it: read into the free space, commit, take out frames.
  CPacketFramer framer;
  std::vector<CPacket> got;
  std::size_t at = 0, chunk = 0;
  bool error = false;
  while (at < stream.size() && !error) {
    auto space = framer.FreeSpace();
    Check(!space.empty());
    std::size_t want = chunkSizes.empty() ? stream.size() : 1 + chunkSizes[chunk++ % chunkSizes.size()] * 37;
    const std::size_t n = std::min({want, space.size(), stream.size() - at});
    std::memcpy(space.data(), stream.data() + at, n);
    Check(framer.Commit(n));
    at += n;
    CPacket p;
    CPacketFramer::EResult r;
    while ((r = framer.GetPacketFromBuffer(p)) == CPacketFramer::EResult::Packet) got.push_back(p);
    error = r == CPacketFramer::EResult::Error;
    Check(framer.BufferLength() >= 0 && framer.BufferLength() <= 8192);
  }

  Check(error == refError);
  Check(got.size() == expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const CPacket& p = got[i];
    Check(p.Id == expected[i].Id);
    Check(p.Length >= 8 && p.Length <= 8192 && p.BufferLength == p.Length - 8 && p.Pos == 0);
    Check(expected[i].Payload.empty() ||
          std::memcmp(p.PacketBuffer.data(), expected[i].Payload.data(), expected[i].Payload.size()) == 0);
    for (std::size_t k = static_cast<std::size_t>(p.BufferLength); k < p.PacketBuffer.size(); ++k) Check(p.PacketBuffer[k] == 0);
  }

  // The convenience path gives the same.
  CPacketFramer whole;
  std::vector<CPacket> again;
  Check(whole.Feed(stream, again) == !refError);
  Check(again.size() == expected.size());
  return 0;
}
