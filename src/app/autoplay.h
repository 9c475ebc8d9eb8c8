// The unattended player (--autoplay): after sign-in it asks for an online match as the home
// screen's play-online button does, plays its own turns with the project's bot through the cue and
// power controls (the aim mirror, the strike and the end-of-shot report go out as for a person),
// leaves the table after each result and asks for the next match.
#pragma once

#include "host/component.h"

namespace app {

class AutoPlayer final : public host::Component {
 public:
  static constexpr float JOIN_DELAY = 1.0f;   // seconds on the home screen before asking
  static constexpr float SHOT_DELAY = 1.0f;   // seconds of "thinking" before a strike
  static constexpr double STROKE = 28.0;      // impulse of every stroke (within any cue's reach)
  static constexpr float RECONNECT_DELAY = 1.0f;  // seconds the reconnect popup stays before its button

  void Awake() override;
  void Update(float frameTime) override;

  int MatchesAsked = 0;
  int ShotsPlayed = 0;

 private:
  void PlayShot();
  // A lost connection: the reconnect button, as a person would press it (to the next server of a
  // cluster when there are several).
  void Reconnect(float frameTime);
  float reconnectTime_ = 0;
  float homeTime_ = 0;
  bool asked_ = false;
  bool hooked_ = false;
  bool shotPending_ = false;
  float shotTime_ = 0;
  int results_ = 0;
};

}  // namespace app
