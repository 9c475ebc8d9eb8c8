// The in-match chat panel: six quick messages, five emotes and a free text field. What the
// local player sends goes to the match controller (match::IMatchController::OnChat / OnEmo), which shows
// it at once in a local match or sends it to the server online (DeliverChat, DeliverEmo).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host/component.h"
#include "physics/enums.h"

namespace host {
class Object;
class UiTween;
}  // namespace host

class PlayerController;

class ChatController : public host::Component {
 public:
  static constexpr std::array<std::string_view, 6> CHAT_MESSAGES = {
      "Good luck!", "Thank!", "Wow", "Oops", "Well player", "Nice shot"};
  static constexpr int EMO_COUNT = 5;

  host::UiTween* TweenPanel = nullptr;  // on the panel object; closing deactivates it
  host::Object* Textbox = nullptr;      // with an input field

  // Builds the panel's buttons and text field under `panel` (hidden at first) and attaches the
  // controller to it.
  static ChatController& Build(host::Object& panel);

  // Subscribes LockInput to the text field (Build does it; a panel built elsewhere gets it here).
  void Start() override;

  void TogglePanel();
  void Show();
  void Hide();
  void ShowFx();
  void HideFx();
  bool IsShown() const;

  void OnChat1() { OnChat(std::string(CHAT_MESSAGES[0])); }
  void OnChat2() { OnChat(std::string(CHAT_MESSAGES[1])); }
  void OnChat3() { OnChat(std::string(CHAT_MESSAGES[2])); }
  void OnChat4() { OnChat(std::string(CHAT_MESSAGES[3])); }
  void OnChat5() { OnChat(std::string(CHAT_MESSAGES[4])); }
  void OnChat6() { OnChat(std::string(CHAT_MESSAGES[5])); }
  void OnEmo1() { OnEmo(0); }
  void OnEmo2() { OnEmo(1); }
  void OnEmo3() { OnEmo(2); }
  void OnEmo4() { OnEmo(3); }
  void OnEmo5() { OnEmo(4); }
  void OnChat(const std::string& Text);
  void OnEmo(int EmoId);
  // Editing of the text field ended: its text, without surrounding blanks, is sent and the
  // field emptied. A field of blanks only is emptied and sends nothing.
  void LockInput(const std::string& input);

  static std::string Trim(std::string_view text);

 private:
  void BindTextbox();
};

// The match controller's half of sending: online the message goes to the server (send) and is
// shown only when the server relays it; in every other mode it is shown at once on the local
// player's panel (panel 0). A null panel or send function skips that part.
void DeliverChat(EPoolMode Mode, PlayerController* LocalPanel, const std::string& Text,
                 const std::function<void(const std::string&)>& SendOnline);
void DeliverEmo(EPoolMode Mode, PlayerController* LocalPanel, int EmoId,
                const std::function<void(int)>& SendOnline);
