#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "net/common_bytes.h"
#include "net/packet.h"
#include "net/text_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Payload(const CPacket& p) { return Bytes(p.PacketBuffer.begin(), p.PacketBuffer.begin() + p.BufferLength); }

CPacket Received(const Bytes& payload, int id = 1) {
  CPacket p;
  EXPECT_TRUE(p.SetReceived(static_cast<std::int32_t>(payload.size() + 8), id, payload));
  return p;
}

TEST(PacketTest, EmptyMessageIsAnEightByteFrame) {
  CPacket p;
  p.Create(39);
  EXPECT_EQ(p.ToFrame(), (Bytes{0x08, 0, 0, 0, 0x27, 0, 0, 0}));
}

TEST(PacketTest, NumbersAreLittleEndian) {
  CPacket p(5);
  p.WriteInt(-2);
  p.WriteDouble(-100.0);
  p.WriteInt(0x01020304);
  EXPECT_EQ(Payload(p), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x59, 0xC0, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(p.Length, 8 + 16);
  EXPECT_EQ(p.ToFrame()[0], 24);
  EXPECT_EQ(p.ToFrame()[4], 5);
}

TEST(PacketTest, EveryFieldKindRoundTrips) {
  CPacket p(7);
  const std::vector<std::int32_t> ints = {0, 1, -1, INT_MIN, INT_MAX, 2025};
  const std::vector<double> doubles = {0.0, -0.0, 1.5, -100.0, 1e300, std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::denorm_min()};
  for (auto v : ints) p.WriteInt(v);
  for (auto v : doubles) p.WriteDouble(v);
  p.WriteString("abc", 10);
  p.WriteStringUTF("Jos\xC3\xA9 \xE2\x82\xAC", 30);
  p.WriteString("", 5);
  p.WriteStringUTFVariable("ch\xC3\xA0t");
  ASSERT_TRUE(p.IsSendable());

  CPacket r = Received(Payload(p));
  for (auto v : ints) EXPECT_EQ(r.ReadInt(), v);
  for (auto v : doubles) {
    const double got = r.ReadDouble();
    EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0) << v;  // bit for bit, sign of zero included
  }
  EXPECT_EQ(r.ReadString(10), "abc");
  EXPECT_EQ(r.ReadString(30), "Jos\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(r.ReadString(5), "");
  EXPECT_EQ(r.ReadStringVariable(), "ch\xC3\xA0t");
  EXPECT_EQ(r.Pos, r.BufferLength);
}

TEST(PacketTest, NanKeepsItsBits) {
  const std::uint64_t bits = 0x7FF8DEADBEEF0001ull;
  CPacket p(1);
  p.WriteDouble(std::bit_cast<double>(bits));
  CPacket r = Received(Payload(p));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ReadDouble()), bits);
}

TEST(PacketTest, FixedWidthStringsArePaddedAndCut) {
  CPacket p(1);
  p.WriteString("abc", 10);
  EXPECT_EQ(Payload(p), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0}));

  CPacket q(1);
  q.WriteString("abcdefghijkl", 10);  // 12 characters: only the first 10 go out, no terminating zero
  q.WriteInt(7);
  EXPECT_EQ(q.BufferLength, 14);
  EXPECT_EQ(Payload(q), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 7, 0, 0, 0}));
  CPacket r = Received(Payload(q));
  EXPECT_EQ(r.ReadString(10), "abcdefghij");  // without a zero the whole width is the value
  EXPECT_EQ(r.ReadInt(), 7);
}

TEST(PacketTest, AsciiWriterReplacesEveryOtherCharacterButTheReaderIsUtf8) {
  CPacket p(1);
  p.WriteString("Jos\xC3\xA9\xF0\x9F\x8E\xB1!", 30);  // é and an emoji: one '?' each
  CPacket r = Received(Payload(p));
  EXPECT_EQ(r.ReadString(30), "Jos?" "?!");

  // A UTF-8 name with accents written by the server reads back as that name.
  Bytes name(30, 0);
  const std::string zoe = "Zo\xC3\xAB M\xC3\xBCller";
  std::memcpy(name.data(), zoe.data(), zoe.size());
  CPacket s = Received(name);
  EXPECT_EQ(s.ReadString(30), zoe);
}

TEST(PacketTest, UtfWriterCutsAtTheByteWidth) {
  CPacket p(1);
  p.WriteStringUTF("\xC3\xA9\xC3\xA9\xC3\xA9", 5);  // three 2-byte characters into 5 bytes
  EXPECT_EQ(Payload(p), (Bytes{0xC3, 0xA9, 0xC3, 0xA9, 0xC3}));
  CPacket r = Received(Payload(p));
  EXPECT_EQ(r.ReadString(5), "\xC3\xA9\xC3\xA9\xEF\xBF\xBD");  // the cut character reads as U+FFFD
}

