/*
 * Builds, reads and converts one message in a fixed buffer. Writes pass through Reserve, append at
 * BufferLength and keep Length equal to BufferLength plus the header, which IsSendable checks
 * before ToFrame builds the bytes. Reads go the other way from Pos and report no error: ByteAt
 * supplies zero outside the buffer and Advance stops the cursor at its end. SetReceived prepares a
 * packet for reading from a received frame.
 */
#include "wire/packet.h"

#include <algorithm>
#include <cstring>

#include "wire/bytes.h"
#include "wire/text_codec.h"

namespace rackmoor::wire {

void CPacket::Create(std::int32_t id) {
  Id = id;
  Length = PACKET_HEADER_LENGTH;
  BufferLength = 0;
  Pos = 0;
  Overflow = false;
  // Zeroing matters beyond tidiness: reads are bounded by the buffer, not the payload, so old
  // bytes would show up as fields.
  PacketBuffer.fill(0);
}

void CPacket::Clear() {
  Id = -1;
  BufferLength = 0;
  Length = PACKET_HEADER_LENGTH;
  Pos = 0;
  Overflow = false;
  PacketBuffer.fill(0);
}

bool CPacket::Reserve(int Bytes) {
  // Subtracting from the limit avoids the integer overflow that adding Bytes to BufferLength could
  // cause. Once Overflow is set, smaller writes are refused too, so no later field can slide into
  // the place of a missing one.
  if (!Overflow && Bytes >= 0 && BufferLength >= 0 && BufferLength <= MAX_PAYLOAD_LENGTH &&
      Bytes <= MAX_PAYLOAD_LENGTH - BufferLength) {
    return true;
  }
  Overflow = true;  // the sender logs the refused packet once
  return false;
}

void CPacket::WriteInt(std::int32_t Value) {
  if (!Reserve(4)) return;
  StoreInt(PacketBuffer.data() + BufferLength, Value);
  BufferLength += 4;
  Length = BufferLength + PACKET_HEADER_LENGTH;
}

void CPacket::WriteByte(std::uint8_t Value) {
  if (!Reserve(1)) return;
  PacketBuffer[static_cast<std::size_t>(BufferLength)] = Value;
  BufferLength += 1;
  Length = BufferLength + PACKET_HEADER_LENGTH;
}

void CPacket::WriteDouble(double Value) {
  if (!Reserve(8)) return;
  StoreDouble(PacketBuffer.data() + BufferLength, Value);
  BufferLength += 8;
  Length = BufferLength + PACKET_HEADER_LENGTH;
}

void CPacket::WriteFixed(std::string_view Encoded, int MaxLength) {
  // Reserves the full width, not the text's size, so a short text fails as well when the field
  // does not fit.
  if (!Reserve(MaxLength)) return;
  std::uint8_t* out = PacketBuffer.data() + BufferLength;
  std::memset(out, 0, static_cast<std::size_t>(MaxLength));
  // The cut is by bytes and may split a UTF-8 character. A text that fills the field has no zero
  // after it.
  const std::size_t n = std::min(Encoded.size(), static_cast<std::size_t>(MaxLength));
  if (n > 0) std::memcpy(out, Encoded.data(), n);
  BufferLength += MaxLength;
  Length = BufferLength + PACKET_HEADER_LENGTH;
}

void CPacket::WriteString(std::string_view Value, int MaxLength) { WriteFixed(EncodeAscii(Value), MaxLength); }

void CPacket::WriteStringUTF(std::string_view Value, int MaxLength) {
  WriteFixed(DecodeUtf8Lossy(Value), MaxLength);
}

void CPacket::WriteStringVariable(std::string_view Value) {
  const std::string encoded = EncodeAscii(Value);
  // >= leaves room for the closing zero: a text of MAX_PAYLOAD_LENGTH - 1 bytes is the longest
  // that fits. It also keeps the cast to int below in range.
  if (encoded.size() >= static_cast<std::size_t>(MAX_PAYLOAD_LENGTH)) {
    Reserve(MAX_PAYLOAD_LENGTH + 1);  // cannot fit: flag it
    return;
  }
  WriteFixed(encoded, static_cast<int>(encoded.size()) + 1);
}

void CPacket::WriteStringUTFVariable(std::string_view Value) {
  const std::string encoded = DecodeUtf8Lossy(Value);
  if (encoded.size() >= static_cast<std::size_t>(MAX_PAYLOAD_LENGTH)) {
    Reserve(MAX_PAYLOAD_LENGTH + 1);
    return;
  }
  WriteFixed(encoded, static_cast<int>(encoded.size()) + 1);
}

std::uint8_t CPacket::ByteAt(std::int64_t Index) const {
  if (Index < 0 || Index >= static_cast<std::int64_t>(PacketBuffer.size())) return 0;
  return PacketBuffer[static_cast<std::size_t>(Index)];
}

void CPacket::Advance(int Bytes) {
  // Added in 64 bits so that a Pos near the int limit cannot wrap; a negative width counts as 0.
  const std::int64_t next = static_cast<std::int64_t>(Pos) + std::max(Bytes, 0);
  Pos = static_cast<std::int32_t>(std::min<std::int64_t>(next, MAX_BUFFER_LENGTH));
}

std::int32_t CPacket::ReadInt() {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = ByteAt(static_cast<std::int64_t>(Pos) + i);
  Advance(4);
  return LoadInt(b);
}

int CPacket::ReadByte() {
  const int v = ByteAt(Pos);
  Advance(1);
  return v;
}

double CPacket::ReadDouble() {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = ByteAt(static_cast<std::int64_t>(Pos) + i);
  Advance(8);
  return LoadDouble(b);
}

std::string CPacket::ReadString(int MaxLength) {
  const int width = std::max(MaxLength, 0);
  // Only bytes inside the buffer can be non-zero; a zero ends the text anyway.
  const std::int64_t begin = std::clamp<std::int64_t>(Pos, 0, MAX_BUFFER_LENGTH);
  const std::int64_t end = std::clamp<std::int64_t>(static_cast<std::int64_t>(Pos) + width, 0, MAX_BUFFER_LENGTH);
  // Moves by the whole field, not the text found, so the next field is read from its proper place.
  Advance(width);
  if (end <= begin) return {};
  const std::uint8_t* first = PacketBuffer.data() + begin;
  const std::uint8_t* last = PacketBuffer.data() + end;
  const std::uint8_t* zero = std::find(first, last, std::uint8_t{0});
  return DecodeUtf8Lossy(std::span<const std::uint8_t>(first, static_cast<std::size_t>(zero - first)));
}

std::string CPacket::ReadStringVariable() {
  // Bounded by the payload, unlike the fixed-width reads; a cursor at or past its end gives an
  // empty string.
  const std::int64_t payloadEnd = std::clamp<std::int64_t>(BufferLength, 0, MAX_BUFFER_LENGTH);
  const std::int64_t width = payloadEnd - Pos;
  if (Pos < 0 || width <= 0) return {};
  return ReadString(static_cast<int>(width));
}

std::int32_t CPacket::ReadIntAt(int pos) {
  // The cursor stays behind the field afterwards, so plain reads continue from there.
  Pos = pos;
  return ReadInt();
}

double CPacket::ReadDoubleAt(int pos) {
  Pos = pos;
  return ReadDouble();
}

std::string CPacket::ReadStringAt(int pos, int MaxLength) {
  Pos = pos;
  return ReadString(MaxLength);
}

int CPacket::ClampCount(std::int64_t Count, int MinRecordBytes) const {
  if (Count <= 0) return 0;
  const std::int64_t left = MAX_BUFFER_LENGTH - std::clamp<std::int64_t>(Pos, 0, MAX_BUFFER_LENGTH);
  const std::int64_t size = std::max(MinRecordBytes, 1);
  // Rounds up, so a record that only starts inside the buffer counts. With Pos 4 and 24-byte
  // records, (8188 + 23) / 24 = 342, and the last one starts at 8188.
  const std::int64_t fits = (left + size - 1) / size;
  return static_cast<int>(std::min(Count, fits));
}

bool CPacket::IsSendable() const {
  // The fields are public, so the lengths are checked again here rather than assumed from the
  // writes.
  return !Overflow && BufferLength >= 0 && BufferLength <= MAX_PAYLOAD_LENGTH &&
         Length == BufferLength + PACKET_HEADER_LENGTH;
}

std::vector<std::uint8_t> CPacket::ToFrame() const {
  if (!IsSendable()) return {};
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(Length));
  StoreInt(frame.data(), Length);
  StoreInt(frame.data() + 4, Id);
  std::memcpy(frame.data() + PACKET_HEADER_LENGTH, PacketBuffer.data(), static_cast<std::size_t>(BufferLength));
  return frame;
}

bool CPacket::SetReceived(std::int32_t FrameLength, std::int32_t id, std::span<const std::uint8_t> Payload) {
  // Clearing comes first, so a refused frame leaves Id -1 and no old payload. Payload must
  // therefore not point into this packet's own buffer.
  Clear();
  if (FrameLength < PACKET_HEADER_LENGTH || FrameLength > MAX_BUFFER_LENGTH ||
      Payload.size() != static_cast<std::size_t>(FrameLength - PACKET_HEADER_LENGTH)) {
    return false;
  }
  Id = id;
  Length = FrameLength;
  BufferLength = FrameLength - PACKET_HEADER_LENGTH;
  if (!Payload.empty()) std::memcpy(PacketBuffer.data(), Payload.data(), Payload.size());
  return true;
}

}  // namespace rackmoor::wire
