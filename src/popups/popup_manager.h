// The process-wide popup registry: the OK, update, reconnect, quit-match and waiting popups,
// reachable from every scene through PopupManager::Instance. It survives scene loads; a second
// manager (the start scene entered again) destroys its own object. While alive it is the
// dispatcher's popup link (net::INetPopups).
#pragma once
#include <string>

#include "host/component.h"
#include "net/net_links.h"
#include "popups/common_popups.h"

class PopupManager : public host::Component, public host::HasInstance<PopupManager>, public net::INetPopups {
 public:
  using host::HasInstance<PopupManager>::Instance;

  PopupOkController* PopupOk = nullptr;
  PopupUpdateController* PopupUpdate = nullptr;
  PopupReconnectController* PopupReconnect = nullptr;
  PopupQuitGameController* PopupQuitGame = nullptr;
  PopupWaitingController* PopupWaiting = nullptr;

  // Builds the manager's object under parent (a canvas) with its five popups.
  static PopupManager& Create(host::Object& parent);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowPopupOk(const std::string& Text, int Id, const std::string& Title) override;
  void ShowPopupUpdate(const std::string& Text);
  // Hides every global popup first.
  void ShowPopupReconnect(const std::string& Text) override;
  void ShowPopupQuitGame();
  void ShowPopupWaiting();
  // Deactivates the OK, reconnect, quit-match and waiting popups at once (not the update popup).
  void HideAll() override;

  bool IsPrimary() const { return Instance == this; }

 private:
  core::Registration<net::INetPopups> popupsLink_;
};
