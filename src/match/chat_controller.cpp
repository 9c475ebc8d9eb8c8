/*
 * Builds the chat panel and handles its input: preset messages, emotes and a text box. Input ends
 * in OnChat or OnEmo, which pass it to the match controller if there is one and then start closing
 * the panel. Visibility depends on both the object's active flag and the tween's State, so the
 * show and hide methods keep the two in step. DeliverChat and DeliverEmo choose between sending
 * online and showing on the local player's panel.
 */
#include "match/chat_controller.h"

#include "host/object.h"
#include "host/tween.h"
#include "match/player_controller.h"
#include "model/app_links.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

host::Object& AddButtonChild(host::Object& parent, const std::string& name, const std::string& resource,
                             float x, float y, float w, float h, std::function<void()> onClick) {
  auto& o = parent.AddChild(name);
  o.Position = {x, y, 0};
  o.AddPicture(resource).Size = {w, h};
  o.AddButton([onClick = std::move(onClick)] {
    if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySoundButton();
    onClick();
  });
  return o;
}

}  // namespace

// Blanks inside the text stay: "  hi all " becomes "hi all". Text made only of blanks gives an
// empty string.
std::string ChatController::Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

ChatController& ChatController::Build(host::Object& panel) {
  panel.AddPicture("UI/panel_small").Size = {480, 420};
  panel.HitArea = host::Rect{-240, -210, 480, 420};  // taps on the panel stay on it

  auto& tween = panel.AddComponent<host::UiTween>();
  tween.DeactivateWhenClosed = true;
  auto& cc = panel.AddComponent<ChatController>();
  cc.TweenPanel = &tween;
  ChatController* self = &cc;

  using Handler = void (ChatController::*)();
  const Handler chats[] = {&ChatController::OnChat1, &ChatController::OnChat2, &ChatController::OnChat3,
                           &ChatController::OnChat4, &ChatController::OnChat5, &ChatController::OnChat6};
  // Two columns and three rows, filled row by row: i = 3 gives x = 115 and, as i / 2 is 1, y = 88.
  for (int i = 0; i < 6; ++i) {
    float x = (i % 2 == 0) ? -115.0f : 115.0f;
    float y = 150.0f - 62.0f * static_cast<float>(i / 2);
    Handler h = chats[i];
    auto& b = AddButtonChild(panel, "Chat" + std::to_string(i + 1), "UI/button", x, y, 220, 56,
                             [self, h] { (self->*h)(); });
    auto& caption = b.AddChild("Text");
    caption.AddLabel(std::string(CHAT_MESSAGES[static_cast<std::size_t>(i)])).FontSize = 22;
  }
  const Handler emos[] = {&ChatController::OnEmo1, &ChatController::OnEmo2, &ChatController::OnEmo3,
                          &ChatController::OnEmo4, &ChatController::OnEmo5};
  for (int i = 0; i < EMO_COUNT; ++i) {
    Handler h = emos[i];
    AddButtonChild(panel, "Emo" + std::to_string(i + 1), "UI/emo_" + std::to_string(i),
                   -180.0f + 90.0f * static_cast<float>(i), -50, 76, 76, [self, h] { (self->*h)(); });
  }

  auto& box = panel.AddChild("Textbox");
  box.Position = {0, -150, 0};
  box.AddPicture("UI/slider_track").Size = {440, 56};
  auto& field = box.AddInputField();
  field.Placeholder = "Say something...";
  field.MaxLength = 120;
  cc.Textbox = &box;
  // Must follow the assignment of Textbox, without which BindTextbox returns without binding.
  cc.BindTextbox();

  cc.Hide();
  return cc;
}

// Binding again replaces the earlier handler, so one submit is still handled once.
void ChatController::Start() { BindTextbox(); }

void ChatController::BindTextbox() {
  if (!Textbox) return;
  auto* field = Textbox->GetInputField();
  if (!field) return;
  field->OnSubmit = [this](const std::string& text) { LockInput(text); };
}

bool ChatController::IsShown() const {
  const auto& o = GetObject();
  // A closing panel stays active while it animates. State 1 already counts as hidden, so a toggle
  // during the close opens it again.
  return o.ActiveSelf() && !(TweenPanel && TweenPanel->State == 1);
}

void ChatController::TogglePanel() {
  if (IsShown())
    HideFx();
  else
    ShowFx();
}

void ChatController::Show() {
  GetObject().SetActive(true);
  if (TweenPanel) {
    TweenPanel->SetState(0);
    TweenPanel->Snap();
  }
}

void ChatController::Hide() {
  if (TweenPanel) {
    TweenPanel->SetState(1);
    TweenPanel->Snap();
  }
  // Needed for a panel without a tween, or one whose tween does not deactivate it.
  GetObject().SetActive(false);
}

void ChatController::ShowFx() {
  GetObject().SetActive(true);
  if (TweenPanel) {
    TweenPanel->SetState(0);
    TweenPanel->Play();
  }
}

void ChatController::HideFx() {
  // Playing a close on an inactive panel would put the tween back at its open values and mark it
  // as playing, and the next ShowFx could then start from open instead of closed.
  if (!GetObject().ActiveSelf()) return;
  if (!TweenPanel) {
    GetObject().SetActive(false);
    return;
  }
  TweenPanel->SetState(1);
  // The object stays active until the tween ends; DeactivateWhenClosed, set in Build, then
  // switches it off.
  TweenPanel->Play();
}

void ChatController::OnChat(const std::string& Text) {
  if (match::IMatchController::Instance) match::IMatchController::Instance->OnChat(Text);
  HideFx();
}

void ChatController::OnEmo(int EmoId) {
  if (match::IMatchController::Instance) match::IMatchController::Instance->OnEmo(EmoId);
  HideFx();
}

void ChatController::LockInput(const std::string& input) {
  if (input.empty()) return;
  // Copied before the field is cleared, since input may refer to the field's own text. Blank input
  // empties the box but sends nothing and leaves the panel open.
  std::string text = Trim(input);
  if (Textbox)
    if (auto* field = Textbox->GetInputField()) field->Text.clear();
  if (!text.empty()) OnChat(text);
}

// Online text goes only to SendOnline and is not shown here; the other modes show it on
// LocalPanel. If the chosen target is empty or null, the message is dropped.
void DeliverChat(EPoolMode Mode, PlayerController* LocalPanel, const std::string& Text,
                 const std::function<void(const std::string&)>& SendOnline) {
  if (Mode == EPoolMode::Online) {
    if (SendOnline) SendOnline(Text);
  } else if (LocalPanel) {
    LocalPanel->ShowChat(Text);
  }
}

// Follows the same split as DeliverChat, with the emote's number in place of text.
void DeliverEmo(EPoolMode Mode, PlayerController* LocalPanel, int EmoId,
                const std::function<void(int)>& SendOnline) {
  if (Mode == EPoolMode::Online) {
    if (SendOnline) SendOnline(EmoId);
  } else if (LocalPanel) {
    LocalPanel->ShowEmo(EmoId);
  }
}
