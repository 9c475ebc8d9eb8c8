/*
 * Opens and closes popups and picks the one the back key acts on. Controllers enter one static
 * list on construction and leave it on destruction, and CloseTopmostPopup walks that list. An
 * opening takes the next number of a shared counter, so the largest number among open popups is
 * the latest. ShowFx and HideFx run the same tween in opposite directions, with closing_ marking
 * the stretch when the object is still active but on its way out.
 */
#include "popups/popup_controller.h"

#include <vector>

#include "host/log.h"
#include "model/app_links.h"

namespace popups {

namespace {

// Incremented before use, so the first opening gets 1 and 0 stays the mark of a popup never
// opened.
std::uint64_t g_openCounter = 0;

// Every live popup controller, for the back key (main thread only).
std::vector<PopupController*>& LivePopups() {
  static std::vector<PopupController*> list;
  return list;
}

void PlayPopupSound() {
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySingle(ESfx::SfxPopup);
}

}  // namespace

PopupController::PopupController() { LivePopups().push_back(this); }

// Without this the back key would follow a dangling pointer.
PopupController::~PopupController() { std::erase(LivePopups(), this); }

bool PopupController::IsOpenForBack() const {
  // The object stays active while the closing tween runs; closing_ keeps a second back press from
  // landing on it.
  return !closing_ && GetObject().ActiveInHierarchy() && !GetObject().IsDestroyed();
}

bool CloseTopmostPopup() {
  PopupController* top = nullptr;
  for (PopupController* p : LivePopups()) {
    // A Hold popup ends the search whatever its age, while Close popups compete by serial: with 4
    // and 7 open, 7 is closed, but an open Hold popup with serial 2 still swallows the key.
    if (p->BackKey == PopupController::EBack::Pass || !p->IsOpenForBack()) continue;
    if (p->BackKey == PopupController::EBack::Hold) return true;
    if (!top || p->OpenSerial() > top->OpenSerial()) top = p;
  }
  if (!top) return false;
  // Called after the loop, so a handler that creates or destroys popups cannot upset the
  // iteration.
  top->OnButtonClose();
  return true;
}

void PopupController::Awake() {
  host::Object& obj = GetObject();
  AnimShowHide = obj.GetComponent<host::UiTween>();
  Content = obj.Find("Content");
  Title = obj.Find("Title");
}

void PopupController::SetText(host::Object* Label, const std::string& Text) {
  if (Label == nullptr) return;
  if (host::Label* l = Label->GetLabel()) l->Text = Text;
}

void PopupController::ShowFx() {
  // Reopening takes a new number too, which moves a popup that is already open to the front for
  // the back key.
  openSerial_ = ++g_openCounter;
  closing_ = false;
  GetObject().SetActive(true);
  OnShow();
  if (AnimShowHide) {
    AnimShowHide->SetState(0);
    AnimShowHide->Play();
  }
  PlayPopupSound();
  const std::string title = TitleText(), content = ContentText();
  host::TracePopup(GetObject().Name(), title.empty() ? content : title + " / " + content);
}

void PopupController::ShowFx(const std::string& Text) {
  SetText(Content, Text);
  ShowFx();
}

void PopupController::ShowFx(const std::string& Text, const std::string& TitleText) {
  SetText(Content, Text);
  SetText(Title, TitleText);
  ShowFx();
}

void PopupController::HideFx() {
  closing_ = true;
  if (AnimShowHide) {
    // Deactivation is left to the tween (DeactivateWhenClosed); only a popup without one is
    // switched off here.
    AnimShowHide->SetState(1);
    AnimShowHide->Play();
  } else {
    GetObject().SetActive(false);
  }
  PlayPopupSound();
}

void PopupController::Hide() { GetObject().SetActive(false); }

bool PopupController::IsShown() const { return GetObject().ActiveSelf(); }

std::string PopupController::ContentText() const {
  const host::Label* l = Content ? Content->GetLabel() : nullptr;
  return l ? l->Text : std::string();
}

std::string PopupController::TitleText() const {
  const host::Label* l = Title ? Title->GetLabel() : nullptr;
  return l ? l->Text : std::string();
}

host::Object& BuildPopupObject(host::Object& parent, const std::string& Name, const PopupLayout& Layout) {
  host::Object& obj = parent.AddChild(Name);
  // The whole screen takes the pointer while the popup is open: what lies behind is blocked.
  obj.HitArea = host::Rect{-2000, -2000, 4000, 4000};
  auto& dim = obj.AddChild("Dim").AddPicture();
  dim.Size = {4000, 4000};
  dim.Tint = {0, 0, 0, 0.5f};
  auto& panel = obj.AddChild("Panel").AddPicture(Layout.PanelPicture);
  panel.Size = Layout.PanelSize;
  // Offsets count from the centre: the default 680 x 380 panel gives top 190, the title at y 146,
  // the close button at (306, 156) and a wrap width of 600.
  const float top = Layout.PanelSize.y / 2;
  if (Layout.HasTitle) {
    host::Object& title = obj.AddChild("Title");
    title.Position = {0, top - 44, 0};
    auto& l = title.AddLabel();
    l.FontSize = 34;
    l.Tint = {1, 0.85f, 0.4f, 1};
  }
  if (Layout.HasContent) {
    host::Object& content = obj.AddChild("Content");
    content.Position = {0, 10, 0};
    auto& text = content.AddLabel();
    text.FontSize = 26;
    text.WrapWidth = Layout.PanelSize.x - 80;
  }
  if (Layout.HasClose) {
    host::Object& close = obj.AddChild("ButtonClose");
    close.Position = {Layout.PanelSize.x / 2 - 34, top - 34, 0};
    auto& pic = close.AddPicture("UI/icon_close");
    pic.Size = {56, 56};
    // No action yet: CreatePopup binds it once the controller exists.
    close.AddButton();
  }
  auto& tween = obj.AddComponent<host::UiTween>();
  tween.DeactivateWhenClosed = true;
  return obj;
}

host::Object& AddPopupButton(host::Object& Popup, const std::string& Name, const std::string& Caption,
                             host::Vec2 Position, std::function<void()> OnClick) {
  host::Object& b = Popup.AddChild(Name);
  b.Position = {Position.x, Position.y, 0};
  auto& pic = b.AddPicture("UI/button");
  pic.Size = {240, 76};
  b.AddButton(std::move(OnClick));
  b.AddChild("Text").AddLabel(Caption).FontSize = 28;
  return b;
}

}  // namespace popups
