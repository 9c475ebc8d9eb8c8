/*
 * Minimal social sign-in: Awake starts the provider and mirrors its hide and show reports in
 * TimeScale, while FBLogin signs the player in and then runs a profile query, of which only an
 * error is logged.
 */
#include "platform/fbsdk.h"

#include "model/common.h"

namespace platform {

void FBSDK::Awake() {
  RegisterInstance(this);
  if (!social_) return;
  if (social_->IsInitialized()) {
    social_->ActivateApp();
    return;
  }
  social_->Init(
      [this](bool ok) {
        if (ok && social_)
          social_->ActivateApp();
        else
          CCommon::Log("Failed to Initialize the Facebook SDK");
      },
      [this](bool shown) { TimeScale = shown ? 1.0f : 0.0f; });
}

void FBSDK::FBLogin() {
  CCommon::Log("FBLogin");
  if (!social_) return;
  if (social_->IsLoggedIn()) {
    CCommon::Log("User has already logged in with FB");
    return;
  }
  IsShowing = true;
  social_->LogInWithReadPermissions({"public_profile", "email"}, [this] {
    IsShowing = false;
    // The callback only says that the dialog is over; a cancel shows as still not logged in.
    if (!social_->IsLoggedIn()) {
      CCommon::Log("User cancelled login");
      return;
    }
    social_->GraphQuery("/me?fields=first_name,last_name", [](const std::string& error) {
      if (!error.empty()) CCommon::Log(error);
    });
  });
}

}  // namespace platform
