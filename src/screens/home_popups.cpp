/*
 * Builds the small popups of the home scene in code and turns their buttons into server requests,
 * platform calls or stored settings. Each Create makes the panel under a parent, wires its buttons
 * to the component and returns the popup hidden. Popups that look up their own parts by name have
 * Awake called again at the end of Create, once those parts exist. The daily gold, rename and
 * avatar requests first pass BeginRequest, which puts up the waiting popup and refuses a second
 * request while it is showing.
 */
#include "screens/home_popups.h"

#include <cstdlib>

#include "host/engine.h"
#include "host/input.h"
#include "host/log.h"
#include "host/settings.h"
#include "host/system.h"
#include "model/lobby.h"
#include "model/player_settings.h"
#include "net/packet_handler.h"
#include "popups/popup_manager.h"
#include "screens/home_screen.h"
#include "screens/player_card.h"
#include "screens/screen_links.h"

namespace screens {

namespace {

// Seconds an invitation stays open; Open copies it into Timeout and Update counts it down.
constexpr float kInvitationSeconds = 10;
constexpr const char* kTextNotHere = "This service is not available on this device.";
constexpr const char* kTextNoStore = "The store is not available right now. Please try again later.";
constexpr const char* kTextNoVideo = "No video is available right now. Please try again later.";
constexpr const char* kTextNoSocial = "Inviting friends needs the social network, which is not available here.";

popups::PopupLayout Small(host::Vec2 size = {600, 340}) {
  popups::PopupLayout l;
  l.PanelSize = size;
  return l;
}

// For popups that lay out their own parts in place of the common content text. The Create
// functions that use it must not touch p.Content without a null check.
popups::PopupLayout NoContent(host::Vec2 size) {
  popups::PopupLayout l;
  l.PanelSize = size;
  l.HasContent = false;
  return l;
}

// Does nothing when the popup has no title or the title has no label, so callers need no check of
// their own.
void SetTitle(popups::PopupController& p, const std::string& t) {
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = t;
}

// The argument is used twice: it starts the sentence in the log and becomes the title of the
// dialog, so it has to read well as both.
void NotHere(const std::string& what) {
  host::Log("Platform: " + what + " needs the platform services; none here");
  NetLinks::ShowPopupOk(kTextNotHere, what);
}

}  // namespace

void ShowWaiting() {
  if (PopupManager::Instance) PopupManager::Instance->ShowPopupWaiting();
}

// Call it only when the request is sure to follow, after all input checks: a true result has
// already put up the waiting popup.
bool BeginRequest() {
  PopupManager* m = PopupManager::Instance;
  // Without a manager or a waiting popup there is nothing to tell that a request is pending, so
  // the new one goes ahead.
  if (m && m->PopupWaiting && m->PopupWaiting->Active) return false;
  ShowWaiting();
  return true;
}

namespace platform_calls {
void ConnectFB() {
  // Two links can handle the login. The platform actions come first, the network layer's platform
  // is the fallback, and the player sees the dialog only when neither is set.
  if (IPlatformActions::Instance) IPlatformActions::Instance->ConnectFB();
  else if (net::INetPlatform::Instance) net::INetPlatform::Instance->ConnectFB();
  else NotHere("Social login");
}
// Unlike ConnectFB, this shows the player nothing when no platform actions are set.
void DisconnectFB() {
  if (IPlatformActions::Instance) IPlatformActions::Instance->DisconnectFB();
}
void XemVideo() {
  // A press always answers: without a video to show, the player is told so.
  if (!IPlatformActions::Instance || !IPlatformActions::Instance->XemVideo())
    NetLinks::ShowPopupOk(kTextNoVideo, "Video");
}
void Purchase(int Pack) {
  // The test stops at the first failure, so a missing platform object is never called. That case
  // and a call that returns false both end in the same message.
  if (!IPlatformActions::Instance || !IPlatformActions::Instance->Purchase(Pack))
    NetLinks::ShowPopupOk(kTextNoStore, "Gold");
}
void InviteFBFriends() {
  if (!IPlatformActions::Instance || !IPlatformActions::Instance->InviteFBFriends())
    NetLinks::ShowPopupOk(kTextNoSocial, "Invite");
}
void Fanpage() {
  if (IPlatformActions::Instance) IPlatformActions::Instance->Fanpage();
  else NotHere("Fan page");
}
void Privacy() {
  if (IPlatformActions::Instance) IPlatformActions::Instance->Privacy();
  else NotHere("Privacy");
}
}  // namespace platform_calls

// ---- Bonus ----

PopupBonusController& PopupBonusController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupBonusController>(parent, "PopupBonus", Small());
  MakePicture(p.GetObject(), "CoinHeap", "UI/coin_heap", {0, 40}, {120, 100});
  // Only the look of the content label is set here, not its text.
  if (p.Content) {
    p.Content->Position = {0, -40, 0};
    p.Content->GetLabel()->FontSize = 40;
    p.Content->GetLabel()->Tint = colors::Gold;
  }
  // The lambda holds a plain pointer to the component, so the component must live as long as the
  // button can be pressed. The same holds for the other popups' buttons.
  popups::AddPopupButton(p.GetObject(), "ButtonOk", "OK", {0, -120}, [pp = &p] { pp->OnButtonClose(); });
  p.Hide();
  return p;
}

