// The headless back end running game time faster than the clock (--speed): every frame is a
// fixed 1/60 s of game time, paced to Speed frames per 1/60 s of real time, so unattended runs and
// their tests play a frame of pool in a fraction of its real length. Waits for the network stay
// real: only the game's own time runs faster.
#pragma once
#include <chrono>
#include <thread>

#include "host/headless.h"

namespace app {

class FastHeadlessBackend final : public host::HeadlessBackend {
 public:
  explicit FastHeadlessBackend(float Speed) : realFrame_(1.0f / 60 / Speed) {}
  float ForcedFrameTime() const override { return 1.0f / 60; }
  bool FrameDone(host::Engine&) override {
    const auto due = last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<float>(realFrame_));
    const auto now = std::chrono::steady_clock::now();
    if (due > now) std::this_thread::sleep_until(due);
    last_ = std::max(due, now);
    return true;
  }

 private:
  float realFrame_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace app
