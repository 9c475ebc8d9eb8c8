/*
 * Records the shots of a frame, turns them into bytes and back, and plays them again on a table.
 * The recorder snapshots the balls at each shot and at its end; the encoder and the parser share
 * one fixed little-endian layout. A replay lays out each shot's balls, lets the table rest,
 * strikes with the recorded values and compares the end table bit for bit. It borrows the table's
 * spin and cue links while it runs and gives them back afterwards. The caller drives it by calling
 * Advance after each table tick, as Run does.
 */
#include "physics/frame_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics/log.h"
#include "physics/pool.h"

namespace physics {

namespace {

constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kBallBytes = 24;
// With 16 balls a table takes 4 + 24 * 16 = 388 bytes, a shot's opening part 404 and its extras
// 52. A shot is thus 404 + 52 + 388 = 844 bytes, and a frame of one shot 8 + 4 + 844 = 856.
constexpr std::size_t kTableBytes = 4 + kBallBytes * CPool::BALL_COUNT;  // count and 16 balls
constexpr std::size_t kShotBytes = kTableBytes + 16;                     // and fx, fy
constexpr std::size_t kShotExtraBytes = 8 + 8 + 24 + 4 + 4 + 4;  // spin, cue, dt, rest, spent

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 differ, while a NaN equals its own
// copy.
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Shifting out the low byte first fixes the byte order whatever the host uses: 16 becomes 10 00 00
// 00 in hex.
void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void PutF64(std::vector<std::uint8_t>& out, double v) {
  const std::uint64_t u = Bits(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void PutF32(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
double GetF64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
float GetF32(const std::uint8_t* p) {
  const std::uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

void PutBalls(std::vector<std::uint8_t>& out, const std::vector<RecordedShotRecord>& balls) {
  PutI32(out, static_cast<std::int32_t>(balls.size()));
  for (const auto& b : balls) {
    PutI32(out, b.Id);
    PutF64(out, b.x);
    PutF64(out, b.y);
    PutI32(out, b.AliveFlag);
  }
}

// Every ball once, ids 0..15 in order: the frame format always carries the whole table.
std::string CheckWholeTable(const std::vector<RecordedShotRecord>& balls) {
  // An empty string means the table is whole. FrameReplay::LayOut indexes the ball list with these
  // ids, so a gap, a duplicate or another order is refused here.
  if (balls.size() != static_cast<std::size_t>(CPool::BALL_COUNT))
    return "ball count " + std::to_string(balls.size()) + " is not 16";
  for (std::size_t i = 0; i < balls.size(); ++i)
    if (balls[i].Id != static_cast<int>(i)) return "record " + std::to_string(i) + " is ball " + std::to_string(balls[i].Id) + ", not " + std::to_string(i);
  return {};
}

}  // namespace

// The size is tested first so that memcmp does not read past a short buffer.
bool IsFrameRecord(const std::uint8_t* data, std::size_t size) {
  return size >= kMagicSize && std::memcmp(data, FRAME_MAGIC, kMagicSize) == 0;
}

// Walks the bytes with pos and stops at the first error. A failed result may still hold the shots
// read before the error, so Ok has to be checked before Frame is used.
FrameRecordResult ParseFrameRecord(const std::uint8_t* data, std::size_t size) {
  FrameRecordResult r;
  // Writes into r by reference. Callers inside readTable drop the returned copy, and the outer
  // function then returns r with the error already in it.
  auto fail = [&](std::size_t offset, const std::string& what) {
    r.Ok = false;
    r.ErrorOffset = offset;
    r.Error = "byte offset " + std::to_string(offset) + ": " + what;
    return r;
  };
  auto truncated = [&](std::size_t at, const std::string& what) {
    return fail(at, "file ends inside " + what + " (file is " + std::to_string(size) + " bytes)");
  };
  if (!IsFrameRecord(data, size)) return fail(0, "not a recorded frame (no RKFRAME1 header)");
  std::size_t pos = kMagicSize;
  // pos moves on only after the bytes it passes were checked to exist, so the unsigned size - pos
  // cannot wrap below zero here or later.
  if (size - pos < 4) return truncated(pos, "the shot count");
  const auto count = static_cast<std::int32_t>(GetU32(data + pos));
  if (count < 0 || count > MAX_FRAME_SHOTS)
    return fail(pos, "shot count " + std::to_string(count) + " out of range 0.." + std::to_string(MAX_FRAME_SHOTS));
  pos += 4;
  // One table's worth of records, strictly checked by the single-shot reader.
  auto readTable = [&](std::size_t at, std::size_t bytes, const std::string& what, RecordedShotResult& out) -> bool {
    // The count is looked at before the length, so a table with a wrong ball count is reported as
    // that and not as a truncated file.
    if (size - at >= 4) {
      const auto n = static_cast<std::int32_t>(GetU32(data + at));
      if (n != CPool::BALL_COUNT) {
        fail(at, what + ": ball count " + std::to_string(n) + " is not 16");
        return false;
      }
    }
    if (size - at < bytes) {
      truncated(at, what);
      return false;
    }
    if (bytes == kTableBytes) {
      // The final table has no impulse: read it as a shot with a zero one.
      std::vector<std::uint8_t> tmp(data + at, data + at + bytes);
      // 388 bytes plus 16 zero bytes for fx and fy make the 404 the single-shot reader gets for an
      // opening table.
      tmp.resize(bytes + 16, 0);
      out = ParseRecordedShot(tmp, ERecordCheck::Strict);
    } else {
      out = ParseRecordedShot(data + at, bytes, ERecordCheck::Strict);
    }
    if (!out.Ok) {
      // The reader's offset counts from the table's start, so `at` is added. Its text up to the
      // first ": " is cut because fail puts the offset within the whole file in front.
      fail(at + out.ErrorOffset, what + ": " + out.Error.substr(out.Error.find(": ") + 2));
      return false;
    }
    if (const std::string e = CheckWholeTable(out.Shot.Records); !e.empty()) {
      fail(at, what + ": " + e);
      return false;
    }
    return true;
  };
  for (std::int32_t k = 0; k < count; ++k) {
    const std::string what = "shot " + std::to_string(k);
    RecordedShotResult shotRead;
    if (!readTable(pos, kShotBytes, what, shotRead)) return r;
    FrameShot s;
    s.Balls = std::move(shotRead.Shot.Records);
    s.fx = shotRead.Shot.fx;
    s.fy = shotRead.Shot.fy;
    pos += kShotBytes;
    if (size - pos < kShotExtraBytes) return truncated(pos, what + " spin and timing");
    const std::size_t at = pos;
    s.SpinAngle = GetF64(data + pos);
    s.SpinRatio = GetF64(data + pos + 8);
    s.MinSpin = GetF64(data + pos + 16);
    s.MaxSpin = GetF64(data + pos + 24);
    s.SpinLevel = GetF64(data + pos + 32);
    s.DeltaTime = GetF32(data + pos + 40);
    s.RestSteps = static_cast<std::int32_t>(GetU32(data + pos + 44));
    const auto spent = static_cast<std::int32_t>(GetU32(data + pos + 48));
    const double numbers[] = {s.SpinAngle, s.SpinRatio, s.MinSpin, s.MaxSpin, s.SpinLevel};
    // The five doubles lie back to back from `at`, so number i starts at 8 * i: a bad SpinLevel (i
    // = 4) is reported at at + 32.
    for (int i = 0; i < 5; ++i)
      if (!std::isfinite(numbers[i])) return fail(at + 8 * static_cast<std::size_t>(i), what + ": spin value is not a finite number");
    // NaN would pass both range comparisons, hence the separate finite test.
    if (!std::isfinite(s.DeltaTime) || s.DeltaTime <= 0 || s.DeltaTime > 1)
      return fail(at + 40, what + ": delta time is not in (0, 1] seconds");
    if (s.RestSteps < 0) return fail(at + 44, what + ": negative rest steps");
    if (spent != 0 && spent != 1) return fail(at + 48, what + ": spin-spent flag is neither 0 nor 1");
    s.SpinSpent = spent == 1;
    pos += kShotExtraBytes;
    RecordedShotResult afterRead;
    if (!readTable(pos, kTableBytes, what + " end table", afterRead)) return r;
    s.After = std::move(afterRead.Shot.Records);
    pos += kTableBytes;
    r.Frame.Shots.push_back(std::move(s));
  }
  // The shot count fixes the exact length, so leftover bytes mean that count and content disagree.
  if (pos != size) return fail(pos, std::to_string(size - pos) + " unexpected bytes after the last shot");
  r.Ok = true;
  return r;
}

// Writes fields in the order ParseFrameRecord reads them; a change on one side needs the same
// change on the other. Nothing is validated here: a shot whose After is still empty gets a ball
// count of 0, which the parser refuses.
std::vector<std::uint8_t> EncodeFrameRecord(const FrameRecord& frame) {
  std::vector<std::uint8_t> out(FRAME_MAGIC, FRAME_MAGIC + kMagicSize);
  PutI32(out, static_cast<std::int32_t>(frame.Shots.size()));
  for (const FrameShot& s : frame.Shots) {
    PutBalls(out, s.Balls);
    PutF64(out, s.fx);
    PutF64(out, s.fy);
    PutF64(out, s.SpinAngle);
    PutF64(out, s.SpinRatio);
    PutF64(out, s.MinSpin);
    PutF64(out, s.MaxSpin);
    PutF64(out, s.SpinLevel);
    PutF32(out, s.DeltaTime);
    PutI32(out, s.RestSteps);
    PutI32(out, s.SpinSpent ? 1 : 0);
    PutBalls(out, s.After);
  }
  return out;
}

// Keeps the list order and the position of every ball, also of those out of play. Any state other
// than Alive is stored as 0, so the different ways of being out are not told apart.
std::vector<RecordedShotRecord> SnapshotBalls(const CPool& pool) {
  std::vector<RecordedShotRecord> out;
  for (const CBall& b : pool.BallList)
    out.push_back({b.Id, b.Position.x, b.Position.y, b.State == BallState::Alive ? 1 : 0});
  return out;
}

// Returns the list position of the first ball whose coordinates or alive flag differ, or -1 when
// all agree. Lists of different length count as a difference at 0. Ids are not compared, so both
// lists need the same order.
int FirstDifference(const CPool& pool, const std::vector<RecordedShotRecord>& balls) {
  const std::vector<RecordedShotRecord> now = SnapshotBalls(pool);
  if (balls.size() != now.size()) return 0;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (Bits(now[i].x) != Bits(balls[i].x) || Bits(now[i].y) != Bits(balls[i].y) || now[i].AliveFlag != balls[i].AliveFlag)
      return static_cast<int>(i);
  return -1;
}

// ---- Recorder ----

void FrameRecorder::Begin(const CPool& pool) {
  frame_ = {};
  // Rest steps of the first shot are counted from here, those of later shots from the end of the
  // shot before.
  baseline_ = pool.StepCount;
  recording_ = true;
}

// Has to run before the impulse moves anything, because the snapshot is what LayOut puts back
// before the replayed shot.
void FrameRecorder::OnShoot(const CPool& pool, const CVector3& Force) {
  if (!recording_) return;
  if (frame_.Shots.size() >= static_cast<std::size_t>(MAX_FRAME_SHOTS)) {
    // A frame this long is no longer worth keeping; memory stays bounded.
    recording_ = false;
    // Recording stays off until the next Begin, so later shots do not start a partial frame. The
    // limit is the one the parser applies to the shot count.
    frame_ = {};
    Log("Replay: frame longer than " + std::to_string(MAX_FRAME_SHOTS) + " shots; not recorded");
    return;
  }
  FrameShot s;
  s.Balls = SnapshotBalls(pool);
  s.fx = Force.x;
  s.fy = Force.y;
  if (pool.ObjectSpin) {
    s.SpinAngle = pool.ObjectSpin->GetAngle();
    s.SpinRatio = pool.ObjectSpin->GetRatio();
  }
  if (pool.ObjectCue) {
    s.MinSpin = pool.ObjectCue->GetMinSpin();
    s.MaxSpin = pool.ObjectCue->GetMaxSpin();
    s.SpinLevel = pool.ObjectCue->GetSpinLevel();
  }
  s.DeltaTime = pool.GetCurrentDeltaTime();
  // Baseline 500 and step 530 give 30 rest steps. A counter now below the baseline gives 0, since
  // the parser refuses negative values.
  s.RestSteps = pool.StepCount > baseline_ ? pool.StepCount - baseline_ : 0;
  s.SpinSpent = pool.IsBall0Curve;
  frame_.Shots.push_back(std::move(s));
}

void FrameRecorder::OnShotEnd(const CPool& pool) {
  if (!recording_) return;
  baseline_ = pool.StepCount;
  // The empty test lets the first end after a shot fill the table; a repeated call moves the
  // baseline but leaves the stored result alone.
  if (!frame_.Shots.empty() && frame_.Shots.back().After.empty()) frame_.Shots.back().After = SnapshotBalls(pool);
}

// ---- Replay ----

class FrameReplay::Spin final : public ISpinLink {
 public:
  double Angle = 0, Ratio = 0;
  double GetAngle() const override { return Angle; }
  double GetRatio() const override { return Ratio; }
  // Does nothing, so a reset through the link cannot wipe the values Strike has set.
  void Reset() override {}
};

class FrameReplay::Cue final : public ICueLink {
 public:
  double Min = 0, Max = 0, Level = 0;
  void SetVisible(bool) override {}
  void Reset() override {}
  double GetMinSpin() const override { return Min; }
  double GetMaxSpin() const override { return Max; }
  double GetSpinLevel() const override { return Level; }
};

// Between two shots only a few steps at rest are played: a step at rest is the same whatever
// number of them ran (the aiming time of the recorded frame), as long as at least one did.
constexpr int kMaxRestSteps = 60;

// Remembers the table's own links but does not replace them yet; Strike does that at the first
// shot.
FrameReplay::FrameReplay(CPool& pool, FrameRecord frame)
    : pool_(pool), frame_(std::move(frame)), savedSpin_(pool.ObjectSpin), savedCue_(pool.ObjectCue),
      spin_(std::make_unique<Spin>()), cue_(std::make_unique<Cue>()) {}

FrameReplay::~FrameReplay() {
  // The replay's links die with this object, so they must not stay in the table. A link that
  // someone else has put in meanwhile is left as it is.
  if (pool_.ObjectSpin == spin_.get()) pool_.ObjectSpin = savedSpin_;
  if (pool_.ObjectCue == cue_.get()) pool_.ObjectCue = savedCue_;
}

// Brings the table to the shot's opening position by touching only balls that differ from the
// record. A ball already in place to the last bit keeps everything else it carries from the
// previous shot.
void FrameReplay::LayOut(const FrameShot& shot) {
  for (const RecordedShotRecord& rec : shot.Balls) {
    CBall& b = pool_.BallList[static_cast<std::size_t>(rec.Id)];
    const bool alive = b.State == BallState::Alive;
    if (rec.AliveFlag == 1) {
      if (!alive) {
        pool_.RestoreBall(rec.Id, rec.x, rec.y);  // as a re-spot does
      } else if (Bits(b.Position.x) != Bits(rec.x) || Bits(b.Position.y) != Bits(rec.y)) {
        pool_.SetBallPosition(rec.Id, CVector3(rec.x, rec.y, 0.0));  // as a ball in hand does
      }
    } else if (alive) {
      pool_.KillBall(rec.Id);
    }
  }
  // 500 recorded steps become 60, 12 stay 12, and 0 stays 0, in which case the caller strikes at
  // once.
  restLeft_ = std::min<int>(shot.RestSteps, kMaxRestSteps);
  if (pool_.GetPoolState() == EPoolState::Moving) pool_.SetTableState(EPoolState::None);
  phase_ = Phase::Resting;
}

// Links, spin-spent flag, table state and delta time are all set before Shoot, so the shot starts
// under the recorded conditions.
void FrameReplay::Strike(const FrameShot& shot) {
  spin_->Angle = shot.SpinAngle;
  spin_->Ratio = shot.SpinRatio;
  cue_->Min = shot.MinSpin;
  cue_->Max = shot.MaxSpin;
  cue_->Level = shot.SpinLevel;
  pool_.ObjectSpin = spin_.get();
  pool_.ObjectCue = cue_.get();
  pool_.IsBall0Curve = shot.SpinSpent;
  pool_.SetTableState(EPoolState::Moving);
  pool_.SetCurrentDeltaTime(shot.DeltaTime);
  pool_.Shoot(CVector3(shot.fx, shot.fy, 0.0));
  phase_ = Phase::Moving;
}

void FrameReplay::Begin() {
  if (frame_.Shots.empty()) {
    Finish();
    return;
  }
  shot_ = 0;
  LayOut(frame_.Shots[0]);
  if (restLeft_ == 0) Strike(frame_.Shots[0]);
}

// Expects one table tick before each call. With restLeft_ = 3 the third call strikes, so exactly
// three rest ticks come before the shot. While moving it waits for the table to leave the Moving
// state. Returns true once the replay is done.
bool FrameReplay::Advance() {
  switch (phase_) {
    case Phase::Idle:
    case Phase::Done:
      break;
    case Phase::Resting:
      if (restLeft_ > 0) --restLeft_;
      if (restLeft_ == 0) Strike(frame_.Shots[static_cast<std::size_t>(shot_)]);
      break;
    case Phase::Moving:
      if (pool_.GetPoolState() == EPoolState::Moving) break;
      // Must come before LayOut, which overwrites the balls with the next shot's opening table.
      CheckShotEnd();
      if (++shot_ >= static_cast<int>(frame_.Shots.size())) {
        Finish();
        break;
      }
      LayOut(frame_.Shots[static_cast<std::size_t>(shot_)]);
      if (restLeft_ == 0) Strike(frame_.Shots[static_cast<std::size_t>(shot_)]);
      break;
  }
  return phase_ == Phase::Done;
}

void FrameReplay::CheckShotEnd() {
  const FrameShot& shot = frame_.Shots[static_cast<std::size_t>(shot_)];
  // The first divergence is kept and later ones are not looked for. A shot recorded without an end
  // table has nothing to compare.
  if (divergentShot_ >= 0 || shot.After.empty()) return;
  const int ball = FirstDifference(pool_, shot.After);
  if (ball < 0) return;
  divergentShot_ = shot_;
  divergentBall_ = ball;
  Log("Replay: shot " + std::to_string(shot_) + " ended with ball " + std::to_string(ball) + " off the record");
}

void FrameReplay::Finish() {
  phase_ = Phase::Done;
  pool_.ObjectSpin = savedSpin_;
  pool_.ObjectCue = savedCue_;
  if (Matches())
    Log("Replay: " + std::to_string(frame_.Shots.size()) + " shots played; the table matches the record");
  else
    Log("Replay: " + std::to_string(frame_.Shots.size()) + " shots played; the table left the record at shot " +
        std::to_string(divergentShot_));
}

// maxTicks bounds a shot that does not come to rest; the result is then false and the replay's
// links stay in the table until the destructor. An empty frame is done in Begin, without a tick.
bool FrameReplay::Run(long long maxTicks) {
  Begin();
  for (long long t = 0; t < maxTicks && !Done(); ++t) {
    pool_.Tick();
    Advance();
  }
  return Done();
}

}  // namespace physics
