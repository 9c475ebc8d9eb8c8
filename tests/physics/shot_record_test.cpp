/*
 * Pins down the binary format of a recorded shot by encoding shots and parsing them back. Parsing
 * has two levels: Layout asks only that the bytes suffice for the announced records and the force,
 * while Strict also judges ids, numbers, flags and trailing bytes. A refusal carries a message and
 * the byte offset of the field at fault, and the tests check both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "physics/shot_record.h"

namespace {

RecordedShot Sample() {
  RecordedShot s;
  s.Records = {{0, -7.45, -1.47, 1}, {3, 2.5, 0.25, 0}, {15, -1, 4, 1}};
  s.fx = 30;
  s.fy = -2.5;
  return s;
}

TEST(ShotRecord, RoundTripsTheLittleEndianLayout) {
  const auto bytes = EncodeRecordedShot(Sample());
  // Four bytes of ball count, 24 per record (id 4, x 8, y 8, flag 4) and 16 for fx and fy make 92.
  ASSERT_EQ(bytes.size(), 4u + 3 * 24 + 16);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[4 + 24], 3);  // record 1 id
  const auto r = ParseRecordedShot(bytes, ERecordCheck::Strict);
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Shot.Records.size(), 3u);
  EXPECT_EQ(r.Shot.Records[1].x, 2.5);
  EXPECT_EQ(r.Shot.Records[1].AliveFlag, 0);
  EXPECT_EQ(r.Shot.fy, -2.5);
}

TEST(ShotRecord, TruncatedFilesAreRefusedWithTheOffset) {
  const auto full = EncodeRecordedShot(Sample());
  struct Case {
    std::size_t keep;
    std::size_t offset;
    // The offset is where the unfinished field starts, not where the data ends. Record 0 fills
    // bytes 4 to 27, so 27 bytes still blame offset 4, while 28 bytes complete it and blame record
    // 1 at 28.
    const char* field;
  } cases[] = {{0, 0, "ball count"}, {3, 0, "ball count"},  {4, 4, "record 0"},   {27, 4, "record 0"},
               {28, 28, "record 1"}, {76, 76, "fx"},        {83, 76, "fx"},       {84, 84, "fy"},
               {91, 84, "fy"}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(c.keep));
    for (ERecordCheck check : {ERecordCheck::Layout, ERecordCheck::Strict}) {
      const auto r = ParseRecordedShot(cut, check);
      EXPECT_FALSE(r.Ok) << c.keep;
      EXPECT_EQ(r.ErrorOffset, c.offset) << c.keep;
      EXPECT_NE(r.Error.find("byte offset " + std::to_string(c.offset)), std::string::npos) << r.Error;
      EXPECT_NE(r.Error.find(c.field), std::string::npos) << r.Error;
    }
  }
  // Records read before the cut are kept (the replay applies them).
  std::vector<std::uint8_t> cut(full.begin(), full.begin() + 40);
  // 40 bytes hold the count, record 0 and half of record 1, so one record survives.
  EXPECT_EQ(ParseRecordedShot(cut, ERecordCheck::Layout).Shot.Records.size(), 1u);
}

TEST(ShotRecord, StrictCheckRefusesBadValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    RecordedShot shot;
    // Offsets point at the field itself: in record 0 the id is at 4, x at 8, y at 16 and the flag
    // at 24. Without records fx moves up to 4 and fy to 12.
    std::size_t offset;
    const char* message;
  } cases[] = {
      {"id", {{{16, 0, 0, 1}}, 1, 0}, 4, "ball id 16 out of range"},
      {"negative id", {{{-1, 0, 0, 1}}, 1, 0}, 4, "ball id -1 out of range"},
      {"twice", {{{2, 0, 0, 1}, {2, 1, 1, 1}}, 1, 0}, 28, "ball id 2 given twice"},
      {"nan x", {{{2, nan, 0, 1}}, 1, 0}, 8, "x is not a finite number"},
      {"inf y", {{{2, 0, INFINITY, 1}}, 1, 0}, 16, "y is not a finite number"},
      {"flag", {{{2, 0, 0, 7}}, 1, 0}, 24, "alive flag 7"},
      {"nan fx", {{}, nan, 0}, 4, "fx is not a finite number"},
      {"inf fy", {{}, 0, -INFINITY}, 12, "fy is not a finite number"},
  };
  for (const auto& c : cases) {
    const auto r = ParseRecordedShot(EncodeRecordedShot(c.shot), ERecordCheck::Strict);
    EXPECT_FALSE(r.Ok) << c.what;
    EXPECT_EQ(r.ErrorOffset, c.offset) << c.what << ": " << r.Error;
    EXPECT_NE(r.Error.find(c.message), std::string::npos) << c.what << ": " << r.Error;
    // The same bytes must pass the Layout check, which proves that the refusal came from the value
    // and not from the encoding.
    EXPECT_TRUE(ParseRecordedShot(EncodeRecordedShot(c.shot), ERecordCheck::Layout).Ok) << c.what;
  }
  auto bytes = EncodeRecordedShot(Sample());
  bytes.push_back(0);
  EXPECT_NE(ParseRecordedShot(bytes, ERecordCheck::Strict).Error.find("1 unexpected bytes after fy"), std::string::npos);
  std::vector<std::uint8_t> huge = {0xff, 0xff, 0xff, 0x7f};  // count 2^31-1 with no data
  EXPECT_FALSE(ParseRecordedShot(huge, ERecordCheck::Layout).Ok);
  EXPECT_NE(ParseRecordedShot(huge, ERecordCheck::Strict).Error.find("out of range 0..16"), std::string::npos);
  // The count is signed, so four 0xff bytes read as -1. It must be refused before it serves as a
  // size.
  std::vector<std::uint8_t> negative = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(ParseRecordedShot(negative, ERecordCheck::Layout).Ok);
}

}  // namespace