// ---- Social login ----

PopupConnectFBController& PopupConnectFBController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupConnectFBController>(parent, "PopupConnectFB", Small({640, 360}));
  SetTitle(p, "CONNECT");
  screens::SetText(p.Content, "Connect your social account to keep your progress, see the ranking and play with friends.");
  popups::AddPopupButton(p.GetObject(), "ButtonConnectFB", "Connect", {0, -110}, [pp = &p] { pp->OnButtonConnectFB(); });
  p.Hide();
  return p;
}

void PopupConnectFBController::Awake() {
  PopupController::Awake();
  RegisterInstance(this);
}

void PopupConnectFBController::OnButtonConnectFB() {
  // Closing starts first, so the dialog that ConnectFB may show comes up after this popup has
  // begun to go away.
  HideFx();
  platform_calls::ConnectFB();
}

// ---- Free gold ----

PopupCoinFreeController& PopupCoinFreeController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupCoinFreeController>(parent, "PopupCoinFree", NoContent({640, 380}));
  SetTitle(p, "FREE GOLD");
  host::Object& o = p.GetObject();
  MakeLabel(o, "TextFree", "Collect your daily gold, or watch a video for 250 gold.", {0, 80}, 24, colors::White,
            host::Align::Center, 560);
  // Starts hidden, and nothing in this class turns it on; the public BgRed pointer filled by Awake
  // gives access to it.
  MakePicture(o, "BgRed", "UI/badge", {-110, 0}, {24, 24}, colors::Red).SetActive(false);
  MakeButton(o, "ButtonPack1", "Daily gold", {-140, -40}, {240, 72}, "UI/button_green", [pp = &p] { pp->OnButtonPack1(); });
  MakeButton(o, "ButtonPack2", "Watch video", {140, -40}, {240, 72}, "UI/button_yellow", [pp = &p] { pp->OnButtonPack2(); });
  MakePicture(o, "Coin1", "UI/coin", {-140, -110}, {36, 36});
  MakeLabel(o, "Text1", "Once a day", {-140, -145}, 18, colors::Muted);
  MakePicture(o, "Coin2", "UI/coin", {140, -110}, {36, 36});
  MakeLabel(o, "Text2", "+250", {140, -145}, 18, colors::Gold);
  p.Awake();  // find the parts built after the component
  p.Hide();
  return p;
}

// Create calls this by hand after building the parts, so it has to bear being run more than once.
// It only looks parts up by name and registers the same object again.
void PopupCoinFreeController::Awake() {
  PopupController::Awake();
  TextFree = GetObject().Find("TextFree");
  BgRed = GetObject().Find("BgRed");
  popupCoinFreeLink_.Register(this);
}

// Ends the registration made in Awake, so that the net::IPopupCoinFree link does not go on leading
// to a popup that is being destroyed.
void PopupCoinFreeController::OnDestroy() {
  popupCoinFreeLink_.Reset();
}

