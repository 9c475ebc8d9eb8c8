// Cuts a received byte stream into frames (length, id, payload). Pure: no sockets, no threads; the
// connection's read completions own one framer per connection.
//
// The framer's buffer is the connection's receive buffer (MAX_BUFFER_LENGTH bytes): reads go into
// FreeSpace(), Commit() accounts for them, GetPacketFromBuffer() takes out complete frames.
// A length field below 8 (no room for its own header) or above MAX_BUFFER_LENGTH can never be framed;
// the framer then reports an error and stays in error, and the connection counts as lost.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "wire/packet.h"
#include "wire/protocol.h"

namespace rackmoor::wire {

class CPacketFramer {
 public:
  enum class EResult { None, Packet, Error };

  // Space for the next read: Buffer[BufferLength, MAX_BUFFER_LENGTH). Empty only in error.
  std::span<std::uint8_t> FreeSpace();
  // Accounts for n bytes read into FreeSpace(); n larger than the free space is an error.
  bool Commit(std::size_t n);

  // Takes out the oldest complete frame. None: not enough bytes yet (fewer than 4, or fewer than the
  // length field says). Error: the length field is not a valid frame length.
  EResult GetPacketFromBuffer(CPacket& Packet);

  // Test and fuzz convenience: copies Bytes in (as many reads as needed), appends every complete
  // frame to Out. Returns false once the stream is in error (frames before the bad one are kept).
  bool Feed(std::span<const std::uint8_t> Bytes, std::vector<CPacket>& Out);

  int BufferLength() const { return static_cast<int>(End - Start); }
  bool Failed() const { return IsError; }
  void Reset();

 private:
  void Compact();

  std::array<std::uint8_t, MAX_BUFFER_LENGTH> Buffer{};
  std::size_t Start = 0;  // first unframed byte
  std::size_t End = 0;    // one past the last received byte
  bool IsError = false;
};

}  // namespace rackmoor::wire
