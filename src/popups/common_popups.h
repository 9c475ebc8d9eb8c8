// The five process-wide popups of the popup manager: OK message, update notice, reconnect prompt,
// quit-match question and the waiting indicator (which carries the client's only request time-out).
#pragma once
#include <string>

#include "popups/popup_controller.h"

namespace popups {

inline constexpr const char* kTextConnectionInterrupted = "Connection interrupted, please try again";
inline constexpr float kWaitingTimeout = 10;
// The app's page in the store: the host is a setting, path and query are fixed.
inline constexpr const char* kStorePath = "/store/apps/details?id=game.pinwell.rackmoor";

}  // namespace popups

// An OK message with a title; the id passed by callers is ignored.
class PopupOkController : public popups::PopupController {};

class PopupUpdateController : public popups::PopupController {
 public:
  // Settings key of the store's host; the popup stays open.
  static inline const char* KEY_STORE_HOST = "StoreHost";
  static inline const char* DEFAULT_STORE_HOST = "https://play.google.com";
  void OnButtonOk();
};

class PopupReconnectController : public popups::PopupController {
 public:
  // Waiting indicator, then a reconnect with the previous credentials at the next fixed step.
  void OnButtonReconnect();
};

class PopupQuitGameController : public popups::PopupController {
 public:
  void OnButtonYes();
  void OnButtonNo() { HideFx(); }
};

class PopupWaitingController : public popups::PopupController {
 public:
  host::Object* IconLoading = nullptr;
  float Counter = 0;  // seconds left before the time-out
  bool Active = false;

  void Awake() override;
  // Activates and restarts the 10-second time-out (no tween, no sound).
  void Show();
  void Hide() override;
  void Update(float frameTime) override;
};
