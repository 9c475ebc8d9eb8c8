// Small value types shared by the host's scene objects, input and camera (single precision: they
// only place pictures; the table simulation keeps its own double-precision vectors).
#pragma once

namespace host {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;  // z: drawing depth, larger is further from the viewer
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;  // 0..1, straight alpha
};

// Axis-aligned rectangle in an object's local units: (x, y) is the lower-left corner.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

}  // namespace host
