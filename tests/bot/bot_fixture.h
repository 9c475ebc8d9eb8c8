// A table from the shipped layout with every object ball taken off the cloth, so that a test
// places only the balls its case needs; a cue stand-in that records what the bot asks of it; and
// a capture of the diagnostic lines.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bot/bot.h"
#include "physics/log.h"
#include "physics/pool.h"
#include "physics/table_layout.h"

namespace bot_test {

inline const TableLayout& Layout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(std::string(RACKMOOR_DATA_DIR) + "/table_layout.txt");
    if (!r.Ok) ADD_FAILURE() << r.Error;
    return r.Layout;
  }();
  return layout;
}

inline std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void CaptureLog(std::string_view line) { LogLines().emplace_back(line); }
inline bool Logged(const std::string& line) {
  for (const auto& l : LogLines())
    if (l == line) return true;
  return false;
}

struct Table {
  std::unique_ptr<CPool> pool;

  Table() {
    pool = std::make_unique<CPool>(Layout());
    pool->PoolMode = EPoolMode::Single1;
    pool->Start();
    // Off the cloth: in the tray under the table, where no line across the table meets them.
    for (int i = 1; i < CPool::BALL_COUNT; ++i) pool->KillBall(i);
    pool->ObjectPocket.Reset();
    pool->SetTableState(EPoolState::CueRotate);
  }
  CBall& Ball(int id) { return pool->BallList[static_cast<std::size_t>(id)]; }
  void Place(int id, double x, double y) { pool->InitBall(id, x, y, true); }
  void Place(int id, const CVector3& p) { Place(id, p.x, p.y); }
  // The midpoint of pocket k's mouth, as the bot computes it.
  CVector3 Mouth(int k) const {
    const auto& s = pool->HoleSegmentList[static_cast<std::size_t>(k)];
    return (s[0] + s[1]) * 0.5;
  }
  // Replaces pocket k's mouth by a 2-unit segment across x, centred at (x, y).
  void SetMouth(int k, double x, double y) {
    pool->HoleSegmentList[static_cast<std::size_t>(k)] = {CVector3(x, y + 1.0, 0.0), CVector3(x, y - 1.0, 0.0)};
  }
  void SetAllMouths(double x, double y) {
    for (int k = 0; k < CPool::HOLE_COUNT; ++k) SetMouth(k, x, y);
  }
};

// Records every call with the time the test had reached.
class FakeCue final : public IBotCue {
 public:
  struct Call {
    enum Kind { Rotate, Charge } kind;
    double value;
    bool animation;
    double at;
  };
  double Angle = 0.0;
  CVector3 Direction{1.0, 0.0, 0.0};
  std::vector<Call> Calls;
  const double* Now = nullptr;

  void SetRotate(double angle, bool animation) override {
    const double r = angle * 0.017453292519943295;
    Direction = CVector3(std::cos(r), std::sin(r), 0.0);
    if (!animation) Angle = angle;
    Calls.push_back({Call::Rotate, angle, animation, Now ? *Now : 0.0});
  }
  void SetCharge(double ratio) override { Calls.push_back({Call::Charge, ratio, false, Now ? *Now : 0.0}); }
  double GetCurrentAngle() const override { return Angle; }
  CVector3 GetCurrentDirection() const override {
    const double r = Angle * 0.017453292519943295;
    return CVector3(std::cos(r), std::sin(r), 0.0);
  }
  CVector3 GetTargetDirection() const override { return Direction; }
  int Count(Call::Kind k) const {
    int n = 0;
    for (const auto& c : Calls) n += c.kind == k ? 1 : 0;
    return n;
  }
};

inline ::testing::AssertionResult Near(const CVector3& want, const CVector3& got, double eps = 1e-9) {
  if (std::fabs(want.x - got.x) <= eps && std::fabs(want.y - got.y) <= eps && std::fabs(want.z - got.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << want.ToString() << " got " << got.ToString();
}

class BotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogLines().clear();
    physics::SetLogSink(&CaptureLog);
  }
  void TearDown() override { physics::SetLogSink(nullptr); }
};

}  // namespace bot_test
