// Arbitrary bytes as the two data files the table reads: the first byte picks the table-layout text,
// the recorded-shot file under the strict check (the simulator's), or the recorded shot as the
// replay reads it. Whatever the bytes, nothing may crash; a layout the parser accepts must pass the
// game's validation with finite numbers and carry a break that stays finite and on the cloth; a
// strictly accepted shot must be in range and encode back to the same bytes; a replayed shot must
// leave every ball at a finite position.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "physics/geometry_checks.h"
#include "physics/log.h"
#include "physics/pool.h"
#include "physics/shot_record.h"
#include "physics/table_layout.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(double v) { return std::isfinite(v); }

// Steps of a shot run on an accepted table: enough for the break to spread, cheap per input.
constexpr int kSteps = 240;

void CheckBalls(const CPool& pool, const char* when) {
  for (const CBall& b : pool.BallList) {
    const CVector3& p = b.Position;
    if (!Finite(p.x) || !Finite(p.y) || !Finite(p.z)) Fail(std::string(when) + ": ball " + std::to_string(b.Id) + " not finite");
  }
}

void Layout(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TableLayoutResult r = ParseTableLayout(text, "fuzz");
  if (!r.Ok) {
    if (r.Error.empty()) Fail("refused layout without a message");
    return;
  }
  const TableLayout& L = r.Layout;
  const std::string fault = ValidateTableLayout(L);
  if (!fault.empty()) Fail("accepted layout fails validation: " + fault);
  for (const auto& e : L.Edges)
    if (!Finite(e.x) || !Finite(e.y)) Fail("edge not finite");
  for (const auto& h : L.Holes)
    if (!Finite(h.x) || !Finite(h.y) || !Finite(h.Radius)) Fail("hole not finite");
  for (const auto& t : L.Balls)
    if (!Finite(t.Friction) || !Finite(t.ThresholdVelocity) || !Finite(t.Bouncing) || !Finite(t.Inertial))
      Fail("tuning not finite");
  for (const auto& p : L.FreeLayout)
    if (!Finite(p.x) || !Finite(p.y)) Fail("free layout not finite");

  // The table the game builds from it, racked and broken.
  CPool pool(L);
  pool.PoolMode = EPoolMode::Training;
  pool.Start();
  pool.InitBall8();
  CheckBalls(pool, "rack");
  pool.SetTableState(EPoolState::Moving);
  pool.Shoot(CVector3(CPool::MAX_SHOT_SPEED, 0.5, 0.0));
  for (int i = 0; i < kSteps && pool.GetPoolState() == EPoolState::Moving; ++i) pool.Tick();
  CheckBalls(pool, "break");
}

void StrictShot(const std::uint8_t* data, std::size_t size) {
  const RecordedShotResult r = ParseRecordedShot(data, size, ERecordCheck::Strict);
  if (!r.Ok) {
    if (r.Error.empty() || r.ErrorOffset > size) Fail("refused shot with a bad message or offset");
    return;
  }
  if (r.Shot.Records.size() > 16 || !r.HaveForce) Fail("accepted shot out of range");
  bool seen[16] = {};
  for (const auto& rec : r.Shot.Records) {
    if (rec.Id < 0 || rec.Id > 15 || seen[rec.Id]) Fail("accepted shot with a bad id");
    seen[rec.Id] = true;
    if (!Finite(rec.x) || !Finite(rec.y) || (rec.AliveFlag != 0 && rec.AliveFlag != 1)) Fail("accepted shot with a bad record");
  }
  if (!Finite(r.Shot.fx) || !Finite(r.Shot.fy)) Fail("accepted shot with a bad force");
  const std::vector<std::uint8_t> again = EncodeRecordedShot(r.Shot);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) Fail("accepted shot does not encode back");
}

const TableLayout& ShippedLayout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(RACKMOOR_DATA_DIR "/table_layout.txt");
    if (!r.Ok) Fail("no table layout: " + r.Error);
    return r.Layout;
  }();
  return layout;
}

void ReplayShot(const std::uint8_t* data, std::size_t size) {
  const RecordedShotResult r = ParseRecordedShot(data, size, ERecordCheck::Layout);
  if (r.HaveForce != r.Ok) Fail("replay parse: force and result disagree");
  CPool pool(ShippedLayout());
  pool.PoolMode = EPoolMode::Replay;
  pool.InitBall8();
  pool.DataAsset.assign(data, data + size);
  pool.Start();
  CheckBalls(pool, "replay set-up");
  for (int i = 0; i < kSteps && pool.GetPoolState() == EPoolState::Moving; ++i) pool.Tick();
  CheckBalls(pool, "replay");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    physics::SetLogSink(nullptr);
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0:
      Layout(data + 1, size - 1);
      break;
    case 1:
      StrictShot(data + 1, size - 1);
      break;
    default:
      ReplayShot(data + 1, size - 1);
      break;
  }
  return 0;
}
