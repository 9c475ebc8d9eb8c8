// Whether a window needs a new picture. A software renderer spends most of an idle second
// repainting an unchanged table, so the back end draws a frame only when what it would draw has
// changed, or after a low idle rate lapsed (a lost or damaged window surface heals).
#pragma once
#include <cstdint>
#include <vector>

namespace host {

class Engine;
class Object;

// A fingerprint of everything the back end draws for the engine's current frame: the camera and,
// for each drawn object in order, its layer, placement, opacity, picture, label and input field.
// Equal fingerprints draw equal pixels. `extra` carries back-end state that is drawn too (the
// caret's blink phase).
std::uint64_t DrawSignature(const Engine& engine, const std::vector<Object*>& drawList, std::uint64_t extra = 0);

// Radial fills are drawn in whole steps of 1/120 of a turn (3 degrees, three pixels on the turn
// timer's ring): a 30-second turn then changes the picture 4 times a second instead of every frame.
inline float DrawnFillAmount(float amount) {
  constexpr float kSteps = 120.0f;
  if (!(amount > 0.0f)) return 0.0f;
  if (amount >= 1.0f) return 1.0f;
  return static_cast<float>(static_cast<int>(amount * kSteps + 0.5f)) / kSteps;
}

class RedrawGate {
 public:
  // idleFrames: an unchanged picture is still drawn again after this many skipped frames.
  explicit RedrawGate(int idleFrames) : idleFrames_(idleFrames) {}
  // The next frame is drawn whatever its fingerprint (window exposed or resized, texture replaced).
  void Invalidate() { forced_ = true; }
  // True when this frame must be drawn; remembers its fingerprint.
  bool ShouldDraw(std::uint64_t signature);
  long long Drawn() const { return drawn_; }
  long long Skipped() const { return skipped_; }

 private:
  int idleFrames_;
  bool forced_ = true;
  std::uint64_t last_ = 0;
  int sinceDraw_ = 0;
  long long drawn_ = 0, skipped_ = 0;
};

}  // namespace host
