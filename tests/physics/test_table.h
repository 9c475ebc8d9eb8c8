// The shipped layout, loaded once per test binary.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "physics/pool.h"

inline std::string LayoutText() {
  std::ifstream f(std::string(RACKMOOR_DATA_DIR) + "/table_layout.txt");
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline const TableLayout& ShippedLayout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = ParseTableLayout(LayoutText(), "table_layout.txt");
    if (!r.Ok) ADD_FAILURE() << r.Error;
    return r.Layout;
  }();
  return layout;
}

// A table with every ball parked off the cloth in the tray column, so a test places only the
// balls it needs.
inline void ClearTable(CPool& pool) {
  for (CBall& b : pool.BallList) {
    b.Reset();
    b.State = BallState::Pocket;
    b.SetAllPosition(CVector3(30.0 + b.Id, 30.0, 6.0));
  }
  pool.ObjectPocket.Reset();
}

inline void Place(CPool& pool, int id, double x, double y, CVector3 v = CVector3::zero) {
  CBall& b = pool.BallList[static_cast<std::size_t>(id)];
  b.Reset();
  b.SetAlive();
  b.SetAllPosition(CVector3(x, y, 0));
  if (v != CVector3::zero) b.AddForce(v);
}
