/*
 * Carries out the buttons of the process-wide popups and the time-out of the waiting indicator. A
 * reconnect and a wait that runs out both mark the player as signed out through the splash link,
 * so that a new sign-in can follow. Show arms the wait and Update counts it down; on expiry the
 * socket is closed and the reconnect prompt is put up in place of the open popups.
 */
#include "popups/common_popups.h"

#include "host/log.h"
#include "host/settings.h"
#include "host/system.h"
#include "model/app_links.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "popups/popup_manager.h"
#include "popups/splash_link.h"

void PopupUpdateController::OnButtonOk() {
  const std::string host = host::Settings().GetString(KEY_STORE_HOST, DEFAULT_STORE_HOST);
  host::OpenUrl(host + popups::kStorePath);
}

void PopupReconnectController::OnButtonReconnect() {
  if (PopupManager::Instance) PopupManager::Instance->ShowPopupWaiting();
  if (popups::ISplashLink::Instance) {
    popups::ISplashLink::Instance->SetIsLogined(false);
    popups::ISplashLink::Instance->SetIsRestart(true);
  }
  HideFx();
}

void PopupQuitGameController::OnButtonYes() {
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySoundButton();
  if (PopupManager::Instance) PopupManager::Instance->ShowPopupWaiting();
  CPacketHandler::Instance().RequestQuitGame();
  HideFx();
}

void PopupWaitingController::Awake() {
  PopupController::Awake();
  BackKey = EBack::Hold;  // only an answer or the time-out ends the wait
  IconLoading = GetObject().Find("IconLoading");
}

void PopupWaitingController::Show() {
  GetObject().SetActive(true);
  // A call while already waiting starts the full 10 seconds again.
  Counter = popups::kWaitingTimeout;
  Active = true;
  host::TracePopup(GetObject().Name(), "");
}

void PopupWaitingController::Hide() {
  GetObject().SetActive(false);
  Active = false;
  Counter = 0;
}

void PopupWaitingController::Update(float frameTime) {
  if (!Active) return;
  if (IconLoading) IconLoading->Rotation -= 50 * frameTime;  // clockwise
  if (Counter > 0) Counter -= frameTime;
  if (Counter > 0) return;
  // No answer in time: the connection is given up and a fresh sign-in starts at the next step.
  Counter = 0;
  CSocket::Instance().Close();
  if (popups::ISplashLink::Instance) popups::ISplashLink::Instance->SetIsLogined(false);
  if (PopupManager::Instance) {
    PopupManager::Instance->HideAll();
    PopupManager::Instance->ShowPopupReconnect(popups::kTextConnectionInterrupted);
  } else {
    // With no manager to close the popups, the indicator takes itself down; this clears Active and
    // so stops the countdown.
    Hide();
  }
}
