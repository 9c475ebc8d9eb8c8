// The process-wide start-up controller: on the first run it plays the tutorial before any sign-in,
// otherwise it starts the automatic sign-in at its first fixed step; afterwards it pumps the
// receive queue once per fixed step (at most one packet dispatched per step).
//
// Sign-in state (IsLogined, IsRestart):
//   IsLogined true            connection started or sign-in held back; the queue is pumped
//   false, IsRestart false    a fresh sign-in starts at the next fixed step
//   false, IsRestart true     the previous connection is restarted at the next fixed step
// The popups (waiting time-out, reconnect button, tutorial end) clear IsLogined through popups::ISplashLink.
#pragma once
#include <memory>
#include <string>

#include "host/component.h"
#include "host/object.h"
#include "host/timers.h"
#include "popups/splash_link.h"

class BarLoadingController;

class SplashController : public host::Component, public host::HasInstance<SplashController>, public popups::ISplashLink {
 public:
  using host::HasInstance<SplashController>::Instance;

  static constexpr const char* KEY_TUTORIAL_COMPLETED = "TutorialCompeleted";
  static constexpr const char* kSocialFallbackNotice =
      "Social sign-in is not available on this device; signing in with the device account.";
  // Runs after the table's steps within a fixed step.
  static constexpr int kExecutionOrder = 1000;

  host::Object* Trace = nullptr;  // debug label; nothing writes it
  bool IsLogined = false;
  bool IsRestart = false;
  bool IsLoadGameDone = false;

  void SetBarLoading(BarLoadingController* Bar);
  BarLoadingController* BarLoading() const;  // null once the start scene's bar is gone

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void FixedUpdate(float fixedStep) override;

  // Once when the component starts: the tutorial gate.
  void Load();
  // True exactly when the stored "TutorialCompeleted" is 1.
  static bool CheckTutorialCompleted();
  // Start the asynchronous "Game" load in tutorial mode (no server).
  void StartTutorial() { LoadSceneGame(); }
  void LoadSceneGame();
  // Starts the automatic sign-in at the next fixed step.
  void StartGame() { IsLogined = false; }
  // Waits, then loads "Home".
  void ExecuteAfterTime(float Time);

  void SetIsLogined(bool Value) override { IsLogined = Value; }
  void SetIsRestart(bool Value) override { IsRestart = Value; }

  bool IsPrimary() const { return Instance == this; }

 private:
  core::Registration<popups::ISplashLink> splashLink_;
  void MoveBar(float Percent);
  void ConnectSocial();
  // The sign-in's own time-out (the waiting popup's 10 s, without the popup): a server that
  // accepts and never answers ends in the reconnect popup instead of a start scene for ever.
  void ArmSignInTimeout() { signInWait_ = 0; }
  void WatchSignIn(float fixedStep);
  host::Routine LoadGameAsync();
  host::Routine WaitThenHome(float Time);

  BarLoadingController* bar_ = nullptr;
  bool socialFallbackShown_ = false;
  float signInWait_ = -1;  // seconds waited for the sign-in's answer; below 0: not waiting
  std::weak_ptr<void> barLife_;
};
