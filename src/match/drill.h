// Training drills: a table set up by hand (balls moved, some taken off) kept in a file in the
// recorded-shot layout (physics/shot_record.h) with all sixteen balls and no strike, so
// `rackmoor-sim --shot FILE` sets up the same table. The file is outside input when it is read
// back: strictly checked, and refused whole with the fault named.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "physics/shot_record.h"

class CPool;

namespace match {

// A drill is 404 bytes; anything much larger is not one.
inline constexpr std::size_t MAX_DRILL_FILE_BYTES = 4096;
// Two balls in a drill closer than this overlap (balls frozen together after a shot lie a hair
// under one diameter apart, and are kept).
inline constexpr double kDrillOverlap = 0.99;

// The table as a drill: every ball by id, alive 1 for a ball on the cloth; fx = fy = 0.
RecordedShot DrillOfTable(const CPool& pool);

// "" when the drill can be set up on this table, else why not: all sixteen balls named, every ball
// in play on the cloth and clear of the others, the cue ball among them.
std::string CheckDrill(const CPool& pool, const RecordedShot& drill);

// Sets the table up from a checked drill: balls in play where the file puts them, the others at
// rest in the tray in the file's order. The table is left aiming, with no ball in hand.
void ApplyDrill(CPool& pool, const RecordedShot& drill);

struct DrillLoad {
  bool Ok = false;
  std::string Error;  // names the file and the fault
  RecordedShot Drill;
};
// Reads and checks a drill file against the table (a regular file of at most MAX_DRILL_FILE_BYTES).
DrillLoad LoadDrillFile(const std::filesystem::path& file, const CPool& pool);
// Writes the table's drill atomically (a temporary file renamed over the old one), so a failed
// write leaves the drill saved before it as it was. "" on success, else the fault.
std::string SaveDrillFile(const std::filesystem::path& file, const CPool& pool);

// host::DataDir()/drills/drill.rkshot; empty when there is no data directory.
std::filesystem::path DrillPath();

// The drill file the next training game opens with (rackmoor --drill FILE); empty: none.
void SetStartDrill(std::filesystem::path file);
const std::filesystem::path& StartDrill();

}  // namespace match
