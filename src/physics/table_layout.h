// The authored table: outline, pockets, ball tuning and the free layout, read from a data file
// when the table starts. The loader is strict: a layout that breaks a geometric rule is refused
// with a message naming the fault, so the table never runs on a silently wrong outline.
#pragma once
#include <array>
#include <string>

struct TableLayout {
  static constexpr int kEdgeCount = 41;
  static constexpr int kHoleCount = 6;
  static constexpr int kBallCount = 16;

  struct Point {
    float x = 0.0f, y = 0.0f;  // scene markers are single precision
  };
  struct Hole {
    float x = 0.0f, y = 0.0f;
    double Radius = 0.0;
  };
  struct Tuning {
    double Friction = 0.0, ThresholdVelocity = 0.0, Bouncing = 0.0, Inertial = 0.0;
  };

  std::array<Point, kEdgeCount> Edges{};
  std::array<Hole, kHoleCount> Holes{};
  std::array<Tuning, kBallCount> Balls{};
  std::array<Point, kBallCount> FreeLayout{};
};

struct TableLayoutResult {
  bool Ok = false;
  TableLayout Layout;
  std::string Error;  // set when !Ok
};

// Parses the text form. `name` is used in error messages.
TableLayoutResult ParseTableLayout(const std::string& text, const std::string& name = "table layout");
TableLayoutResult LoadTableLayout(const std::string& path);
// Geometric checks (also run by the parser). Empty when valid.
std::string ValidateTableLayout(const TableLayout& layout);

// The layout shipped in data/, found in RACKMOOR_DATA (environment) or the compiled-in data folder.
std::string DefaultTableLayoutPath(const char* compiledDataDir);
