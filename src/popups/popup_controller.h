// The common popup: an object of a scene with an open/close tween, a title and a content label and
// a close button, opened by ShowFx and closed by HideFx, each with the popup sound.
//
// Adding a popup:
//   class PopupNoticeController : public popups::PopupController { ... };
//   auto& notice = popups::CreatePopup<PopupNoticeController>(parent, "PopupNotice", {});
//   popups::AddPopupButton(notice.GetObject(), "ButtonOk", "OK", {0, -120}, [&notice] { ... });
// CreatePopup builds the standard layout (blocker, panel, "Title", "Content", "ButtonClose" bound
// to OnButtonClose, the UiTween) before the component is attached, so Awake finds its parts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "host/component.h"
#include "host/object.h"
#include "host/tween.h"

namespace popups {

class PopupController : public host::Component {
 public:
  PopupController();
  ~PopupController() override;

  host::UiTween* AnimShowHide = nullptr;
  // What the back key (Escape) does while this popup is open: close it (the most recently opened
  // one), hold the key (nothing happens: the waiting indicator), or pass it on (a notice that
  // closes by itself).
  enum class EBack { Close, Hold, Pass };
  EBack BackKey = EBack::Close;
  host::Object* Content = nullptr;
  host::Object* Title = nullptr;

  void Awake() override;

  // Opens the popup: set the labels, activate, play the tween to its open state, play the popup
  // sound, trace the texts.
  void ShowFx();
  void ShowFx(const std::string& Text);
  void ShowFx(const std::string& Text, const std::string& TitleText);
  // Plays the tween to its closed state (the object deactivates when it ends) and the popup sound.
  void HideFx();
  // Deactivates at once, without tween or sound.
  virtual void Hide();
  virtual void OnButtonClose() { HideFx(); }

  bool IsShown() const;
  // Open and not closing: what the back key would close.
  bool IsOpenForBack() const;
  std::uint64_t OpenSerial() const { return openSerial_; }
  std::string ContentText() const;
  std::string TitleText() const;

 protected:
  // Runs between activation and the tween, after the labels were set (popup-specific state).
  virtual void OnShow() {}
  static void SetText(host::Object* Label, const std::string& Text);

 private:
  std::uint64_t openSerial_ = 0;  // order of the last opening, process-wide
  bool closing_ = false;
};

// The back key's first job: closes (OnButtonClose) the open popup that was opened last and allows
// it; while one that may not be closed is open (the waiting indicator) the key does nothing. False
// when no popup is open, so the screen goes back instead.
bool CloseTopmostPopup();

struct PopupLayout {
  host::Vec2 PanelSize{680, 380};
  bool HasTitle = true;
  bool HasContent = true;
  bool HasClose = true;
  std::string PanelPicture = "UI/panel";
};

// The popup's object under parent with the standard layout; the tween is attached already.
host::Object& BuildPopupObject(host::Object& parent, const std::string& Name, const PopupLayout& Layout);

// A button with a caption on the popup, at a position relative to its centre.
host::Object& AddPopupButton(host::Object& Popup, const std::string& Name, const std::string& Caption,
                             host::Vec2 Position, std::function<void()> OnClick);

template <class T, class... Args>
T& CreatePopup(host::Object& parent, const std::string& Name, const PopupLayout& Layout, Args&&... args) {
  host::Object& obj = BuildPopupObject(parent, Name, Layout);
  T& popup = obj.AddComponent<T>(std::forward<Args>(args)...);
  if (host::Object* close = obj.Find("ButtonClose")) {
    if (host::Button* b = close->GetButton()) b->OnClick = [p = &popup] { p->OnButtonClose(); };
  }
  return popup;
}

}  // namespace popups
