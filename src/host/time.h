// Frame and fixed-step times of the current engine, in single precision.
#pragma once

namespace host {

struct Time {
  // The fixed step length inside fixed-step callbacks, the frame time everywhere else.
  static float DeltaTime();
  static float FrameTime();       // the current frame's time (clamped to the engine's maximum)
  static float FixedDeltaTime();  // the fixed step length
  static float Now();             // game seconds since the engine started (frame start, or the
                                  // time of the running fixed step inside fixed steps)
  static float FixedTime();       // time of the last fixed step
  static bool InFixedStep();
  static long long FrameCount();
};

}  // namespace host
