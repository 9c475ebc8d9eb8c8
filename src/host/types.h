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

// 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine Then(const Affine& outer) const {  // outer after this
    return {outer.a * a + outer.c * b, outer.b * a + outer.d * b,
            outer.a * c + outer.c * d, outer.b * c + outer.d * d,
            outer.a * tx + outer.c * ty + outer.tx, outer.b * tx + outer.d * ty + outer.ty};
  }
};

}  // namespace host
