// One protocol message: the frame header values and an 8192-byte payload buffer with a write cursor
// (BufferLength) and a read cursor (Pos).
//
// Safety rules that every caller can rely on:
//  * Reads never leave the buffer. A byte outside [0, MAX_BUFFER_LENGTH) reads as zero, so a missing
//    trailing field reads as 0, 0.0 or "" (received packets are zero-filled past their payload).
//  * Writes never leave the buffer and never make a frame larger than MAX_BUFFER_LENGTH. A write that
//    does not fit writes nothing and sets Overflow; a sender refuses a packet with Overflow set (or
//    inconsistent lengths) and logs it, so a truncated message never goes out.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wire/protocol.h"

namespace rackmoor::wire {

class CPacket {
 public:
  std::int32_t Id = 0;
  // Frame length including the 8-byte header; BufferLength + 8 while building.
  std::int32_t Length = PACKET_HEADER_LENGTH;
  // Payload only; the header is never stored in it.
  std::array<std::uint8_t, MAX_BUFFER_LENGTH> PacketBuffer{};
  // Payload bytes written so far, or the payload size of a received packet.
  std::int32_t BufferLength = 0;
  // Read cursor; reading advances it by the field's width (it saturates at the buffer's end).
  std::int32_t Pos = 0;
  bool Active = false;
  // A write did not fit into one frame; the packet must not be sent.
  bool Overflow = false;

  CPacket() = default;
  explicit CPacket(std::int32_t id) { Create(id); }

  // Starts a new outgoing message: Length 8, empty payload, cursors at 0.
  void Create(std::int32_t id);
  // Id -1, empty payload, read cursor 0.
  void Clear();

  void WriteInt(std::int32_t Value);
  void WriteByte(std::uint8_t Value);  // the server's small counts in table lists
  void WriteDouble(double Value);
  // Fixed width: exactly MaxLength bytes, the encoded text cut to MaxLength bytes and zero padded.
  // WriteString encodes ASCII (any other character becomes '?'), WriteStringUTF encodes UTF-8
  // (malformed input becomes U+FFFD first).
  void WriteString(std::string_view Value, int MaxLength);
  void WriteStringUTF(std::string_view Value, int MaxLength);
  // Variable width (only as a message's last field): the text and one zero byte. The ASCII form's
  // width is the character count + 1, the UTF-8 form's the byte count + 1.
  void WriteStringVariable(std::string_view Value);
  void WriteStringUTFVariable(std::string_view Value);

  std::int32_t ReadInt();
  int ReadByte();  // 0..255
  double ReadDouble();
  // MaxLength bytes decoded as UTF-8 (malformed sequences become U+FFFD), cut before the first zero.
  std::string ReadString(int MaxLength);
  // A variable-width last field: the rest of the payload, cut at the first zero.
  std::string ReadStringVariable();

  std::int32_t ReadIntAt(int pos);
  double ReadDoubleAt(int pos);
  std::string ReadStringAt(int pos, int MaxLength);

  // Bound for a loop over Count records of at least MinRecordBytes each starting at Pos: Count clamped
  // to [0, records that can start inside the buffer]. Past the payload records read as zeros, which
  // handlers rely on for short records, so the bound is the buffer, not the payload.
  int ClampCount(std::int64_t Count, int MinRecordBytes) const;

  // The packet's cursors and lengths describe a frame that may go on the wire.
  bool IsSendable() const;
  // Header and payload as they go on the wire; empty when the packet is not sendable.
  std::vector<std::uint8_t> ToFrame() const;
  // Fills the packet as the framer does for a received frame: payload copied, rest of the buffer
  // zero, Pos 0. Returns false (packet cleared) when the length is not a valid frame length.
  bool SetReceived(std::int32_t FrameLength, std::int32_t id, std::span<const std::uint8_t> Payload);

 private:
  bool Reserve(int Bytes);  // true when Bytes more payload bytes fit; else flags the overflow
  void WriteFixed(std::string_view Encoded, int MaxLength);
  std::uint8_t ByteAt(std::int64_t Index) const;
  void Advance(int Bytes);
};

}  // namespace rackmoor::wire
