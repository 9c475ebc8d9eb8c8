// A second, minimal social-login component: a login for a profile query, bound to a control.
#pragma once
#include "host/component.h"
#include "platform/providers.h"

namespace platform {

class FBSDK : public host::Component, public host::HasInstance<FBSDK> {
 public:
  explicit FBSDK(ISocialProvider* social) : social_(social) {}

  bool IsShowing = false;  // a login dialog is in progress
  float TimeScale = 1;     // 0 while the social network's screen hides the game

  void Awake() override;
  void FBLogin();

 private:
  ISocialProvider* social_;
};

}  // namespace platform
