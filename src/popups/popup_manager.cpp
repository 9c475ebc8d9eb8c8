/*
 * Builds the five shared popups under one root and forwards show and hide calls to them. Create
 * assembles the tree and fills the pointers; Awake either claims the single instance, keeps the
 * root across scene loads and registers the link, or destroys the root; Start then hides the
 * popups. The show methods rely on the pointers Create sets.
 */
#include "popups/popup_manager.h"

#include "host/scene.h"

PopupManager& PopupManager::Create(host::Object& parent) {
  host::Object& root = parent.AddChild("PopupManager");
  // Above every scene's own interface.
  root.Position.z = -50;
  popups::PopupLayout ok;
  auto& popupOk = popups::CreatePopup<PopupOkController>(root, "PopupOk", ok);
  popups::AddPopupButton(popupOk.GetObject(), "ButtonOk", "OK", {0, -120}, [p = &popupOk] { p->OnButtonClose(); });

  auto& update = popups::CreatePopup<PopupUpdateController>(root, "PopupUpdate", ok);
  popups::AddPopupButton(update.GetObject(), "ButtonOk", "Update", {0, -120}, [p = &update] { p->OnButtonOk(); });

  popups::PopupLayout noClose;
  noClose.HasClose = false;
  auto& reconnect = popups::CreatePopup<PopupReconnectController>(root, "PopupReconnect", noClose);
  popups::AddPopupButton(reconnect.GetObject(), "ButtonReconnect", "Reconnect", {0, -120},
                         [p = &reconnect] { p->OnButtonReconnect(); });

  auto& quit = popups::CreatePopup<PopupQuitGameController>(root, "PopupQuitGame", ok);
  // Set once here, because ShowPopupQuitGame opens the popup without passing a text.
  if (host::Label* l = quit.GetObject().Find("Content")->GetLabel()) l->Text = "Do you want to leave the match?";
  popups::AddPopupButton(quit.GetObject(), "ButtonYes", "Yes", {-140, -120}, [p = &quit] { p->OnButtonYes(); });
  popups::AddPopupButton(quit.GetObject(), "ButtonNo", "No", {140, -120}, [p = &quit] { p->OnButtonNo(); });

  popups::PopupLayout waiting;
  waiting.HasTitle = waiting.HasContent = waiting.HasClose = false;
  waiting.PanelSize = {160, 160};
  // With no close button to bind, CreatePopup is not needed; the icon goes in before the
  // controller so that it exists when Awake runs.
  host::Object& waitingObj = popups::BuildPopupObject(root, "PopupWaiting", waiting);
  waitingObj.AddChild("IconLoading").AddPicture("UI/loading").Size = {96, 96};
  auto& waitingPopup = waitingObj.AddComponent<PopupWaitingController>();

  // The pointers are filled after AddComponent returns, so Awake leaves them alone and Start is
  // the first to use them.
  PopupManager& m = root.AddComponent<PopupManager>();
  m.PopupOk = &popupOk;
  m.PopupUpdate = &update;
  m.PopupReconnect = &reconnect;
  m.PopupQuitGame = &quit;
  m.PopupWaiting = &waitingPopup;
  return m;
}

void PopupManager::Awake() {
  if (!TryRegisterInstance(this)) {
    GetObject().Destroy();  // the start scene entered again: the first one stays
    // Leaving here keeps the second manager from registering as the popup link.
    return;
  }
  host::DontDestroyOnLoad(GetObject());
  popupsLink_.Register(this);
}

void PopupManager::Start() {
  if (!IsPrimary()) return;
  PopupOk->Hide();
  PopupUpdate->Hide();
  PopupReconnect->Hide();
  PopupQuitGame->Hide();
  PopupWaiting->Hide();
}

void PopupManager::OnDestroy() {
  popupsLink_.Reset();
}

void PopupManager::ShowPopupOk(const std::string& Text, int /*Id*/, const std::string& Title) {
  PopupOk->ShowFx(Text, Title);
}

void PopupManager::ShowPopupUpdate(const std::string& Text) { PopupUpdate->ShowFx(Text); }

void PopupManager::ShowPopupReconnect(const std::string& Text) {
  // An open update popup stays, since HideAll leaves it out.
  HideAll();
  PopupReconnect->ShowFx(Text);
}

void PopupManager::ShowPopupQuitGame() { PopupQuitGame->ShowFx(); }

void PopupManager::ShowPopupWaiting() { PopupWaiting->Show(); }

void PopupManager::HideAll() {
  PopupOk->Hide();
  PopupReconnect->Hide();
  PopupQuitGame->Hide();
  PopupWaiting->Hide();
}
