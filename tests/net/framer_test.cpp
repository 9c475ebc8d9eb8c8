/*
 * Checks how CPacketFramer cuts a byte stream into packets, where a frame is a 4-byte total
 * length, a 4-byte id and a payload, and the length counts its own 8 header bytes. The tests build
 * streams with the helpers below and hand them in through Feed, or through FreeSpace and Commit,
 * then compare the packets that come out with what went in. Between calls the framer keeps
 * unfinished bytes, so one framer is used per stream. A bad length puts it into an error state
 * that lasts until Reset.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "net/common_bytes.h"
#include "net/framer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length goes out as given and is not compared with the payload, so a test can build a header
// that lies.
Bytes Frame(std::int32_t length, std::int32_t id, const Bytes& payload) {
  Bytes f;
  const auto l = CCommon::IntToBytes(length);
  const auto i = CCommon::IntToBytes(id);
  f.insert(f.end(), l.begin(), l.end());
  f.insert(f.end(), i.begin(), i.end());
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

// Builds an honest header: a payload of 3 bytes gives length 3 + 8 = 11.
Bytes Frame(std::int32_t id, const Bytes& payload) {
  return Frame(static_cast<std::int32_t>(payload.size() + 8), id, payload);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// PacketBuffer can be longer than the payload, so only its first BufferLength bytes are compared.
Bytes PayloadOf(const CPacket& p) { return Bytes(p.PacketBuffer.begin(), p.PacketBuffer.begin() + p.BufferLength); }

TEST(FramerTest, TwoFramesInOneReadComeOutInOrder) {
  CPacketFramer f;
  std::vector<CPacket> out;
  ASSERT_TRUE(f.Feed(Concat({Frame(63, {1, 2, 3}), Frame(50, {})}), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Id, 63);
  EXPECT_EQ(out[0].Length, 11);
  EXPECT_EQ(PayloadOf(out[0]), (Bytes{1, 2, 3}));
  EXPECT_EQ(out[0].Pos, 0);
  EXPECT_EQ(out[1].Id, 50);
  EXPECT_EQ(out[1].BufferLength, 0);  // an 8-byte frame has an empty payload
  EXPECT_EQ(f.BufferLength(), 0);
}

TEST(FramerTest, SplitFrameIsQueuedOnlyWhenItsLastByteArrives) {
  // 8 header bytes plus 5 payload bytes make 13, so the cuts below fall after bytes 3, 4 and 12.
  const Bytes frame = Frame(10, {9, 8, 7, 6, 5});
  CPacketFramer f;
  std::vector<CPacket> out;
  // 3 bytes, then 1 more (length complete, frame not), then the rest minus one, then the last byte.
  ASSERT_TRUE(f.Feed(Bytes(frame.begin(), frame.begin() + 3), out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(f.Feed(Bytes(frame.begin() + 3, frame.begin() + 4), out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(f.BufferLength(), 4);
  ASSERT_TRUE(f.Feed(Bytes(frame.begin() + 4, frame.end() - 1), out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(f.Feed(Bytes(frame.end() - 1, frame.end()), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(PayloadOf(out[0]), (Bytes{9, 8, 7, 6, 5}));
}

TEST(FramerTest, AnyChunkingGivesTheSamePackets) {
  // The fixed seed makes a failing run repeat with the same stream and the same cuts.
  std::mt19937 rng(1234);
  Bytes stream;
  std::vector<Bytes> payloads;
  for (int i = 0; i < 60; ++i) {
    // Payloads have 0 to 299 bytes, except the eighth, which may have up to 8183, one less than
    // the largest that fits.
    Bytes payload(rng() % (i == 7 ? 8184 : 300));
    for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
    payloads.push_back(payload);
    stream = Concat({stream, Frame(100 + i, payload)});
  }
  for (int trial = 0; trial < 20; ++trial) {
    CPacketFramer f;
    std::vector<CPacket> out;
    std::size_t at = 0;
    while (at < stream.size()) {
      // The first five trials feed 1 to 3 bytes at a time, so the 4-byte header fields get split.
      // Later trials feed up to 9000, more than the 8192-byte buffer, so one Feed may have to take
      // packets out before it can take in the rest.
      const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % (trial < 5 ? 3 : 9000));
      ASSERT_TRUE(f.Feed(Bytes(stream.begin() + at, stream.begin() + at + n), out));
      at += n;
    }
    ASSERT_EQ(out.size(), payloads.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].Id, static_cast<int>(100 + i));
      EXPECT_EQ(PayloadOf(out[i]), payloads[i]);
    }
  }
}

TEST(FramerTest, ReceivedPacketIsZeroPastItsPayload) {
  // The next frame's bytes sit right behind the first one in the receive buffer; the packet must not
  // see them.
  CPacketFramer f;
  std::vector<CPacket> out;
  ASSERT_TRUE(f.Feed(Concat({Frame(1, {0xAA}), Frame(2, {0xBB, 0xBB, 0xBB, 0xBB})}), out));
  ASSERT_EQ(out.size(), 2u);
  CPacket& p = out[0];
  EXPECT_EQ(p.ReadByte(), 0xAA);
  // This read starts behind the one-byte payload. If the second frame leaked in, it would return
  // that frame's length, 12.
  EXPECT_EQ(p.ReadInt(), 0);
  for (std::size_t i = 1; i < p.PacketBuffer.size(); ++i) ASSERT_EQ(p.PacketBuffer[i], 0) << i;
}

TEST(FramerTest, InvalidLengthFieldIsAnErrorAndNeverLoops) {
  // 0, 1 and 7 are shorter than the header, 8193 is one byte more than the buffer holds, and the
  // extremes would expose overflow in length arithmetic.
  for (const std::int32_t length : {0, 1, 7, -1, -8, 8193, 100000, INT32_MIN, INT32_MAX}) {
    CPacketFramer f;
    std::vector<CPacket> out;
    const Bytes stream = Concat({Frame(5, {1}), Frame(length, 9, {}), Frame(6, {})});
    EXPECT_FALSE(f.Feed(stream, out)) << length;
    ASSERT_EQ(out.size(), 1u) << length;  // the frame before the bad one is kept
    EXPECT_EQ(out[0].Id, 5);
    EXPECT_TRUE(f.Failed());
    // With no room offered, a caller that reads straight into the framer cannot add bytes after
    // the error.
    EXPECT_TRUE(f.FreeSpace().empty());
    EXPECT_FALSE(f.Feed(Frame(7, {}), out));  // stays in error
    EXPECT_EQ(out.size(), 1u);
  }
}

TEST(FramerTest, LargestFrameFillsTheWholeBuffer) {
  CPacketFramer f;
  std::vector<CPacket> out;
  // 8184 + 8 = 8192 bytes. With the 10 bytes of the second frame, Feed gets 8202, so it must make
  // room midway.
  Bytes payload(8184, 0x5A);
  ASSERT_TRUE(f.Feed(Concat({Frame(4, payload), Frame(5, {1, 2})}), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Length, 8192);
  EXPECT_EQ(PayloadOf(out[0]), payload);
  EXPECT_EQ(out[1].Id, 5);
}

TEST(FramerTest, DirectReadsIntoTheFreeSpace) {
  CPacketFramer f;
  const Bytes frame = Frame(3, {4});
  auto space = f.FreeSpace();
  ASSERT_EQ(space.size(), 8192u);
  std::copy(frame.begin(), frame.end(), space.begin());
  // Commit only announces the bytes written into the space. Packets are then fetched one per call
  // until the result is None.
  ASSERT_TRUE(f.Commit(frame.size()));
  CPacket p;
  EXPECT_EQ(f.GetPacketFromBuffer(p), CPacketFramer::EResult::Packet);
  EXPECT_EQ(f.GetPacketFromBuffer(p), CPacketFramer::EResult::None);
  EXPECT_FALSE(f.Commit(8193));  // more than the free space: error
  EXPECT_TRUE(f.Failed());
  f.Reset();
  EXPECT_FALSE(f.Failed());
}

}  // namespace
