/*
 * Forwards three popup calls to the shared popup manager; each does nothing while no manager is
 * set.
 */
#include "match/match_popups_link.h"

#include "popups/popup_manager.h"

namespace match {

void ShowQuitConfirmation() {
  if (PopupManager::Instance) PopupManager::Instance->ShowPopupQuitGame();
}

void HideAllPopups() {
  if (PopupManager::Instance) PopupManager::Instance->HideAll();
}

void ShowWaiting() {
  if (PopupManager::Instance) PopupManager::Instance->ShowPopupWaiting();
}

}  // namespace match
