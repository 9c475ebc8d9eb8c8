/*
 * Turns received chunks of any size into whole packets, using the window [Start, End) of one fixed
 * buffer. A read fills FreeSpace(), Commit() extends the window by the bytes that arrived, and
 * GetPacketFromBuffer() is called until it stops returning Packet. IsError is sticky: once set,
 * nothing more is framed until Reset().
 */
#include "wire/framer.h"

#include <algorithm>
#include <cstring>

#include "wire/bytes.h"

namespace rackmoor::wire {

void CPacketFramer::Compact() {
  if (Start == 0) return;
  const std::size_t n = End - Start;
  // memmove, because the kept bytes may overlap the place they move to.
  if (n > 0) std::memmove(Buffer.data(), Buffer.data() + Start, n);
  Start = 0;
  End = n;
}

std::span<std::uint8_t> CPacketFramer::FreeSpace() {
  if (IsError) return {};
  Compact();
  return {Buffer.data() + End, Buffer.size() - End};
}

bool CPacketFramer::Commit(std::size_t n) {
  if (IsError || n > Buffer.size() - End) {
    IsError = true;
    return false;
  }
  End += n;
  return true;
}

CPacketFramer::EResult CPacketFramer::GetPacketFromBuffer(CPacket& Packet) {
  if (IsError) return EResult::Error;
  const std::size_t have = End - Start;
  if (have < 4) return EResult::None;
  const std::int32_t length = LoadInt(Buffer.data() + Start);
  // Checked before waiting for the rest, so a bad length never leaves the buffer stuck full.
  if (length < PACKET_HEADER_LENGTH || length > MAX_BUFFER_LENGTH) {
    IsError = true;
    return EResult::Error;
  }
  if (have < static_cast<std::size_t>(length)) return EResult::None;
  const std::int32_t id = LoadInt(Buffer.data() + Start + 4);
  const std::uint8_t* payload = Buffer.data() + Start + PACKET_HEADER_LENGTH;
  // SetReceived copies the payload, so the frame's bytes can be released right after it.
  Packet.SetReceived(length, id,
                     std::span<const std::uint8_t>(payload, static_cast<std::size_t>(length - PACKET_HEADER_LENGTH)));
  Start += static_cast<std::size_t>(length);
  if (Start == End) Start = End = 0;
  return EResult::Packet;
}

bool CPacketFramer::Feed(std::span<const std::uint8_t> Bytes, std::vector<CPacket>& Out) {
  // Frames are drained before each copy, so a stream longer than the buffer still passes through.
  // Empty Bytes ends the loop only after a last drain.
  while (!IsError) {
    CPacket packet;
    while (GetPacketFromBuffer(packet) == EResult::Packet) Out.push_back(packet);
    if (IsError || Bytes.empty()) break;
    auto space = FreeSpace();
    if (space.empty()) {  // full without a complete frame: cannot happen with the length check
      IsError = true;
      break;
    }
    const std::size_t n = std::min(space.size(), Bytes.size());
    std::memcpy(space.data(), Bytes.data(), n);
    Commit(n);
    Bytes = Bytes.subspan(n);
  }
  return !IsError;
}

void CPacketFramer::Reset() {
  Start = End = 0;
  IsError = false;
}

}  // namespace rackmoor::wire