void PopupCoinFreeController::OnButtonPack1() {
  // The popup stays open during the request; a second press while the waiting popup is active
  // stops here and sends nothing.
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestFreeXu();
}

// The video is a platform call and not a server request, so it skips BeginRequest and shows no
// waiting popup.
void PopupCoinFreeController::OnButtonPack2() { platform_calls::XemVideo(); }

// ---- Gold out ----

PopupGoldOutController& PopupGoldOutController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupGoldOutController>(parent, "PopupGoldOut", Small({640, 380}));
  SetTitle(p, "OUT OF GOLD");
  screens::SetText(p.Content, "You need more gold to play. Watch a video or visit the shop.");
  if (p.Content) p.Content->Position = {0, 40, 0};
  host::Object& o = p.GetObject();
  MakeButton(o, "ButtonWatch", "Watch video", {-140, -100}, {240, 72}, "UI/button_yellow", [pp = &p] { pp->OnButtonWatch(); });
  MakeButton(o, "ButtonShop", "Shop", {140, -100}, {240, 72}, "UI/button_green", [pp = &p] { pp->OnButtonShop(); });
  p.Hide();
  return p;
}

void PopupGoldOutController::OnButtonWatch() {
  // Hidden before the call, because XemVideo may open a message of its own when there is no video.
  Hide();
  platform_calls::XemVideo();
}

void PopupGoldOutController::OnButtonShop() {
  // This popup is not closed here, and with no home screen registered the press has no effect.
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupShop(2);
}

// ---- Gold packs ----

PopupCoinController& PopupCoinController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupCoinController>(parent, "PopupCoin", NoContent({900, 420}));
  SetTitle(p, "GOLD");
  host::Object& o = p.GetObject();
  for (int i = 1; i <= 5; ++i) {
    // Five columns centred on the panel: pack 1 sits at -340, pack 3 at 0 and pack 5 at -340 + 170
    // x 4 = 340.
    float x = -340.0f + 170.0f * static_cast<float>(i - 1);
    MakePicture(o, "Pack" + std::to_string(i) + "Icon", "UI/coin_heap", {x, 50}, {96, 80});
    // The pack number is captured by value, so each button keeps its own; a reference to the loop
    // variable would dangle once the loop ends.
    MakeButton(o, "ButtonPack" + std::to_string(i), "Pack " + std::to_string(i), {x, -40}, {150, 64}, "UI/button_green",
               [pp = &p, i] { pp->OnButtonPack(i); }, 22);
  }
  MakeButton(o, "ButtonPackFree", "Free gold", {0, -140}, {240, 72}, "UI/button_yellow", [pp = &p] { pp->OnButtonPackFree(); });
  p.Hide();
  return p;
}

void PopupCoinController::OnButtonPack(int Pack) { platform_calls::Purchase(Pack); }

void PopupCoinController::OnButtonPackFree() {
  HideFx();
  // Without a home controller the press only closes this popup.
  if (HomeController::Instance) HomeController::Instance->ShowPopupCoinFree();
}

// ---- Rule ----

PopupRuleController& PopupRuleController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupRuleController>(parent, "PopupRule", Small({820, 520}));
  SetTitle(p, "RULES");
  // The adjacent literals join into one string with nothing between them, so each piece but the
  // last must keep its trailing space.
  screens::SetText(p.Content,
          "8-ball: pot your group (solids 1-7 or stripes 9-15), then the 8 ball. The first ball "
          "potted after the break decides the groups. Fouls (no contact, the wrong ball first, the "
          "cue ball potted, no cushion after contact) give your opponent the ball in hand. Potting "
          "the 8 early or with a foul loses the game. Wins raise your Elo and your rank.");
  if (p.Content) p.Content->Position = {0, 0, 0};
  p.Hide();
  return p;
}

// ---- Select avatar ----