TEST(PacketTest, MalformedUtf8ReadsAsReplacementCharacters) {
  struct Case {
    Bytes in;
    std::string out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {{'a', 0x80, 'b'}, "a" + R + "b"},              // lone continuation byte
      {{0xC0, 0x80}, R + R},                          // overlong encoding
      {{0xED, 0xA0, 0x80}, R + R + R},                // surrogate
      {{0xE2, 0x82, 'x'}, R + "x"},                   // truncated sequence: one replacement
      {{0xF5, 0x80, 0x80, 0x80}, R + R + R + R},      // beyond U+10FFFF
      {{0xF4, 0x90, 0x80, 0x80}, R + R + R + R},
      {{0xFF, 0xFE}, R + R},
      {{0xF0, 0x9F, 0x8E, 0xB1}, "\xF0\x9F\x8E\xB1"},  // a valid 4-byte character stays
      {{'o', 'k', 0, 'x', 'y'}, "ok"},                // cut before the first zero
      {{0xE2, 0x82, 0, 0xAC}, R},                     // a zero inside a sequence ends the text
  };
  for (const auto& c : cases) {
    Bytes field = c.in;
    field.resize(12, 0);
    CPacket r = Received(field);
    EXPECT_EQ(r.ReadString(12), c.out);
  }
}

TEST(PacketTest, VariableWidthStrings) {
  CPacket p(1);
  p.WriteInt(3);
  p.WriteStringVariable("h\xC3\xA9llo");  // ASCII form: width = characters + 1
  EXPECT_EQ(p.BufferLength, 4 + 6);
  EXPECT_EQ(Payload(p), (Bytes{3, 0, 0, 0, 'h', '?', 'l', 'l', 'o', 0}));

  CPacket q(1);
  q.WriteStringUTFVariable("h\xC3\xA9");  // UTF-8 form: width = bytes + 1
  EXPECT_EQ(Payload(q), (Bytes{'h', 0xC3, 0xA9, 0}));

  // The reader takes the rest of the payload and cuts at the first zero.
  CPacket r = Received(Bytes{9, 0, 0, 0, 'h', 'i', 0, 'z', 'z'});
  EXPECT_EQ(r.ReadInt(), 9);
  EXPECT_EQ(r.ReadStringVariable(), "hi");
  CPacket s = Received(Bytes{9, 0, 0, 0, 'h', 'i'});  // no zero: up to the payload's end
  s.Pos = 4;
  EXPECT_EQ(s.ReadStringVariable(), "hi");
  s.Pos = 100;  // past the payload
  EXPECT_EQ(s.ReadStringVariable(), "");
}

TEST(PacketTest, ReadByteIsUnsigned) {
  CPacket r = Received(Bytes{0xFF, 0x00, 0x80});
  EXPECT_EQ(r.ReadByte(), 255);
  EXPECT_EQ(r.ReadByte(), 0);
  EXPECT_EQ(r.ReadByte(), 128);
  EXPECT_EQ(r.Pos, 3);
}

TEST(PacketTest, ReadingPastThePayloadYieldsZerosAndStaysInTheBuffer) {
  CPacket r = Received(Bytes{1, 0, 0, 0, 2});
  EXPECT_EQ(r.ReadInt(), 1);
  EXPECT_EQ(r.ReadInt(), 2);  // one byte of payload, three zeros
  EXPECT_EQ(r.ReadDouble(), 0.0);
  EXPECT_EQ(r.ReadString(200), "");

  // At and beyond the buffer's edge, and before its start.
  r.PacketBuffer[8191] = 0x11;
  EXPECT_EQ(r.ReadIntAt(8190), 0x1100);
  EXPECT_EQ(r.ReadIntAt(8192), 0);
  EXPECT_EQ(r.Pos, 8192);
  EXPECT_EQ(r.ReadIntAt(-2), 0x00010000);  // bytes -2, -1 are outside: zero; bytes 0, 1 are 1, 0
  EXPECT_EQ(r.ReadIntAt(-3), 0x01000000);
  EXPECT_EQ(r.ReadDoubleAt(INT_MAX), 0.0);
  EXPECT_EQ(r.Pos, 8192);  // the cursor saturates at the buffer's end
  EXPECT_EQ(r.ReadStringAt(INT_MIN, INT_MAX), "");
  EXPECT_EQ(r.ReadStringAt(8000, 4000), "");
  EXPECT_EQ(r.ReadStringAt(8191, 10), "\x11");
  EXPECT_EQ(r.ReadString(-5), "");
  EXPECT_EQ(r.ClampCount(1000000, 8), 0);  // nothing more can start inside the buffer
}

TEST(PacketTest, ClampCountBoundsLoopsByTheBuffer) {
  CPacket r = Received(Bytes{});
  EXPECT_EQ(r.ClampCount(-5, 10), 0);
  EXPECT_EQ(r.ClampCount(3, 10), 3);  // past the payload records read as zeros, so they count
  EXPECT_EQ(r.ClampCount(INT_MAX, 8192), 1);
  EXPECT_EQ(r.ClampCount(INT_MAX, 8), 1024);
  r.Pos = 8190;
  EXPECT_EQ(r.ClampCount(100, 4), 1);
}

