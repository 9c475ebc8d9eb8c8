// The home screen: the player's card with gold, the featured live match, the menus (home, single
// player) with their open/close tweens, the bottom bar of activities with the mail and quest
// badges, and every popup of the home scene. While it exists it is the dispatcher's net::IHomeScreen.
#pragma once
#include <string>

#include "host/component.h"
#include "host/scene.h"
#include "host/tween.h"
#include "net/net_links.h"

namespace screens {

// Forward declarations are enough because the class holds only pointers to these types. Code that
// calls through them, as home_screen.cpp does, needs their full headers.
class PlayerInfoController;
class MatchItemController;
class PopupProfileController;
class PopupMatchController;
class PopupQuestController;
class PopupSettingController;
class PopupCuesController;
class PopupCoinFreeController;
class PopupSelectAvatarController;
class PopupBonusController;
class PopupGoldOutController;
class PopupUserInfoController;
class PopupInviteFriend;
class PopupRankingController;
class PopupInvitationController;
class PopupConnectFBController;
class PopupMailController;
class PopupCoinController;
class PopupLeaveMatch;

// Plays two parts: a component of the "Home" object, and the screen that network code talks to
// through net::IHomeScreen. HasInstance gives other screens access to the live controller.
class HomeController : public host::Component, public host::HasInstance<HomeController>, public net::IHomeScreen {
 public:
  using host::HasInstance<HomeController>::Instance;
  // Borrowed pointers, set by BuildHome after the objects exist. The scene's objects own the
  // popups, so nothing here is deleted. They start as null, and the methods test them before use.
  PopupProfileController* PopupProfile = nullptr;
  PopupMatchController* PopupMatch = nullptr;
  PopupQuestController* PopupQuest = nullptr;
  PopupSettingController* PopupSetting = nullptr;
  PopupCuesController* PopupCues = nullptr;
  PopupCoinFreeController* PopupCoinFree = nullptr;
  PopupSelectAvatarController* PopupSelectAvatar = nullptr;
  PopupBonusController* PopupBonus = nullptr;
  PopupGoldOutController* PopupGoldOut = nullptr;
  PopupUserInfoController* PopupUserInfo = nullptr;
  PopupInviteFriend* PopupFriends = nullptr;
  PopupRankingController* PopupRanking = nullptr;
  PopupInvitationController* PopupInvitation = nullptr;
  PopupConnectFBController* PopupConnectFB = nullptr;
  PopupMailController* PopupMail = nullptr;
  PopupCoinController* PopupCoin = nullptr;
  PopupLeaveMatch* PopupLeave = nullptr;
  MatchItemController* MatchItem = nullptr;
  // The badge objects themselves, not their texts; the number is in a child named "Count".
  host::Object* NotifyMail = nullptr;
  host::Object* NotifyQuest = nullptr;
  PlayerInfoController* PlayerInfo = nullptr;
  // The gold label in the top bar, kept apart from PlayerInfo because it is not part of the card.
  host::Object* Coin = nullptr;
  // One tween for each panel that opens and closes. State 0 means open and 1 closed; a panel may
  // still be active in state 1 while its closing plays.
  host::UiTween* ProfileShowHide = nullptr;
  host::UiTween* TopShowHide = nullptr;
  host::UiTween* HomeShowHide = nullptr;
  host::UiTween* OnlineShowHide = nullptr;
  host::UiTween* SingleShowHide = nullptr;

  void Awake() override;
  // Relies on the pointers above being set, as it fills the labels and opens the panels through
  // them.
  void Start() override;
  void OnDestroy() override;

  // net::IHomeScreen
  void UpdateProfileInfo() override;
  void UpdateHotGame() override;
  void ShowPopupMatch() override;
  void ShowPopupGoldOut() override;
  void ShowPopupInvitation(int AccountId, const std::string& RealName, int TableId, const std::string& CountryCode,
                           int FbAccount, const std::string& FbId) override;
  void ShowPopupUserInfo(int Type) override;
  // Refreshes the profile in place if it is already open; otherwise opens it.
  void ShowProfileInfo(int Type) override;
  void ShowPopupFriends(int Type) override;
  void ShowPopupRanking(int Type, int Location) override;
  void ShowPopupShop(int Type) override;
  void ShowPopupBonus(const std::string& Content) override;
  void ShowPopupQuest() override;
  void ClosePopupQuest() override;
  void ShowPopupMail() override;
  void ShowNotifyQuest(int Count) override;
  void HideNotifyQuest() override;
  void ShowNotifyMail(int Count) override;
  void HideNotifyMail() override;

  void ShowPopupCoinFree();
  void ShowPopupConnectFB();
  void ShowFriends();
  void ShowSingle();
  // Called before a main popup is opened, so that popups do not pile up. The invitation and
  // connect popups open without it.
  void HideAllPopups();

  // Buttons.
  void OnButtonSingle();
  void OnButtonSingle1();
  void OnButtonSingle2();
  void OnButtonTraining();
  void OnButtonArcade();
  void OnButtonOnline();
  void OnButtonMatch();
  void OnButtonFriends();
  void OnButtonRanking();
  void OnButtonProfile();
  void OnButtonQuest();
  void OnButtonNews();
  void OnButtonCues();
  void OnButtonShop();
  void OnButtonCoin();
  void OnButtonCoinFree();
  void OnButtonSetting();
  void OnButtonSelectAvatar();
  void OnButtonFacebook();
  void OnButtonHome();
  // The buttons count players from 1, the list from 0.
  void OnButtonUserInfo1() { OnButtonUserInfo(0); }
  void OnButtonUserInfo2() { OnButtonUserInfo(1); }

  // Panels.
  void ShowFx();
  void HideFx();
  void ShowHomeFx();
  void HideHomeFx();
  void ShowSingleFx();
  void HideSingleFx();
  void ShowHome();
  void ShowOnline() {}
  void HideAll() {}

 private:
  void OnButtonUserInfo(std::size_t i);
  // Mode is the integer value of an EPoolMode and is cast back before being stored.
  void StartLocal(int Mode, bool Bot);
  void OnBack();

 private:
  // Set in Awake and reset in OnDestroy, so the link lasts no longer than the controller it points
  // to.
  core::Registration<net::IHomeScreen> homeScreenLink_;
};

// Builds the "Home" scene.
void BuildHome(host::Scene& scene);

}  // namespace screens