PopupSelectAvatarController& PopupSelectAvatarController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupSelectAvatarController>(parent, "PopupSelectAvatar", Small({760, 420}));
  SetTitle(p, "AVATARS");
  screens::SetText(p.Content, "Change your picture in your profile.");
  if (p.Content) p.Content->Position = {0, -140, 0};
  for (int i = 1; i <= 10; ++i) {
    // Two rows of five. Avatar 7 has (7 - 1) % 5 = 1, so it lands at x = -260 + 130 = -130 in the
    // lower row at y = -50. These are plain pictures without a press handler.
    float x = -260.0f + 130.0f * static_cast<float>((i - 1) % 5);
    float y = (i <= 5) ? 70.0f : -50.0f;
    MakePicture(p.GetObject(), "avatar_" + std::to_string(i), "Avatars/avatar_" + std::to_string(i), {x, y}, {100, 100});
  }
  p.Hide();
  return p;
}

// ---- Leave match ----

PopupLeaveMatch& PopupLeaveMatch::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupLeaveMatch>(parent, "PopupLeaveMatch", Small());
  SetTitle(p, "LEAVE MATCH");
  screens::SetText(p.Content, "Your opponent has left the match.");
  p.Hide();
  return p;
}

void PopupLeaveMatch::OnButtonClose() {
  PlayButton();
  // Its open and close play no popup sound: close without the common pattern's sound.
  if (AnimShowHide) {
    // The state is chosen before Play, so that the animation starts in the closing state; without
    // an animation the popup is hidden at once instead.
    AnimShowHide->SetState(1);
    AnimShowHide->Play();
  } else {
    Hide();
  }
}

// ---- Settings ----

PopupSettingController& PopupSettingController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupSettingController>(parent, "PopupSetting", NoContent({700, 500}));
  SetTitle(p, "SETTINGS");
  host::Object& o = p.GetObject();
  struct Row { const char* label; const char* on; const char* off; float y; };
  // Each row gets two buttons in the same place, and each is named for the state it shows, not for
  // what a press does: pressing ButtonMusicOn turns the music off.
  const Row rows[] = {{"Music", "ButtonMusicOn", "ButtonMusicOff", 110},
                      {"Sound", "ButtonSoundOn", "ButtonSoundOff", 30},
                      {"Vibration", "ButtonVibrateOn", "ButtonVibrateOff", -50}};
  PopupSettingController* pp = &p;
  for (const Row& r : rows) {
    MakeLabel(o, std::string("Label") + r.label, r.label, {-220, r.y}, 28, colors::White, host::Align::Left);
    std::string on = r.on, off = r.off;
    // The handler is picked by comparing names, and the last branch takes whatever is left. A
    // fourth row would need a branch of its own, or its buttons would switch the vibration.
    MakeButton(o, on, "", {180, r.y}, {96, 48}, "UI/toggle_on", [pp, on] {
      if (on == "ButtonMusicOn") pp->OnButtonMusicOn();
      else if (on == "ButtonSoundOn") pp->OnButtonSoundOn();
      else pp->OnButtonVibrateOn();
    });
    MakeButton(o, off, "", {180, r.y}, {96, 48}, "UI/toggle_off", [pp, off] {
      if (off == "ButtonMusicOff") pp->OnButtonMusicOff();
      else if (off == "ButtonSoundOff") pp->OnButtonSoundOff();
      else pp->OnButtonVibrateOff();
    });
  }
  // Play settings, one compact row: patterned balls and the controls on the other side. Each
  // toggle stores its key at once; the game screen reads them when it is built.
  struct Play { const char* label; const char* name; const char* key; float x; };
  const Play play[] = {{"Colour-blind", "ToggleColorBlind", player_settings::KEY_COLOR_BLIND, -300},
                       {"Left-handed", "ToggleLeftHanded", player_settings::KEY_LEFT_HANDED, 40}};
  for (const Play& q : play) {
    MakeLabel(o, std::string("Label") + q.name, q.label, {q.x, -108}, 22, colors::White, host::Align::Left);
    // Two buttons in one place, as the sound toggles: the one showing is the stored state.
    const bool stored = host::Settings().GetInt(q.key, 0) != 0;
    // Both buttons are made with an empty handler, because each press has to change the two of
    // them and the second does not exist yet. The handlers are set further down.
    host::Object& on = MakeButton(o, std::string(q.name) + "On", "", {q.x + 230, -108}, {72, 36}, "UI/toggle_on", {});
    host::Object& off = MakeButton(o, std::string(q.name) + "Off", "", {q.x + 230, -108}, {72, 36}, "UI/toggle_off", {});
    host::Object *onp = &on, *offp = &off;
    const std::string key = q.key;
    // Captures copies of the pointers and the key, as it is called long after this loop and its
    // array are gone. It stores the value first, then shows the button that matches it.
    auto set = [onp, offp, key](bool value) {
      host::Settings().SetInt(key, value ? 1 : 0);
      onp->SetActive(value);
      offp->SetActive(!value);
    };
    // The visible "On" button means the option is on, so pressing it stores 0, and pressing "Off"
    // stores 1.
    on.GetButton()->OnClick = [set] { set(false); };
    off.GetButton()->OnClick = [set] { set(true); };
    on.SetActive(stored);
    off.SetActive(!stored);
  }
  // Connect and Disconnect share one position; UpdateInfo shows one of them and hides the other.
  MakeButton(o, "ButtonConnect", "Connect", {-200, -180}, {180, 60}, "UI/button", [pp] { pp->OnButtonConnect(); }, 22);
  MakeButton(o, "ButtonDisconnect", "Disconnect", {-200, -180}, {180, 60}, "UI/button_grey", [pp] { pp->OnButtonDisconnect(); }, 22);
  MakeButton(o, "ButtonPrivacy", "Privacy", {0, -180}, {180, 60}, "UI/button_grey", [pp] { pp->OnButtonPrivacy(); }, 22);
  MakeButton(o, "ButtonFanpage", "Fan page", {200, -180}, {180, 60}, "UI/button_grey", [pp] { pp->OnButtonFanpage(); }, 22);
  p.Awake();  // find the parts built after the component
  p.Hide();
  return p;
}

