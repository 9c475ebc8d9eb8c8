// Recorded frames: every shot of a frame as the table saw it at the strike, so the frame can be
// played back on the real simulation and ends on the same table bit for bit.
//
// File layout (little-endian, no padding):
//   0   8   "RKFRAME1"
//   8   4   int32 shot count n (0..MAX_FRAME_SHOTS)
//   then n shots, each:
//           a recorded shot in the single-shot layout (shot_record.h) with all 16 balls:
//           int32 count (16), 16 x (int32 Id, float64 x, float64 y, int32 alive), float64 fx, fy
//       8   float64 spin angle (degrees, as the spin control reports it)
//       8   float64 spin ratio (0..1)
//      24   float64 cue MinSpin, MaxSpin, SpinLevel
//       4   float32 the delta time the strike was made with
//       4   int32 rest steps the table ran between the end of the last shot and the strike
//       4   int32 cue-ball spin already spent (1) or not (0)
//     388   the table when the shot ended: int32 count (16), 16 x (int32 Id, float64 x, float64 y,
//           int32 alive)
// Any fault is refused with its byte offset. The last shot's end is the frame's final table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "physics/pool_links.h"
#include "physics/shot_record.h"

class CPool;

namespace physics {

inline constexpr int MAX_FRAME_SHOTS = 1000;
inline constexpr char FRAME_MAGIC[9] = "RKFRAME1";

struct FrameShot {
  std::vector<RecordedShotRecord> Balls;  // all 16, by id
  double fx = 0, fy = 0;
  double SpinAngle = 0, SpinRatio = 0;
  double MinSpin = 0, MaxSpin = 0, SpinLevel = 0;
  float DeltaTime = 0;
  std::int32_t RestSteps = 0;
  bool SpinSpent = false;
  std::vector<RecordedShotRecord> After;  // the table when the shot ended (all 16)
};

struct FrameRecord {
  std::vector<FrameShot> Shots;
};

struct FrameRecordResult {
  bool Ok = false;
  FrameRecord Frame;
  std::size_t ErrorOffset = 0;
  std::string Error;  // names the byte offset
};

bool IsFrameRecord(const std::uint8_t* data, std::size_t size);
FrameRecordResult ParseFrameRecord(const std::uint8_t* data, std::size_t size);
inline FrameRecordResult ParseFrameRecord(const std::vector<std::uint8_t>& b) { return ParseFrameRecord(b.data(), b.size()); }
std::vector<std::uint8_t> EncodeFrameRecord(const FrameRecord& frame);

// The 16 balls as records (alive 1 for a ball in play).
std::vector<RecordedShotRecord> SnapshotBalls(const CPool& pool);
// Index of the first ball whose record differs bit for bit; -1 when the table matches.
int FirstDifference(const CPool& pool, const std::vector<RecordedShotRecord>& balls);

// Records the shots of one frame. Attach as the table's ShotObserver; Begin when the frame is
// racked, OnShotEnd when the table reports a shot ended.
class FrameRecorder final : public IShotObserver {
 public:
  void Begin(const CPool& pool);
  void OnShoot(const CPool& pool, const CVector3& Force) override;
  void OnShotEnd(const CPool& pool);
  const FrameRecord& Frame() const { return frame_; }
  bool Recording() const { return recording_; }
  void Stop() { recording_ = false; }

 private:
  FrameRecord frame_;
  int baseline_ = 0;
  bool recording_ = false;
};

// Plays a frame back on a table: lays out each shot's balls (what the rules changed between two
// shots: re-spots, ball in hand), runs the rest steps, strikes with the recorded spin, and compares
// the table with the record whenever a shot ends. Drive it with Advance() after every table tick
// (Run() does the ticks itself, for tools and tests).
class FrameReplay {
 public:
  FrameReplay(CPool& pool, FrameRecord frame);
  ~FrameReplay();
  FrameReplay(const FrameReplay&) = delete;
  FrameReplay& operator=(const FrameReplay&) = delete;

  // Lays out the first shot (call once, before the first tick).
  void Begin();
  // After each tick: moves on when the table is ready. True once the replay is over.
  bool Advance();
  // Begin, then ticks until the end (or maxTicks). False when the tick limit was hit.
  bool Run(long long maxTicks = 10'000'000);

  bool Done() const { return phase_ == Phase::Done; }
  int ShotIndex() const { return shot_; }
  // The first shot whose end differed from the record bit for bit, and the first ball that
  // differed; -1 for both while every shot ended as recorded.
  int DivergentShot() const { return divergentShot_; }
  int DivergentBall() const { return divergentBall_; }
  bool Matches() const { return divergentShot_ < 0; }

 private:
  enum class Phase { Idle, Resting, Moving, Done };
  class Spin;
  class Cue;
  void LayOut(const FrameShot& shot);
  void Strike(const FrameShot& shot);
  void Finish();
  void CheckShotEnd();

  CPool& pool_;
  FrameRecord frame_;
  Phase phase_ = Phase::Idle;
  int shot_ = 0;
  int restLeft_ = 0;
  int divergentShot_ = -1;
  int divergentBall_ = -1;
  ISpinLink* savedSpin_;
  ICueLink* savedCue_;
  std::unique_ptr<Spin> spin_;
  std::unique_ptr<Cue> cue_;
};

}  // namespace physics
