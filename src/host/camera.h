// The orthographic camera of a scene: maps world positions (table units) to screen positions
// (design pixels, lower-left origin, y up) and back.
#pragma once
#include "host/types.h"

namespace host {

struct Camera {
  Vec2 Center;               // world point at the centre of the screen
  float HalfHeight = 360;    // world units from the centre to the top edge of the screen
  Vec2 Screen{1280, 720};    // design resolution (set by the engine)

  float PixelsPerUnit() const { return HalfHeight > 0 ? Screen.y * 0.5f / HalfHeight : 1.0f; }
  Vec2 ScreenToWorld(Vec2 s) const {
    float k = PixelsPerUnit();
    return {Center.x + (s.x - Screen.x * 0.5f) / k, Center.y + (s.y - Screen.y * 0.5f) / k};
  }
  Vec2 WorldToScreen(Vec2 w) const {
    float k = PixelsPerUnit();
    return {(w.x - Center.x) * k + Screen.x * 0.5f, (w.y - Center.y) * k + Screen.y * 0.5f};
  }
  // Canvas units are design pixels with the origin at the screen centre.
  Vec2 ScreenToCanvas(Vec2 s) const { return {s.x - Screen.x * 0.5f, s.y - Screen.y * 0.5f}; }
  Vec2 CanvasToScreen(Vec2 c) const { return {c.x + Screen.x * 0.5f, c.y + Screen.y * 0.5f}; }
};

}  // namespace host
