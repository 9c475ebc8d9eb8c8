// The start-up controller (SplashController, app layer) as the popups see it: the waiting popup's
// time-out, the reconnect button and the tutorial's last step steer the next sign-in through it.
// The app registers its controller while it exists; null means none is alive.
#pragma once
#include "core/link.h"

namespace popups {

class ISplashLink {
 public:
  // False: a sign-in starts at the next fixed step.
  virtual void SetIsLogined(bool Value) = 0;
  // True: the next sign-in restarts the previous connection.
  virtual void SetIsRestart(bool Value) = 0;

  static inline core::Slot<ISplashLink> Instance;

 protected:
  virtual ~ISplashLink() = default;
};

}  // namespace popups
