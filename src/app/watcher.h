// The unattended spectator (--watch): after sign-in it asks for the featured live tables as the
// home screen does, presses the featured card's Watch button on the first table with two players,
// and follows the frame to its result as a viewer. A join that leads nowhere is retried.
#pragma once

#include "host/component.h"

namespace app {

class Watcher final : public host::Component {
 public:
  static constexpr float ASK_EVERY = 1.0f;     // seconds between two asks for the featured tables
  static constexpr float JOIN_TIMEOUT = 10.0f; // seconds on the home screen after a join

  void Awake() override;
  void Update(float frameTime) override;

  int TablesWatched = 0;

 private:
  void OnHome(float frameTime);
  float askTime_ = 0;
  float joinTime_ = 0;  // a join that led nowhere is given up after JOIN_TIMEOUT
  bool joining_ = false;
  bool hooked_ = false;
  bool spectator_ = false;  // "as a spectator" logged for this table
};

}  // namespace app
