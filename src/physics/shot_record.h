// The recorded-shot file: little-endian, no header, no padding.
//   int32 count; count x (int32 Id, float64 x, float64 y, int32 alive); float64 fx; float64 fy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One ball of a record or of a player's group.
struct CBallInfo {
  int Id = 0;
  double x = 0.0;
  double y = 0.0;
  bool Alive = true;
  CBallInfo() = default;
  explicit CBallInfo(int id) : Id(id) {}
  CBallInfo(int id, double x_, double y_, bool alive) : Id(id), x(x_), y(y_), Alive(alive) {}
};

struct RecordedShotRecord {
  int Id = 0;
  double x = 0.0, y = 0.0;
  std::int32_t AliveFlag = 0;  // 1 = on the table
};

struct RecordedShot {
  std::vector<RecordedShotRecord> Records;
  double fx = 0.0, fy = 0.0;
};

struct RecordedShotResult {
  bool Ok = false;
  RecordedShot Shot;         // on failure: the records read before the fault
  bool HaveForce = false;
  std::size_t ErrorOffset = 0;
  std::string Error;         // names the byte offset
};

enum class ERecordCheck {
  // Only the layout: truncation is the one fault (the replay reads what it can).
  Layout,
  // Also refuses counts outside 0..16, ids outside 0..15, repeated ids, alive flags other than 0 and
  // 1, NaN or infinite numbers and bytes after fy.
  Strict,
};

RecordedShotResult ParseRecordedShot(const std::uint8_t* data, std::size_t size, ERecordCheck check);
inline RecordedShotResult ParseRecordedShot(const std::vector<std::uint8_t>& bytes, ERecordCheck check) {
  return ParseRecordedShot(bytes.data(), bytes.size(), check);
}
std::vector<std::uint8_t> EncodeRecordedShot(const RecordedShot& shot);
