// The list popups of the home scene: mail, quests, friends with the user search, and live matches,
// with their rows and the live-match card (also the featured match on the home screen).
#pragma once
#include <string>
#include <vector>

#include "model/lobby_records.h"
#include "net/net_links.h"
#include "popups/popup_controller.h"
#include "screens/widgets.h"

namespace screens {

// The header holds these two types only by pointer, so a declaration is enough; a source that
// calls into them has to include their full definitions.
class PlayerInfoController;
class PopupMessageController;

inline constexpr const char* kTextSearchTooShort = "Please enter a minimum of 3 characters";
inline constexpr const char* kTitleInvalidText = "Invalid Text";

class MatchItemController : public host::Component {
 public:
  PlayerInfoController* PlayerList[2] = {nullptr, nullptr};
  int GameId = 0;
  host::Object* TextViewer = nullptr;
  int TableId = 0;
  // Stored by value, so a default record exists before the first UpdateInfo; HasGame starts out
  // false for that state.
  CLobbyGame LobbyGame;
  bool HasGame = false;

  void Awake() override;
  void UpdateInfo(const CLobbyGame& Game, int Index);
  // Both seat buttons share one handler and differ only in the index passed, 0 or 1, which matches
  // the bounds of PlayerList.
  void OnButtonPlayer1() { OnButtonPlayer(0); }
  void OnButtonPlayer2() { OnButtonPlayer(1); }
  void OnItemClick() {}
  // Watch the match as a spectator: join the table without a seat.
  void OnButtonWatch();

 private:
  void OnButtonPlayer(std::size_t i);
};

// A live-match card under parent (the featured match, or a row of the live-match list).
MatchItemController& MakeMatchItem(host::Object& parent, const std::string& name, host::Vec2 pos, float width);

class ItemMailController : public host::Component {
 public:
  int Id = 0;
  host::Object *Title = nullptr, *TextTime = nullptr, *Notify = nullptr;
  void Awake() override;
  void UpdateInfo(const CMailInfo& Mail, int Index);
  void OnButtonView();
};

class QuestItemController : public host::Component {
 public:
  host::Object *Name = nullptr, *Desc = nullptr, *TextBonus1 = nullptr, *ButtonClaim = nullptr, *ButtonDo = nullptr;
  host::Object *Bonus = nullptr, *BarLevel = nullptr;
  std::string QuestId;
  void Awake() override;
  void UpdateInfo(const CQuestInfo& QuestInfo, int Index);
  void OnButtonClaim();
  void OnButtonDo();
};

class FriendItemController : public host::Component {
 public:
  host::Object *STT = nullptr, *Challenge = nullptr, *Unfollow = nullptr, *Follow = nullptr;
  host::Object *Bg1 = nullptr, *Bg2 = nullptr;
  PlayerInfoController* PlayerInfo = nullptr;
  // The row holds its own record by value, so the button handlers need not rely on the reference
  // given to UpdateInfo still being valid when a button is pressed.
  CLobbyClient Friend;
  void Awake() override;
  void UpdateInfo(const CLobbyClient& Client, int Index);
  void OnButtonUserInfo();
  void OnButtonUnfollow();
  void OnButtonFollow();
  void OnButtonChallenge();
};

class ListPopupBase : public popups::PopupController {
 public:
  ScrollList* List = nullptr;
  // Plain pointers: the vector does not own the rows, and erasing an entry destroys no object. An
  // entry must not be used once its row is gone.
  std::vector<host::Object*> ItemList;
  void Awake() override;

 protected:
  // Takes the list as a parameter because a popup can have more than one: PopupInviteFriend adds
  // ListFind beside the inherited List.
  void ClearRows(ScrollList* list);
};

// Also implements net::IPopupMail, so code that knows only that interface can call
// ShowPopupMessage without depending on the screens.
class PopupMailController : public ListPopupBase, public net::IPopupMail {
 public:
  PopupMessageController* PopupMessage = nullptr;
  static PopupMailController& Create(host::Object& parent);
  // Overrides the Awake of ListPopupBase, so the base version runs only if this one calls it.
  void Awake() override;
  void OnDestroy() override;
  void UpdateInfo();
  void ShowPopupMessage(const std::string& Txt) override;

 private:
  core::Registration<net::IPopupMail> popupMailLink_;
};

// Declares no OnShow override, unlike PopupInviteFriend and PopupMatchController, which tie
// UpdateInfo to being shown.
class PopupQuestController : public ListPopupBase {
 public:
  static PopupQuestController& Create(host::Object& parent);
  void UpdateInfo();
};

class PopupInviteFriend : public ListPopupBase, public host::HasInstance<PopupInviteFriend> {
 public:
  ScrollList* ListFind = nullptr;
  host::Object *ButtonList = nullptr, *ButtonListSelected = nullptr, *ButtonFind = nullptr, *ButtonFindSelected = nullptr;
  host::Object *PanelList = nullptr, *PanelFind = nullptr, *Textbox = nullptr;
  int Type = 0;

  static PopupInviteFriend& Create(host::Object& parent);
  void Awake() override;
  void UpdateInfo();
  // The two tabs are one choice: true selects the list panel, false the find panel.
  void OnButtonList() { ShowPanel(true); }
  void OnButtonFind() { ShowPanel(false); }
  void OnButtonFindFriends();
  void OnButtonFBInvite();

 protected:
  // Refreshes on showing, so the caller that opens the popup need not call UpdateInfo first.
  void OnShow() override { UpdateInfo(); }

 private:
  void ShowPanel(bool list);
};

class PopupMatchController : public ListPopupBase {
 public:
  static PopupMatchController& Create(host::Object& parent);
  void UpdateInfo();

 protected:
  void OnShow() override { UpdateInfo(); }
};

}  // namespace screens