// The colour-blind and left-handed toggles are not looked up here, since their handlers carry
// their own pointers.
void PopupSettingController::Awake() {
  PopupController::Awake();
  host::Object& o = GetObject();
  ButtonConnect = o.Find("ButtonConnect");
  ButtonDisconnect = o.Find("ButtonDisconnect");
  ButtonMusicOn = o.Find("ButtonMusicOn");
  ButtonMusicOff = o.Find("ButtonMusicOff");
  ButtonSoundOn = o.Find("ButtonSoundOn");
  ButtonSoundOff = o.Find("ButtonSoundOff");
  ButtonVibrateOn = o.Find("ButtonVibrateOn");
  ButtonVibrateOff = o.Find("ButtonVibrateOff");
}

void PopupSettingController::UpdateInfo() {
  // Only a stored value of exactly 1 counts as connected; a key that is not set reads as 0 and
  // shows Connect.
  const bool fb = host::Settings().GetInt(kSettingFacebookAccount, 0) == 1;
  SetShown(ButtonConnect, !fb);
  SetShown(ButtonDisconnect, fb);
  ISoundSettings* s = ISoundSettings::Instance;
  // The login buttons are already right at this point. Without a sound service the other pairs
  // keep the state they had.
  if (!s) return;
  // The levels are shown only as on or off: a music volume of 0.3 shows the same button as 1.
  const bool music = s->MusicVolume() > 0, sound = s->SoundVolume() > 0, vib = s->VibrateVolume() > 0;
  SetShown(ButtonMusicOn, music);
  SetShown(ButtonMusicOff, !music);
  SetShown(ButtonSoundOn, sound);
  SetShown(ButtonSoundOff, !sound);
  SetShown(ButtonVibrateOn, vib);
  SetShown(ButtonVibrateOff, !vib);
}

