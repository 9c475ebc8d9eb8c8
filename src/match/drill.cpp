/*
 * Converts the table to and from a recorded shot that has no strike and keeps it in a file. Saving
 * runs DrillOfTable, the encoder and an atomic write. Loading reads, parses strictly and runs
 * CheckDrill before it hands anything out. ApplyDrill does no checking of its own, so it must be
 * given a drill that has passed. The start drill is one path shared by the whole process.
 */
#include "match/drill.h"

#include <cmath>
#include <utility>

#include "host/file_util.h"
#include "host/paths.h"
#include "physics/pool.h"

namespace match {

namespace {
constexpr int kDrillBalls = CPool::BALL_COUNT;
// A function-local static, built on first use; returning a reference lets SetStartDrill write the
// same path that StartDrill reads.
std::filesystem::path& StartDrillFile() {
  static std::filesystem::path file;
  return file;
}
}  // namespace

RecordedShot DrillOfTable(const CPool& pool) {
  RecordedShot drill;
  // A record is pushed for dead balls too, so the count always meets CheckDrill's size test.
  for (int id = 0; id < kDrillBalls; ++id) {
    const CBall& b = pool.BallList[static_cast<std::size_t>(id)];
    RecordedShotRecord r;
    r.Id = id;
    r.AliveFlag = b.IsAlive() ? 1 : 0;
    // A ball off the table is saved at the origin: its tray slot is no position of the drill.
    if (b.IsAlive()) {
      r.x = b.Position.x;
      r.y = b.Position.y;
    }
    drill.Records.push_back(r);
  }
  return drill;
}

std::string CheckDrill(const CPool& pool, const RecordedShot& drill) {
  if (drill.Records.size() != static_cast<std::size_t>(kDrillBalls))
    return "a drill names all " + std::to_string(kDrillBalls) + " balls, this file " +
           std::to_string(drill.Records.size());
  if (drill.fx != 0.0 || drill.fy != 0.0) return "a drill holds no strike (fx and fy are 0)";
  if (std::string fault = pool.CheckRecordedShotOnTable(drill); !fault.empty()) return fault;
  bool cueBall = false;
  // Starting j at i + 1 visits each pair once. Balls out of play are skipped because they are all
  // saved at the origin and would count as overlapping. Centres 0.98 apart are refused, 0.995
  // apart pass.
  for (std::size_t i = 0; i < drill.Records.size(); ++i) {
    const RecordedShotRecord& a = drill.Records[i];
    if (a.AliveFlag != 1) continue;
    cueBall |= a.Id == 0;
    for (std::size_t j = i + 1; j < drill.Records.size(); ++j) {
      const RecordedShotRecord& b = drill.Records[j];
      if (b.AliveFlag == 1 && std::hypot(a.x - b.x, a.y - b.y) < kDrillOverlap)
        return "balls " + std::to_string(a.Id) + " and " + std::to_string(b.Id) + " overlap";
    }
  }
  if (!cueBall) return "the cue ball is not on the table";
  return {};
}

void ApplyDrill(CPool& pool, const RecordedShot& drill) {
  pool.ObjectPocket.Reset();
  pool.BallsFall.clear();
  pool.BallsInPocket.clear();
  pool.TargetId = -1;
  // Balls in play are set first; the second pass then fills the tray in record order.
  for (const RecordedShotRecord& r : drill.Records) {
    if (r.AliveFlag == 1) pool.InitBall(r.Id, r.x, r.y, true);
  }
  for (const RecordedShotRecord& r : drill.Records) {
    if (r.AliveFlag != 1) pool.PlaceInTray(r.Id);
  }
  // The drill fixes where the cue ball lies: no ball in hand.
  pool.IsFirstShoot = false;
  pool.IsShootFoul = false;
  pool.SetTableState(EPoolState::CueRotate);
  pool.SyncViews();
}

DrillLoad LoadDrillFile(const std::filesystem::path& file, const CPool& pool) {
  DrillLoad out;
  std::string bytes, error;
  const host::ReadResult read = host::ReadRegularFile(file, MAX_DRILL_FILE_BYTES, bytes, error);
  if (read == host::ReadResult::Missing) {
    // DrillEditor::LoadFrom recognises a missing file by the opening words "no drill", so the two
    // must change together.
    out.Error = "no drill at " + file.string();
    return out;
  }
  if (read != host::ReadResult::Ok) {
    out.Error = "cannot read " + file.string() + ": " + error;
    return out;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const RecordedShotResult parsed = ParseRecordedShot(data, bytes.size(), ERecordCheck::Strict);
  if (!parsed.Ok) {
    out.Error = file.string() + ": " + parsed.Error;
    return out;
  }
  if (std::string fault = CheckDrill(pool, parsed.Shot); !fault.empty()) {
    out.Error = file.string() + ": " + fault;
    return out;
  }
  // Reached only after every check, so a failed load carries an Error and an empty Drill.
  out.Ok = true;
  out.Drill = parsed.Shot;
  return out;
}

std::string SaveDrillFile(const std::filesystem::path& file, const CPool& pool) {
  // DrillPath gives an empty path when there is no data folder.
  if (file.empty()) return "there is no data folder to save the drill in";
  // A bare file name has no parent, so there is no folder to make.
  if (file.has_parent_path() && !host::EnsureDir(file.parent_path()))
    return "cannot make the folder " + file.parent_path().string();
  const std::vector<std::uint8_t> bytes = EncodeRecordedShot(DrillOfTable(pool));
  std::string error;
  if (!host::WriteFileAtomic(file, std::string(bytes.begin(), bytes.end()), 0600, error))
    return "cannot save " + file.string() + ": " + error;
  return {};
}

std::filesystem::path DrillPath() {
  const auto dir = host::DataDir();
  return dir.empty() ? dir : dir / "drills" / "drill.rkshot";
}

void SetStartDrill(std::filesystem::path file) { StartDrillFile() = std::move(file); }
const std::filesystem::path& StartDrill() { return StartDrillFile(); }

}  // namespace match
