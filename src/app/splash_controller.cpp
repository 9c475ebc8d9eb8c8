#include "app/splash_controller.h"

#include <algorithm>

#include "app/bars.h"
#include "app/scene_loader.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/settings.h"
#include "model/global.h"
#include "net/account_store.h"
#include "net/net_links.h"
#include "net/socket.h"
#include "popups/common_popups.h"
#include "popups/popup_manager.h"

void SplashController::Awake() {
  if (!TryRegisterInstance(this)) {
    GetObject().Destroy();  // the start scene entered again: the first controller stays
    return;
  }
  host::DontDestroyOnLoad(GetObject());
  SetExecutionOrder(kExecutionOrder);
  splashLink_.Register(this);
}

void SplashController::OnDestroy() { splashLink_.Reset(); }

void SplashController::Start() {
  if (IsPrimary()) Load();
}

void SplashController::SetBarLoading(BarLoadingController* Bar) {
  bar_ = Bar;
  barLife_ = Bar ? Bar->Lifetime() : std::weak_ptr<void>();
}

BarLoadingController* SplashController::BarLoading() const { return barLife_.expired() ? nullptr : bar_; }

void SplashController::MoveBar(float Percent) {
  if (BarLoadingController* bar = BarLoading()) bar->MovePercent(Percent);
}

bool SplashController::CheckTutorialCompleted() { return host::Settings().GetInt(KEY_TUTORIAL_COMPLETED, 0) == 1; }

void SplashController::Load() {
  IsLogined = true;
  if (BarLoadingController* bar = BarLoading()) bar->SetPercent(0);
  if (!CheckTutorialCompleted()) {
    // First run: the tutorial, without a server; the sign-in follows its last popup.
    LoadSceneGame();
    return;
  }
  IsLogined = false;
}

void SplashController::LoadSceneGame() {
  IsLoadGameDone = false;
  // The scene reads the mode as it builds: set it before the load starts.
  CGlobal::PoolMode = EPoolMode::Tutorial;
  host::StartRoutine(this, LoadGameAsync());
}

host::Routine SplashController::LoadGameAsync() {
  auto op = host::LoadSceneAsync("Game");
  op->AllowSceneActivation = false;
  while (!op->IsDone()) {
    const float p = std::clamp(op->Progress() / 0.9f, 0.0f, 1.0f);
    if (BarLoadingController* bar = BarLoading()) bar->SetPercent(static_cast<float>(static_cast<int>(p * 100)));
    if (p >= 1 && !op->AllowSceneActivation) {
      op->AllowSceneActivation = true;
      CGlobal::PoolMode = EPoolMode::Tutorial;
    }
    co_await host::NextFrame();
  }
}

void SplashController::ExecuteAfterTime(float Time) { host::StartRoutine(this, WaitThenHome(Time)); }

host::Routine SplashController::WaitThenHome(float Time) {
  co_await host::WaitSeconds(Time);
  if (SceneLoader::Instance) SceneLoader::Instance->LoadScene("Home");
}

void SplashController::ConnectSocial() {
  if (net::INetPlatform::Instance) net::INetPlatform::Instance->ConnectFB();
}

void SplashController::WatchSignIn(float fixedStep) {
  if (signInWait_ < 0) return;
  PopupManager* popups = PopupManager::Instance;
  // Signed in, or a failure already told the player (refused, lost, wrong account): done.
  if (CGlobal::ClientStage != CCommon::CS_BEFORE_LOGIN || (popups && popups->PopupReconnect->IsShown())) {
    signInWait_ = -1;
    return;
  }
  signInWait_ += fixedStep;
  if (signInWait_ < popups::kWaitingTimeout) return;
  // As the waiting popup's time-out: give the connection up; a fresh sign-in starts at the next step.
  signInWait_ = -1;
  host::Log("Sign-in: no answer from the server in " + std::to_string(static_cast<int>(popups::kWaitingTimeout)) + " s");
  CSocket::Instance().Close();
  IsLogined = false;
  if (popups) {
    popups->HideAll();
    popups->ShowPopupReconnect(popups::kTextConnectionInterrupted);
  }
}

void SplashController::FixedUpdate(float fixedStep) {
  if (!IsPrimary()) return;
  CSocket& socket = CSocket::Instance();
  if (IsLogined) {
    socket.ProcessQueue();
    WatchSignIn(fixedStep);
    return;
  }
  bool social = AccountStore::FacebookAccount() != 0;
  net::INetPlatform* platform = net::INetPlatform::Instance;
  if (social && (platform == nullptr || !platform->IsFbAvailable())) {
    // Waiting for a social network this device does not have would never end: the stored flag is
    // kept (a later start with one signs in socially again) and this start uses the device account.
    if (!socialFallbackShown_) {
      socialFallbackShown_ = true;
      host::Log(std::string(kSocialFallbackNotice));
      NetLinks::ShowPopupOk(kSocialFallbackNotice, "Notice");
    }
    social = false;
  }
  if (IsRestart) {
    IsLogined = true;
    IsRestart = false;
    if (!social) {
      ArmSignInTimeout();
      socket.Restart();
      return;
    }
    if (platform == nullptr || !platform->IsFbInitialized()) return;  // dropped; the time-out starts afresh
    socket.Close();
    ArmSignInTimeout();
    ConnectSocial();
    return;
  }
  if (!social) {
    IsLogined = true;
    MoveBar(100);
    ArmSignInTimeout();
    socket.StartSocket(CSocket::CT_AUTO_REGISTER, "", "", "", true);
    return;
  }
  // A social account waits for the social SDK, checking again every fixed step.
  if (platform == nullptr || !platform->IsFbInitialized()) return;
  IsLogined = true;
  MoveBar(100);
  ArmSignInTimeout();
  ConnectSocial();
}