// This and the next handlers write the new level, then let UpdateInfo read it back, so the buttons
// show what the sound service holds and not what was asked for. Switching on sets 1, whatever the
// level was before switching off.
void PopupSettingController::OnButtonMusicOn() {
  if (ISoundSettings::Instance) ISoundSettings::Instance->SetVolumeMusic(0);
  UpdateInfo();
}
void PopupSettingController::OnButtonMusicOff() {
  if (ISoundSettings::Instance) ISoundSettings::Instance->SetVolumeMusic(1);
  UpdateInfo();
}
void PopupSettingController::OnButtonSoundOn() {
  if (ISoundSettings::Instance) ISoundSettings::Instance->SetVolumeSound(0);
  UpdateInfo();
}
void PopupSettingController::OnButtonSoundOff() {
  if (ISoundSettings::Instance) ISoundSettings::Instance->SetVolumeSound(1);
  UpdateInfo();
}
void PopupSettingController::OnButtonVibrateOn() {
  if (ISoundSettings::Instance) ISoundSettings::Instance->SetVibrate(0);
  UpdateInfo();
}
void PopupSettingController::OnButtonVibrateOff() {
  if (ISoundSettings::Instance) {
    ISoundSettings::Instance->SetVibrate(1);
    // Asked for after SetVibrate(1), so the pulse comes with vibration already switched on and
    // lets the player feel the change.
    ISoundSettings::Instance->Vibrate();
  }
  UpdateInfo();
}
void PopupSettingController::OnButtonConnect() {
  HideFx();
  platform_calls::ConnectFB();
}
// The buttons are not swapped here. They follow the stored account setting the next time
// UpdateInfo runs.
void PopupSettingController::OnButtonDisconnect() {
  HideFx();
  platform_calls::DisconnectFB();
}
void PopupSettingController::OnButtonPrivacy() {
  HideFx();
  platform_calls::Privacy();
}
void PopupSettingController::OnButtonFanpage() {
  HideFx();
  platform_calls::Fanpage();
}
void PopupSettingController::OnUpdateVolume() {
  if (!ISoundSettings::Instance) return;
  ISoundSettings::Instance->SetVolumeMusic(0);
  ISoundSettings::Instance->SetVolumeSound(0);
}

// ---- Invitation ----

PopupInvitationController& PopupInvitationController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupInvitationController>(parent, "PopupInvitation", NoContent({640, 400}));
  SetTitle(p, "CHALLENGE");
  host::Object& o = p.GetObject();
  MakePlayerCard(o, "PlayerInfo", {0, 60}, ECardStyle::Wide, 420);
  // Left empty until UpdateInfo writes the question with the challenger's name.
  MakeLabel(o, "Text", "", {0, -30}, 26, colors::White, host::Align::Center, 560);
  MakeButton(o, "ButtonAccept", "Accept", {-130, -120}, {220, 72}, "UI/button_green", [pp = &p] { pp->OnButtonAccept(); });
  // Decline uses the common close handler; this class adds no request to the server for it.
  MakeButton(o, "ButtonDecline", "Decline", {130, -120}, {220, 72}, "UI/button_red", [pp = &p] { pp->OnButtonClose(); });
  p.Awake();  // the card and text exist only now
  p.Hide();
  return p;
}

void PopupInvitationController::Awake() {
  PopupController::Awake();
  RegisterInstance(this);
  Text = GetObject().Find("Text");
  // PlayerInfo stays null when the card is not there yet, so UpdateInfo checks it before use.
  if (host::Object* c = GetObject().Find("PlayerInfo")) PlayerInfo = c->GetComponent<PlayerInfoController>();
}

// Call this before Open: it stores the table and the inviter that OnButtonAccept sends, and fills
// the card and the question.
void PopupInvitationController::UpdateInfo(int AccountId, const std::string& RealName, int NewTableId,
                                           const std::string& CountryCode, int FbAccount, const std::string& FbId) {
  TableId = NewTableId;
  InviterId = AccountId;
  CLobbyClient user;
  user.AccountId = AccountId;
  user.ClientId = -1;  // never the signed-in user's card
  user.RealName = RealName;
  user.CountryCode = CountryCode;
  user.FbAccount = FbAccount;
  user.FbId = FbId;
  user.Elo = -1;
  if (PlayerInfo) {
    // The card is filled first and its rating text emptied afterwards; the other way round, the
    // card's own update could write a rating again.
    PlayerInfo->UpdateInfo(user);
    screens::SetText(PlayerInfo->Elo, "");  // the challenge does not carry the rating
  }
  // With the name "Anna" the text becomes "Anna want to challenge you?". The template must contain
  // {0}: without it find returns npos and replace throws std::out_of_range.
  std::string text = kTextInvitation;
  // The name is cut first so the question itself always shows.
  text.replace(text.find("{0}"), 3, Ellipsize(RealName, 26, 300));
  screens::SetText(Text, text);
}

