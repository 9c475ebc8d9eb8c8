// One player's panel on the match screen: name, games won, avatar, the balls still to pocket,
// flag and rank (online only), the turn timer ring, the game clock and the chat and emote
// bubbles. The match controller holds two: index 0 the local player, index 1 the other player.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/types.h"

class CGameClient;
class CPool;

namespace host {
class Object;
class UiTween;
}  // namespace host

// What the player panels and the chat panel ask of the match controller. GameController
// implements it and sets Instance while it exists (and clears it when it goes); null means no
// match screen is alive and the call is skipped.
namespace match {

class IMatchController {
 public:
  // The turn timer of the player on turn ran out in a local match: pass the turn.
  virtual void OnTurnTimeout() = 0;
  // The local player sent a quick chat or free text / an emote (DeliverChat, DeliverEmo in
  // match/chat_controller.h do the showing or sending).
  virtual void OnChat(const std::string& Text) = 0;
  virtual void OnEmo(int EmoId) = 0;
  // A tap on an online player's panel: the waiting popup and a request for that profile.
  virtual void OnButtonUserInfo(int AccountId) = 0;

  static inline core::Slot<IMatchController> Instance;

 protected:
  virtual ~IMatchController() = default;
};

}  // namespace match

class PlayerController : public host::Component {
 public:
  static constexpr int BALL_SLOTS = 7;          // a group's seven balls, or the single 8-ball
  static constexpr int EMO_COUNT = 5;
  static constexpr float WARNING_TIME = 10.0f;  // seconds left when the low-time warning comes
  static constexpr float BUBBLE_TIME = 4.0f;    // seconds a chat or emote bubble stays
  static constexpr float OFF_TURN_ALPHA = 0.5f;
  // The ring's colour for a running turn (a warm white: blue is 225, not 255) and once time runs low.
  static constexpr host::Color TIMER_COLOR{1.0f, 1.0f, 225.0f / 255.0f, 1.0f};
  static constexpr host::Color TIMER_COLOR_LOW{1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr const char* CLOCK_ANIMATION = "Player Clock Tick";

  // Parts of the panel (set by Build, or by whoever builds the panel); any may be null.
  host::Object* Name = nullptr;          // label
  host::Object* Score = nullptr;         // label
  host::Object* Timer = nullptr;         // picture with a radial fill
  std::vector<host::Object*> BallList;   // ball slots, pictures
  std::vector<std::string> SpriteList;   // picture of ball n is entry n - 1
  host::Object* PanelChat = nullptr;
  host::Object* PanelEmo = nullptr;
  host::UiTween* TweenChatText = nullptr;  // on PanelChat
  host::UiTween* TweenChatEmo = nullptr;   // on PanelEmo
  host::Object* ChatText = nullptr;        // label
  host::Object* TextGameTime = nullptr;    // label
  host::Object* TextLevel = nullptr;       // label "LEVEL n": the computer opponent's level
  std::vector<host::Object*> EmoList;      // one picture per emote number
  host::Object* IconFlag = nullptr;        // picture "flag_" + country code
  host::Object* IconRank = nullptr;        // picture "UI/rank_" + tier (9: no rank), label child "Name"
  host::Object* Avatar = nullptr;          // picture
  host::Object* TimeClock = nullptr;       // clock icon, animated while the clock runs
  host::Object* TextTurnSeconds = nullptr; // whole seconds left, shown on the ring once time runs low

  // The table whose state and mode drive the timer; null: CPool::Instance.
  CPool* Pool = nullptr;

  float MaxTurnTime = 0;
  float TurnTime = 0;
  float GameTime = 0;
  // The seat shown. Only ever compared, never read through after UpdateInfo: a new match may
  // have replaced the seats since.
  const CGameClient* GameClient = nullptr;
  int AccountId = 0;  // of the seat shown, for the profile request
  bool ClockActive = false;
  bool IsMePlayer = false;  // the seat's ClientId is the signed-in user's
  bool IsTurn = false;
  bool IsVibrate = false;  // the low-time warning of this turn has been given

  // Builds the panel's parts under `panel` and attaches the controller to it. Side 1 lays the
  // parts out left to right (the left panel), -1 mirrors them (the right panel).
  static PlayerController& Build(host::Object& panel, int Side = 1);

  // "Avatars/avatar_" + (AvatarId mod 10 + 1): ids 0..9 and their repeats pick 1..10. A negative
  // id names no built-in picture: it shows the neutral placeholder "Avatars/avatar_0".
  static std::string BuiltInAvatar(int AvatarId);

  // Shows the seat. The signed-in user's downloaded avatar is cached in CLobby.Me.AvatarSprite
  // as a std::string holding the picture's resource name.
  void UpdateInfo(const CGameClient* GameClient);
  // The computer opponent's level under its name (against the computer); 0 hides it.
  void ShowLevel(int level);
  void SetTurn(bool IsTurn, float TurnTime);
  void StartClock(float GameTime);
  void StopClock();
  // Local matches have no game clock: its icon and text are not shown there.
  void ShowClock(bool shown);
  void ShowChat(const std::string& Text);
  void HideChatFx();
  // An emote number outside 0..EMO_COUNT-1 (it may come from the network) shows nothing.
  void ShowEmo(int EmoId);
  void HideEmoFx();
  void HideChat();
  void HideEmo();
  void OnButtonUserInfo();
  // Downloads the social-network picture for FbId into the avatar (the address is built from
  // the configured graph service, the id percent-encoded).
  void SetFBAvatar(const std::string& FbId);

  // The turn timer and the game clock.
  void Update(float frameTime) override;

 private:
  bool IsLocalSeat() const;
  void SetTimerFill(float fill);
  void SetTimerColor(const host::Color& c);
  void ShowClockText();
  void ShowOnlineIcons(const CGameClient& client);
  void SetAvatarPicture(const std::string& resource);
  std::uint64_t avatarSerial_ = 0;  // a download answers only the request that is still current
};
