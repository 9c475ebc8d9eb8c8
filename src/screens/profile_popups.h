// The player popups: the own profile, another user's info (both with statistics, the cue and a
// match-history tab) and the ranking (top ten by period, world or own country).
#pragma once
#include <vector>

#include "net/net_links.h"
#include "popups/popup_controller.h"
#include "screens/widgets.h"

// Declarations are enough here, as the header uses these types only by reference; the cpp includes
// the models.
struct CLobbyClient;
struct CHistory;

namespace screens {

class PlayerInfoController;
class PopupRenameController;
class PopupChangeAvatarController;
class PopupRuleController;

// "n%" of wins, truncated; 0% without matches.
std::string WinRate(int Win, int Total);

// One match in the history list. FillHistory creates it with its row, and it goes when the list is
// next cleared.
class HistoryItemController : public host::Component {
 public:
  host::Object *TextIndex = nullptr, *TextEloAdd = nullptr, *TextTime = nullptr, *Win = nullptr, *Lost = nullptr;
  PlayerInfoController* PlayerInfo = nullptr;
  // The opponent's account, set by UpdateInfo and sent by OnButtonUserInfo; 0 until the first
  // fill.
  int AccountId = 0;

  void Awake() override;
  void UpdateInfo(const CHistory& History, int Index);
  void OnButtonUserInfo();
};

// One line of the ranking. It lives as long as the popup and is refilled with another player each
// time.
class RankingItemController : public host::Component {
 public:
  host::Object *BgSelected = nullptr, *Rank = nullptr, *RankName = nullptr, *Bg1 = nullptr, *Bg2 = nullptr;
  PlayerInfoController* PlayerInfo = nullptr;
  // The player now in this row, so it changes with each UpdateInfo.
  int AccountId = 0;

  void Awake() override;
  void UpdateInfo(const CLobbyClient& Client, int Ranking);
  void OnButtonUserInfo();
};

// The profile view shared by the own profile and another user's info.
class ProfileView : public popups::PopupController {
 public:
  // These pointers are found in Awake and stay null where a popup lacks the part.
  PlayerInfoController* PlayerInfo = nullptr;
  host::Object *ButtonProfile = nullptr, *ButtonProfileSelected = nullptr;
  host::Object *ButtonHistory = nullptr, *ButtonHistorySelected = nullptr;
  host::Object *PanelProfile = nullptr, *PanelHistory = nullptr;
  host::Object *LevelName = nullptr, *Follower = nullptr, *CueName = nullptr, *CueImage = nullptr;
  host::Object *CueForce = nullptr, *CueAim = nullptr, *CueSpin = nullptr, *CueTime = nullptr;
  ScrollList* List = nullptr;
  // The current history rows in list order, refilled by each FillHistory; the pointers do not own
  // the rows.
  std::vector<host::Object*> ItemList;
  PopupRenameController* PopupRename = nullptr;
  PopupChangeAvatarController* PopupChangeAvatar = nullptr;
  PopupRuleController* PopupRule = nullptr;

  void Awake() override;
  // A label of the statistics grid ("Win", "LostNow", "WinRateLast", ...).
  host::Object* Stat(const std::string& name) const;

 protected:
  // The two fills are a pair: each shows its own panel and tab and hides the other's.
  void FillProfile(const CLobbyClient& U, bool isMe);
  void FillHistory();
  void OnShow() override;
  RequestGate gate_;
};

// ProfileView does the drawing; this class adds the signed-in user's data, the requests and the
// two edit popups.
class PopupProfileController : public ProfileView,
                               public host::HasInstance<PopupProfileController>,
                               public net::IPopupProfile {
 public:
  using host::HasInstance<PopupProfileController>::Instance;
  static PopupProfileController& Create(host::Object& parent);
  void Awake() override;
  void OnDestroy() override;
  // Called through the IPopupProfile link; reads CLobby's Me, so the lobby must be updated first.
  void UpdateInfo() override;
  void UpdateHistory() override;
  void OnButtonProfile();
  void OnButtonHistory();
  void OnButtonHelp();
  void OnButtonRename();
  void OnButtonChangeAvatar();

 private:
  core::Registration<net::IPopupProfile> popupProfileLink_;
};

// The same view for the account in CLobby's Client, with no editing.
class PopupUserInfoController : public ProfileView,
                                public host::HasInstance<PopupUserInfoController>,
                                public net::IPopupUserInfo {
 public:
  using host::HasInstance<PopupUserInfoController>::Instance;
  static PopupUserInfoController& Create(host::Object& parent);
  void Awake() override;
  void OnDestroy() override;
  // One entry point for both tabs: 0 fills the profile, 1 the history.
  void UpdateInfo(int Type) override;
  void OnButtonProfile();
  void OnButtonHistory();
  void OnButtonHelp();

 private:
  core::Registration<net::IPopupUserInfo> popupUserInfoLink_;
};

// Shows the lobby's RankingList; a tab or place button asks for another list and leaves the view
// alone until UpdateInfo.
class PopupRankingController : public popups::PopupController, public host::HasInstance<PopupRankingController> {
 public:
  // Period on show: 0 last season, 1 this season, 2 all time.
  int Type = 1;
  // 0 is the world; other values show the country heading.
  int Location = 0;
  ScrollList* List = nullptr;
  std::vector<host::Object*> ItemList;  // the ten rows
  host::Object *BgWorld = nullptr, *BgCountry = nullptr;
  host::Object *ButtonThis = nullptr, *ButtonLast = nullptr, *ButtonLife = nullptr;
  host::Object *ButtonThisSelected = nullptr, *ButtonLastSelected = nullptr, *ButtonLifeSelected = nullptr;

  static PopupRankingController& Create(host::Object& parent);
  void Awake() override;
  void UpdateInfo(int NewType, int NewLocation);
  void UpdateInfo();
  // A period button keeps the current Location, and a place button below keeps the current Type,
  // so each changes one half of the choice.
  void OnButtonThis() { Ask(1, Location); }
  void OnButtonLast() { Ask(0, Location); }
  void OnButtonLife() { Ask(2, Location); }
  void OnButtonWorld() { Ask(Type, 0); }
  void OnButtonCountry() { Ask(Type, 1); }

 protected:
  // Draws what the lobby already holds, so opening the popup sends nothing by itself.
  void OnShow() override { UpdateInfo(); }

 private:
  void Ask(int NewType, int NewLocation);
  RequestGate gate_;
};

// The user-info request of a row or card button: waiting popup, one request per answer.
void RequestUserInfoOnce(int AccountId);

}  // namespace screens