void PopupInvitationController::Open() {
  // Set before the popup shows. One shown by ShowFx alone would have a Timeout of 0, which Update
  // ignores, and would never close by itself.
  Timeout = kInvitationSeconds;
  ShowFx();
}

// Counts only while the popup is visible. At 0.5 seconds a frame, the 20th update brings 10 down
// to 0 and starts the closing; Timeout then stays 0, so later frames return at the first test and
// HideFx is not started again.
void PopupInvitationController::Update(float frameTime) {
  if (!GetObject().ActiveInHierarchy() || Timeout <= 0) return;
  Timeout -= frameTime;
  if (Timeout <= 0) {
    Timeout = 0;
    HideFx();
  }
}

void PopupInvitationController::OnButtonAccept() {
  if (!IsOpenForBack()) return;  // a second press while it closes sends nothing
  // This request does not go through BeginRequest, so the check above is the only thing here that
  // stops a second join. It uses the ids stored by the last UpdateInfo.
  CPacketHandler::Instance().RequestJoinGame2(TableId, InviterId);
  HideFx();
}

// Clears the time left, so that a popup closed early does not carry an old countdown into its next
// showing.
void PopupInvitationController::Hide() {
  Timeout = 0;
  PopupController::Hide();
}

// ---- Rename ----

PopupRenameController& PopupRenameController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupRenameController>(parent, "PopupRename", NoContent({640, 340}));
  SetTitle(p, "CHANGE NAME");
  host::Object& o = p.GetObject();
  host::Object& box = MakePicture(o, "Textbox", "UI/slider_track", {0, 20}, {480, 64}, {0.9f, 0.9f, 0.95f, 1});
  host::InputField& in = box.AddInputField();
  in.Placeholder = "New name";
  in.MaxLength = 90;  // 30 characters of up to three bytes: what the name field carries
  PopupRenameController* pp = &p;
  // Submitting from the text field takes the same path as the button, with the same checks.
  in.OnSubmit = [pp](const std::string&) { pp->OnButtonChange(); };
  MakeButton(o, "ButtonChange", "Change", {0, -100}, {240, 72}, "UI/button_green", [pp] { pp->OnButtonChange(); });
  p.Awake();
  p.Hide();
  return p;
}

void PopupRenameController::Awake() {
  PopupController::Awake();
  Textbox = GetObject().Find("Textbox");
  if (Textbox && Textbox->GetInputField()) Textbox->GetInputField()->Text.clear();
}

void PopupRenameController::Start() {
  if (Textbox && Textbox->GetInputField()) Textbox->GetInputField()->Text.clear();
}

void PopupRenameController::OnShow() {
  if (Textbox && Textbox->GetInputField()) {
    // Emptied at each showing, so a name typed and then abandoned does not come back; the focus
    // lets the player type at once.
    Textbox->GetInputField()->Text.clear();
    host::FocusInputField(Textbox);
  }
}

void PopupRenameController::OnButtonChange() {
  if (!IsOpenForBack()) return;  // closing already: the request went once
  // A missing text box counts as an empty name. Trimming comes before the count, so "  ab " has
  // two characters and is refused.
  std::string name = Trim(Textbox && Textbox->GetInputField() ? Textbox->GetInputField()->Text : std::string());
  // Characters, not bytes: a three-letter name in any script is long enough.
  if (Utf8Length(name) <= 2) {
    // The popup stays open behind the message, so the player can correct the name.
    NetLinks::ShowPopupOk(kTextNameTooShort, kTitleInvalidInput);
    return;
  }
  // Comes after the length check, because a refused name must not leave the waiting popup up with
  // no request sent.
  if (!BeginRequest()) return;
  HideFx();
  CPacketHandler::Instance().RequestRename(CleanText(name));
}

