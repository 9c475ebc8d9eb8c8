// Recorded frames: a recording of seeded shots plays back to the same table bit for bit, one
// changed bit of an impulse shows up at the end, and every malformed file is refused at its byte
// offset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "physics/frame_record.h"
#include "physics/headless_links.h"
#include "physics/pool.h"
#include "physics/shot_runner.h"
#include "test_table.h"

namespace {

using physics::FrameRecord;
using physics::FrameRecorder;
using physics::FrameReplay;

// A few shots on one table with spin, a respotted cue ball after a scratch and a ball in hand
// moved between shots, as a match would leave them.
FrameRecord RecordShots(std::string& endState) {
  CPool pool(ShippedLayout());
  shot_runner::RackWithSeed(pool, 7);
  CFixedSpin spin(CVector2(0.3, -0.4));
  CFixedCue cue(2.5);
  pool.ObjectSpin = &spin;
  pool.ObjectCue = &cue;
  FrameRecorder recorder;
  pool.ShotObserver = &recorder;
  recorder.Begin(pool);
  const CVector3 strikes[] = {{60, 1.5, 0}, {-25, 12, 0}, {18, -30, 0}, {40, 7, 0}, {-33, -20, 0}, {70, 0.1, 0}};
  int n = 0;
  for (const CVector3& f : strikes) {
    for (int i = 0; i < 5 + n; ++i) pool.Tick();  // aiming at rest
    if (n == 2) pool.SetBallPosition(0, CVector3(-9.25, -1.0, 0));  // ball in hand
    pool.IsBall0Curve = false;
    spin.Target = CVector2(0.1 * n, -0.2);
    shot_runner::Strike(pool, f);
    EXPECT_TRUE(shot_runner::RunUntilShotEnds(pool));
    recorder.OnShotEnd(pool);
    pool.RestoreBall0();  // a scratch re-spots the cue ball
    pool.RestoreBall8();
    ++n;
  }
  pool.ShotObserver = nullptr;
  endState = shot_runner::EndStateJson(pool);
  return recorder.Frame();
}

TEST(FrameRecord, RecordedShotsReplayToTheSameTableBitForBit) {
  std::string original;
  const FrameRecord frame = RecordShots(original);
  ASSERT_EQ(frame.Shots.size(), 6u);
  const auto bytes = physics::EncodeFrameRecord(frame);
  const auto parsed = physics::ParseFrameRecord(bytes);
  ASSERT_TRUE(parsed.Ok) << parsed.Error;
  EXPECT_EQ(physics::EncodeFrameRecord(parsed.Frame), bytes);

  CPool replayTable(ShippedLayout());
  FrameReplay replay(replayTable, parsed.Frame);
  ASSERT_TRUE(replay.Run());
  EXPECT_TRUE(replay.Matches()) << "shot " << replay.DivergentShot() << " ball " << replay.DivergentBall();
  // Every shot's end, the last one included, as recorded (the recording ends before the last re-spot).
  EXPECT_EQ(physics::FirstDifference(replayTable, frame.Shots.back().After), -1);

  // A billionth of one impulse is enough to end that shot elsewhere: the comparison has teeth.
  FrameRecord nudged = parsed.Frame;
  nudged.Shots[3].fx *= 1.000000001;  // shot 1 only pockets the cue ball
  CPool other(ShippedLayout());
  FrameReplay replay2(other, nudged);
  ASSERT_TRUE(replay2.Run());
  EXPECT_EQ(replay2.DivergentShot(), 3);
}

std::vector<std::uint8_t> SmallFrame() {
  std::string unused;
  FrameRecord f = RecordShots(unused);
  f.Shots.resize(2);
  return physics::EncodeFrameRecord(f);
}

void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }
void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(FrameRecord, MalformedFilesAreRefusedAtTheirByteOffset) {
  const std::vector<std::uint8_t> good = SmallFrame();
  ASSERT_TRUE(physics::ParseFrameRecord(good).Ok);
  constexpr std::size_t kShot0 = 12, kShotSize = 404 + 52 + 388;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    std::size_t offset;
  };
  const Case cases[] = {
      {"wrong header", [](auto& b) { b[0] = 'X'; }, 0},
      {"shot count too large", [](auto& b) { PutI32(b, 8, 5000); }, 8},
      {"negative shot count", [](auto& b) { PutI32(b, 8, -1); }, 8},
      {"cut inside the shot count", [](auto& b) { b.resize(10); }, 8},
      {"cut inside shot 1", [](auto& b) { b.resize(kShot0 + kShotSize + 100); }, kShot0 + kShotSize},
      {"cut inside shot 0's timing", [](auto& b) { b.resize(kShot0 + 404 + 20); }, kShot0 + 404},
      {"cut inside the last end table", [](auto& b) { b.resize(b.size() - 5); }, good.size() - 388},
      {"end table with 3 balls", [](auto& b) { PutI32(b, kShot0 + 404 + 52, 3); }, kShot0 + 404 + 52},
      {"trailing bytes", [](auto& b) { b.push_back(0); }, good.size()},
      {"shot with 15 balls", [](auto& b) { PutI32(b, kShot0, 15); }, kShot0},
      {"NaN position", [nan](auto& b) { PutF64(b, kShot0 + 4 + 24 * 3 + 4, nan); }, kShot0 + 4 + 24 * 3 + 4},
      {"infinite impulse", [](auto& b) { PutF64(b, kShot0 + 388, HUGE_VAL); }, kShot0 + 388},
      {"NaN spin", [nan](auto& b) { PutF64(b, kShot0 + 404 + 8, nan); }, kShot0 + 404 + 8},
      {"zero delta time", [](auto& b) { PutI32(b, kShot0 + 404 + 40, 0); }, kShot0 + 404 + 40},
      {"ball ids out of order", [](auto& b) { PutI32(b, kShot0 + 4 + 24 * 2, 3); PutI32(b, kShot0 + 4 + 24 * 3, 2); }, kShot0},
      {"alive flag 2", [](auto& b) { PutI32(b, kShot0 + 4 + 20, 2); }, kShot0 + 4 + 20},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = good;
    c.edit(b);
    const auto r = physics::ParseFrameRecord(b);
    EXPECT_FALSE(r.Ok) << c.name;
    EXPECT_EQ(r.ErrorOffset, c.offset) << c.name << ": " << r.Error;
    EXPECT_NE(r.Error.find("byte offset " + std::to_string(c.offset)), std::string::npos) << c.name << ": " << r.Error;
  }
}

}  // namespace
