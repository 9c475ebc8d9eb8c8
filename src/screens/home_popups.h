// The small popups of the home scene and of the profile and mail popups: bonus, social login, free
// gold, gold out, gold packs, rule, select avatar, leave match, settings, invitation, rename,
// change avatar and message. Each follows the common open/close pattern of popups::PopupController.
#pragma once
#include <string>

#include "host/component.h"
#include "net/net_links.h"
#include "popups/popup_controller.h"
#include "screens/widgets.h"

namespace screens {

class PlayerInfoController;

inline constexpr const char* kTitleCongratulation = "CONGRATULATION";
inline constexpr const char* kTextInvitation = "{0} want to challenge you?";
inline constexpr const char* kTextNameTooShort = "The name must be at least 3 characters";
inline constexpr const char* kTitleInvalidInput = "INVALID INPUT";
inline constexpr const char* kSettingFacebookAccount = "FacebookAccount";

class PopupBonusController : public popups::PopupController {
 public:
  static PopupBonusController& Create(host::Object& parent);
};

class PopupConnectFBController : public popups::PopupController,
                                 public host::HasInstance<PopupConnectFBController> {
 public:
  static PopupConnectFBController& Create(host::Object& parent);
  void Awake() override;
  void OnButtonConnectFB();
};

class PopupCoinFreeController : public popups::PopupController, public net::IPopupCoinFree {
 public:
  host::Object* TextFree = nullptr;
  host::Object* BgRed = nullptr;
  double DeltaTime = 0;  // the server's waiting time until the next free gold (not shown)

  static PopupCoinFreeController& Create(host::Object& parent);
  void Awake() override;
  void OnDestroy() override;
  void UpdateTime(double Time) override { DeltaTime = Time; }
  void OnButtonPack1();
  void OnButtonPack2();

 private:
  core::Registration<net::IPopupCoinFree> popupCoinFreeLink_;
};

class PopupGoldOutController : public popups::PopupController {
 public:
  static PopupGoldOutController& Create(host::Object& parent);
  void OnButtonWatch();
  void OnButtonShop();
};

class PopupCoinController : public popups::PopupController {
 public:
  static PopupCoinController& Create(host::Object& parent);
  void OnButtonPack(int Pack);
  void OnButtonPackFree();
};

class PopupRuleController : public popups::PopupController {
 public:
  static PopupRuleController& Create(host::Object& parent);
};

class PopupSelectAvatarController : public popups::PopupController {
 public:
  static PopupSelectAvatarController& Create(host::Object& parent);
  void OnButtonClose() override { Hide(); }
};

class PopupLeaveMatch : public popups::PopupController {
 public:
  static PopupLeaveMatch& Create(host::Object& parent);
  void OnButtonClose() override;
};

class PopupSettingController : public popups::PopupController {
 public:
  host::Object* ButtonConnect = nullptr;
  host::Object* ButtonDisconnect = nullptr;
  host::Object* ButtonMusicOn = nullptr;
  host::Object* ButtonMusicOff = nullptr;
  host::Object* ButtonSoundOn = nullptr;
  host::Object* ButtonSoundOff = nullptr;
  host::Object* ButtonVibrateOn = nullptr;
  host::Object* ButtonVibrateOff = nullptr;

  static PopupSettingController& Create(host::Object& parent);
  void Awake() override;
  void Start() override { UpdateInfo(); }
  void UpdateInfo();
  void OnButtonMusicOn();
  void OnButtonMusicOff();
  void OnButtonSoundOn();
  void OnButtonSoundOff();
  void OnButtonVibrateOn();
  void OnButtonVibrateOff();
  void OnButtonConnect();
  void OnButtonDisconnect();
  void OnButtonPrivacy();
  void OnButtonFanpage();
  void OnUpdateVolume();
};

class PopupInvitationController : public popups::PopupController,
                                  public host::HasInstance<PopupInvitationController> {
 public:
  host::Object* Text = nullptr;
  int TableId = 0;
  int InviterId = 0;
  PlayerInfoController* PlayerInfo = nullptr;
  float Timeout = 0;

  static PopupInvitationController& Create(host::Object& parent);
  void Awake() override;
  void UpdateInfo(int AccountId, const std::string& RealName, int TableId, const std::string& CountryCode,
                  int FbAccount, const std::string& FbId);
  void Open();  // Timeout = 10, then the common opening
  void Update(float frameTime) override;
  void OnButtonAccept();
  void Hide() override;
};

class PopupRenameController : public popups::PopupController {
 public:
  host::Object* Textbox = nullptr;

  static PopupRenameController& Create(host::Object& parent);
  void Awake() override;
  void Start() override;
  void OnButtonChange();

 protected:
  void OnShow() override;
};

class PopupChangeAvatarController : public popups::PopupController {
 public:
  host::Object* Select = nullptr;
  int SelectId = 0;

  static PopupChangeAvatarController& Create(host::Object& parent);
  void Awake() override;
  void UpdateInfo();
  // The pressed avatar button's name is its number (1, 2, ...).
  void OnSelectAvatar(const std::string& ButtonName);
  void OnPopupChange();
  void OnPopupClose() { HideFx(); }
  // Where the marker sits for an avatar id (the buttons' layout).
  static host::Vec2 MarkerPosition(int AvatarId);
};

class PopupMessageController : public popups::PopupController {
 public:
  static PopupMessageController& Create(host::Object& parent);
};

// The waiting popup, shown before a request.
void ShowWaiting();
// The start of a request that waits for its answer: false while another one waits (its waiting
// popup covers the screen, so this is a second press in the same frame); else shows the waiting
// popup and returns true.
bool BeginRequest();

}  // namespace screens