// ---- Change avatar ----

host::Vec2 PopupChangeAvatarController::MarkerPosition(int AvatarId) {
  // The remainder of a negative number is negative in C++, so 10 is added and the remainder taken
  // again: -1 becomes 9, and 12 becomes 2. For id 7 the result is x = -260 + 130 x 2 = 0 in the
  // lower row, y = -60.
  const int i = ((AvatarId % 10) + 10) % 10;
  return {-260.0f + 130.0f * static_cast<float>(i % 5), i < 5 ? 60.0f : -60.0f};
}

PopupChangeAvatarController& PopupChangeAvatarController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupChangeAvatarController>(parent, "PopupChangeAvatar", NoContent({760, 460}));
  SetTitle(p, "CHANGE AVATAR");
  host::Object& o = p.GetObject();
  // The marker is 124 wide against 100 for a button, so it reaches 12 units past the chosen avatar
  // on each side.
  MakePicture(o, "Select", "UI/panel_small", {0, 0}, {124, 124}, colors::Gold);
  PopupChangeAvatarController* pp = &p;
  for (int n = 1; n <= 10; ++n) {
    // Buttons are named 1 to 10 while avatar ids run from 0 to 9. Placing the buttons with
    // MarkerPosition too keeps the marker lined up with them when the layout changes.
    host::Vec2 pos = MarkerPosition(n - 1);
    std::string name = std::to_string(n);
    MakeButton(o, name, "", pos, {100, 100}, "Avatars/avatar_" + std::to_string(n), [pp, name] { pp->OnSelectAvatar(name); });
  }
  MakeButton(o, "ButtonChange", "Change", {0, -165}, {220, 64}, "UI/button_green", [pp] { pp->OnPopupChange(); });
  p.Awake();
  p.Hide();
  return p;
}

void PopupChangeAvatarController::Awake() {
  PopupController::Awake();
  Select = GetObject().Find("Select");
}

void PopupChangeAvatarController::UpdateInfo() {
  // Starts from the signed-in user's present avatar. Call this before showing the popup, or the
  // choice left from the last time is still marked.
  SelectId = CLobby::Instance().Me.AvatarId;
  host::Vec2 pos = MarkerPosition(SelectId);
  if (Select) Select->Position = {pos.x, pos.y, 0};
}

void PopupChangeAvatarController::OnSelectAvatar(const std::string& ButtonName) {
  char* end = nullptr;
  long n = std::strtol(ButtonName.c_str(), &end, 10);
  // The whole name must be a number from 1 to 10: "7" gives id 6, while an empty name, "7a" and
  // "11" are ignored without a sound, leaving the selection as it was.
  if (end == ButtonName.c_str() || *end != 0 || n < 1 || n > 10) return;
  PlayButton();
  SelectId = static_cast<int>(n - 1);
  host::Vec2 pos = MarkerPosition(SelectId);
  if (Select) Select->Position = {pos.x, pos.y, 0};
}

void PopupChangeAvatarController::OnPopupChange() {
  if (!IsOpenForBack()) return;
  // Tested before closing, so a refused press leaves the popup open with its selection.
  if (!BeginRequest()) return;
  HideFx();
  // The id is sent even when it equals the present one. The local user's avatar is not changed
  // here.
  CPacketHandler::Instance().RequestReplaceAvatar(SelectId);
}

// ---- Message ----

PopupMessageController& PopupMessageController::Create(host::Object& parent) {
  // Only the title and the look of the content label are set here; the message text is not.
  auto& p = popups::CreatePopup<PopupMessageController>(parent, "PopupMessage", Small({800, 480}));
  SetTitle(p, "MESSAGE");
  // A mail carries up to 500 characters: a smaller font keeps them inside the panel.
  if (p.Content && p.Content->GetLabel()) {
    p.Content->GetLabel()->FontSize = 20;
    p.Content->Position = {0, -10, 0};
  }
  p.Hide();
  return p;
}

}  // namespace screens