TEST(PacketTest, LargestPayloadFitsOneFrame) {
  CPacket p(3);
  for (int i = 0; i < CCommon::MAX_PAYLOAD_LENGTH / 4; ++i) p.WriteInt(i);
  EXPECT_FALSE(p.Overflow);
  EXPECT_EQ(p.Length, CCommon::MAX_BUFFER_LENGTH);
  EXPECT_EQ(p.ToFrame().size(), 8192u);
}

TEST(PacketTest, OverflowWritesNothingAndRefusesTheFrame) {
  struct Case {
    const char* name;
    void (*write)(CPacket&);
  };
  const std::vector<Case> cases = {
      {"int", [](CPacket& p) { p.WriteInt(1); }},
      {"double", [](CPacket& p) { p.WriteDouble(1.0); }},
      {"string", [](CPacket& p) { p.WriteString("x", 2); }},
      {"utf", [](CPacket& p) { p.WriteStringUTF("x", 2); }},
      {"variable", [](CPacket& p) { p.WriteStringVariable("x"); }},
  };
  for (const auto& c : cases) {
    CPacket p(9);
    p.WriteString("", CCommon::MAX_PAYLOAD_LENGTH - 1);  // one byte left
    ASSERT_TRUE(p.IsSendable());
    c.write(p);
    EXPECT_TRUE(p.Overflow) << c.name;
    EXPECT_EQ(p.BufferLength, CCommon::MAX_PAYLOAD_LENGTH - 1) << c.name;
    EXPECT_FALSE(p.IsSendable()) << c.name;
    EXPECT_TRUE(p.ToFrame().empty()) << c.name;
    p.WriteInt(1);  // later writes that would fit stay refused: the message is already broken
    EXPECT_EQ(p.BufferLength, CCommon::MAX_PAYLOAD_LENGTH - 1) << c.name;
  }

  CPacket neg(9);
  neg.WriteString("abc", -1);
  EXPECT_TRUE(neg.Overflow);
  EXPECT_EQ(neg.BufferLength, 0);

  CPacket huge(9);
  huge.WriteStringVariable(std::string(9000, 'a'));
  EXPECT_TRUE(huge.Overflow);

  neg.Create(10);  // a new message starts clean
  EXPECT_FALSE(neg.Overflow);
  EXPECT_TRUE(neg.IsSendable());
}

TEST(PacketTest, InconsistentFieldsAreNeverSentNorWrittenOutside) {
  CPacket p(1);
  p.BufferLength = 9000;
  p.Length = 9008;
  EXPECT_FALSE(p.IsSendable());
  EXPECT_TRUE(p.ToFrame().empty());
  p.WriteInt(5);
  EXPECT_TRUE(p.Overflow);

  CPacket q(1);
  q.BufferLength = -4;
  q.WriteDouble(1.0);
  EXPECT_TRUE(q.Overflow);

  CPacket r(1);
  r.WriteInt(1);
  r.Length = 8;  // header says no payload
  EXPECT_FALSE(r.IsSendable());
}

TEST(PacketTest, ClearAndSetReceived) {
  CPacket p(4);
  p.WriteInt(1);
  p.ReadInt();
  p.Clear();
  EXPECT_EQ(p.Id, -1);
  EXPECT_EQ(p.BufferLength, 0);
  EXPECT_EQ(p.Pos, 0);

  CPacket q;
  EXPECT_FALSE(q.SetReceived(7, 1, Bytes{}));
  EXPECT_FALSE(q.SetReceived(8193, 1, Bytes(8185)));
  EXPECT_FALSE(q.SetReceived(12, 1, Bytes(3)));  // length and payload disagree
  EXPECT_TRUE(q.SetReceived(8, 63, Bytes{}));
  EXPECT_EQ(q.Id, 63);
  EXPECT_EQ(q.BufferLength, 0);
}

TEST(CommonBytesTest, ConversionsAreLittleEndianAndShortInputReadsZeros) {
  EXPECT_EQ(CCommon::IntToBytes(0x11223344), (std::array<std::uint8_t, 4>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(CCommon::DoubleToBytes(-100.0), (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0x59, 0xC0}));
  const std::uint8_t b[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x99};
  EXPECT_EQ(CCommon::BytesToInt(b), -2);
  EXPECT_EQ(CCommon::BytesToInt(std::span<const std::uint8_t>(b, 2)), 0xFFFE);
  EXPECT_EQ(CCommon::BytesToInt(std::span<const std::uint8_t>()), 0);
  const auto d = CCommon::DoubleToBytes(3.25);
  EXPECT_EQ(CCommon::BytesToDouble(d), 3.25);
}

TEST(TextCodecTest, CountAndAscii) {
  EXPECT_EQ(CCommon::CountCharacters("h\xC3\xA9\xF0\x9F\x8E\xB1"), 3u);
  EXPECT_EQ(CCommon::CountCharacters("\xFF\xFE"), 2u);
  EXPECT_EQ(CCommon::EncodeAscii("a\xFF" "b"), "a?b");
  EXPECT_EQ(CCommon::DecodeUtf8Lossy(std::string_view("\xC3")), "\xEF\xBF\xBD");
}

}  // namespace
