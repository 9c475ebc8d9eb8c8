/*
 * Builds the home scene and runs it. BuildHome lays out panels, menus, the bottom bar and the
 * popups, then adds a HomeController and hands it pointers to the parts it drives. A button that
 * needs server data passes the BeginRequest gate and sends a packet without opening a popup for
 * it; the net::IHomeScreen methods are what put results on screen. They read the shared CLobby
 * instance, so the lobby data has to be current before they are called. Panels move by tweens in
 * which state 0 is open and state 1 is closed.
 */
#include "screens/home_screen.h"

#include <algorithm>
#include <string>

#include "host/input.h"
#include "host/settings.h"
#include "model/app_links.h"
#include "model/common.h"
#include "model/global.h"
#include "model/lobby.h"
#include "model/player_settings.h"
#include "net/packet_handler.h"
#include "online/pool_game.h"
#include "popups/popup_manager.h"
#include "screens/home_popups.h"
#include "screens/list_popups.h"
#include "screens/player_card.h"
#include "screens/profile_popups.h"
#include "screens/screen_links.h"
#include "screens/shop_popup.h"
#include "screens/widgets.h"

namespace screens {

namespace {

// Sent with the join, lobby and ranking requests. list_popups.cpp holds its own copy for its join
// and invite requests, so the two values have to change together.
constexpr int kAppId = 9;

// Gives a panel the open and close behaviour that Open and Close drive. DeactivateWhenClosed
// leaves a closed panel inactive, which is why Open has to activate the object again.
host::UiTween& AddPanelTween(host::Object& panel) {
  auto& t = panel.AddComponent<host::UiTween>();
  t.DeactivateWhenClosed = true;
  // A closed panel is scaled to 90 percent: a menu button 380 wide ends its closing at 342.
  t.ClosedScale = {0.9f, 0.9f};
  return t;
}

// The object is activated before the tween plays, because an earlier close may have left it
// inactive. A null tween is ignored, so panel methods can run on a controller whose pointers are
// not set.
void Open(host::UiTween* t) {
  if (!t) return;
  t->GetObject().SetActive(true);
  t->SetState(0);
  t->Play();
}

// The object is not deactivated here: the tween does that itself, so the closing can still be
// seen. Until then the panel is active with State 1, a case OnBack has to tell from an open panel.
void Close(host::UiTween* t) {
  if (!t) return;
  t->SetState(1);
  t->Play();
}

// A template, so that each popup's Hide is called on its own type without a shared base pointer.
// The type must be complete here; the header only forward-declares the popups, so their headers
// are included above.
template <class T>
void HideIf(T* p) {
  if (p) p->Hide();
}

// Fixes size and column so that a menu only chooses the height. Both menus step by 100 (150, 50,
// -50, -150), which leaves a gap of 16 between buttons 84 high.
host::Object& MenuButton(host::Object& menu, const std::string& name, const std::string& caption, float y,
                         const std::string& picture, std::function<void()> onClick) {
  return MakeButton(menu, name, caption, {0, y}, {380, 84}, picture, std::move(onClick), 32);
}

// Starts hidden with an empty count. The child must keep the name "Count", since ShowNotifyQuest
// and ShowNotifyMail find it by that name to write the number.
host::Object& Badge(host::Object& parent, const std::string& name) {
  host::Object& b = MakePicture(parent, name, "UI/badge", {60, 28}, {34, 34}, colors::Red);
  MakeLabel(b, "Count", "", {0, 0}, 18, colors::White, host::Align::Center, 30);
  b.SetActive(false);
  return b;
}

}  // namespace

void HomeController::Awake() {
  RegisterInstance(this);
  // From here on the packet side can reach this screen through net::IHomeScreen. OnDestroy takes
  // the link back so that no call arrives at a destroyed controller.
  homeScreenLink_.Register(this);
  // Escape closes the topmost popup first, then goes back from the single-player menu.
  host::AddKeyListener(this, [this](const host::KeyEvent& k) {
    if (k.Code == host::Key::Back) OnBack();
  });
}

void HomeController::OnDestroy() {
  homeScreenLink_.Reset();
}

// One press does one thing: if a popup was closed, the menu underneath stays as it is.
void HomeController::OnBack() {
  if (popups::CloseTopmostPopup()) return;
  // State is tested as well as ActiveSelf because a closing menu is still active. Without it, a
  // second press during the closing would play the back sound and restart both tweens.
  if (SingleShowHide && SingleShowHide->GetObject().ActiveSelf() && SingleShowHide->State == 0) OnButtonHome();
}

// Brings the screen in line with what the lobby already holds, since mail, quests or a live match
// may have arrived while no home screen existed to be told. Later changes come in through the
// net::IHomeScreen methods.
void HomeController::Start() {
  ShowHome();
  UpdateProfileInfo();
  UpdateHotGame();
  const CLobby& lobby = CLobby::Instance();
  if (lobby.NumNewMail > 0) ShowNotifyMail(lobby.NumNewMail);
  else HideNotifyMail();
  if (lobby.NumNewQuest > 0) ShowNotifyQuest(lobby.NumNewQuest);
  else HideNotifyQuest();
  // The flag lives in CGlobal and not in this controller, so it outlasts the scene: returning from
  // a game does not bring the prompt up again while the flag is set. Accounts whose FbAccount is 1
  // are not asked.
  if (lobby.Me.FbAccount != 1 && !CGlobal::IsPopupFB) {
    CGlobal::IsPopupFB = true;
    ShowPopupConnectFB();
  }
  ShowFx();
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlayMusic(0);
  // The platform link is optional; without it the screen works the same, only with no push
  // registration and no banner call.
  if (IPlatformActions::Instance) {
    IPlatformActions::Instance->RegisterPushUser(lobby.Me.AccountId);
    IPlatformActions::Instance->HideBanner();
  }
}

// ---- net::IHomeScreen ----

void HomeController::UpdateProfileInfo() {
  if (PlayerInfo) PlayerInfo->UpdateInfo();
  // The gold amount in the top bar is a label of its own beside the card, so both need refreshing
  // when the profile changes.
  screens::SetText(Coin, CCommon::MoneyFormat(CLobby::Instance().Me.Gold));
}

// Features the first game of the lobby list and swaps it for the "NoMatch" text. With an empty
// list nothing is touched: at first start the text stays and the card remains hidden, as BuildHome
// left them.
void HomeController::UpdateHotGame() {
  const auto& games = CLobby::Instance().LobbyGameList;
  if (!games.empty() && MatchItem) {
    MatchItem->UpdateInfo(games.front(), 0);
    MatchItem->GetObject().SetActive(true);
    SetShown(GetObject().Find("Featured/NoMatch"), false);
  }
}

// Closes the others first so that only one main popup is up; the same opening step recurs in the
// Show methods below.
void HomeController::ShowPopupMatch() {
  HideAllPopups();
  if (PopupMatch) PopupMatch->ShowFx();
}

void HomeController::ShowPopupGoldOut() {
  HideAllPopups();
  if (PopupGoldOut) PopupGoldOut->ShowFx();
}

// Does not call HideAllPopups, so an invitation appears over whatever the player has open and
// leaves it there. The details are filled in before the popup opens.
void HomeController::ShowPopupInvitation(int AccountId, const std::string& RealName, int TableId,
                                         const std::string& CountryCode, int FbAccount, const std::string& FbId) {
  if (!PopupInvitation) return;
  PopupInvitation->UpdateInfo(AccountId, RealName, TableId, CountryCode, FbAccount, FbId);
  PopupInvitation->Open();
}

void HomeController::ShowPopupUserInfo(int Type) {
  HideAllPopups();
  if (!PopupUserInfo) return;
  PopupUserInfo->ShowFx();
  PopupUserInfo->UpdateInfo(Type);
}

// Shows the profile or refreshes it in place. When it is already open, only PopupManager's popups
// are hidden and the data is reread, so the profile neither closes nor plays its opening again;
// Type plays no part in that case.
void HomeController::ShowProfileInfo(int Type) {
  if (!PopupProfile) return;
  if (PopupProfile->IsOpenForBack()) {
    if (PopupManager::Instance) PopupManager::Instance->HideAll();
    PopupProfile->UpdateInfo();
    return;
  }
  HideAllPopups();
  PopupProfile->ShowFx();
  // Only Type 0 refreshes the contents on opening; with other values just ShowFx runs.
  if (Type == 0) PopupProfile->UpdateInfo();
}

void HomeController::ShowPopupFriends(int Type) {
  HideAllPopups();
  if (!PopupFriends) return;
  // Type chooses the panel in PopupInviteFriend::UpdateInfo (0 is the friend list, anything else
  // the search), so it is set before the popup is shown.
  PopupFriends->Type = Type;
  PopupFriends->ShowFx();
}

// Type and Location are stored first because UpdateInfo has no parameters and can learn of them
// only through these fields.
void HomeController::ShowPopupRanking(int Type, int Location) {
  HideAllPopups();
  if (!PopupRanking) return;
  PopupRanking->Type = Type;
  PopupRanking->Location = Location;
  // HideAllPopups makes no direct call to hide the ranking, so it can still be open here. It is
  // then refreshed where it stands, and the opening is not played again.
  if (PopupRanking->IsOpenForBack()) PopupRanking->UpdateInfo();
  else PopupRanking->ShowFx();
}

void HomeController::ShowPopupShop(int Type) {
  HideAllPopups();
  if (!PopupCues) return;
  PopupCues->ShowFx();
  PopupCues->UpdateInfo(Type);
}

// The caller supplies only the body text; the title is the same for every bonus.
void HomeController::ShowPopupBonus(const std::string& Content) {
  HideAllPopups();
  if (PopupBonus) PopupBonus->ShowFx(Content, kTitleCongratulation);
}

void HomeController::ShowPopupQuest() {
  HideAllPopups();
  if (!PopupQuest) return;
  PopupQuest->UpdateInfo();
  PopupQuest->ShowFx();
}

void HomeController::ClosePopupQuest() { HideIf(PopupQuest); }

void HomeController::ShowPopupMail() {
  HideAllPopups();
  if (!PopupMail) return;
  PopupMail->UpdateInfo();
  PopupMail->ShowFx();
}

void HomeController::ShowNotifyQuest(int Count) {
  SetShown(NotifyQuest, true);
  // The badge has room for little, so counts above 99 are shortened: 99 shows as "99", 100 as
  // "99+". The lookup is guarded because the badge pointer may be null.
  screens::SetText(NotifyQuest ? NotifyQuest->Find("Count") : nullptr, Count > 99 ? "99+" : std::to_string(Count));
}

void HomeController::HideNotifyQuest() { SetShown(NotifyQuest, false); }

void HomeController::ShowNotifyMail(int Count) {
  SetShown(NotifyMail, true);
  screens::SetText(NotifyMail ? NotifyMail->Find("Count") : nullptr, Count > 99 ? "99+" : std::to_string(Count));
}

void HomeController::HideNotifyMail() { SetShown(NotifyMail, false); }

void HomeController::ShowPopupCoinFree() {
  HideAllPopups();
  if (PopupCoinFree) PopupCoinFree->ShowFx();
}

// Leaves other popups alone. Callers that want a clear screen, such as OnButtonRanking, call
// HideAllPopups themselves first.
void HomeController::ShowPopupConnectFB() {
  if (PopupConnectFB) PopupConnectFB->ShowFx();
}

// Unlike ShowPopupFriends this does not set Type, so the popup keeps the panel that was chosen
// last.
void HomeController::ShowFriends() {
  HideAllPopups();
  if (PopupFriends) PopupFriends->ShowFx();
}

// The two menus occupy the same place on the right, so one has to close as the other opens.
// OnButtonHome does the reverse.
void HomeController::ShowSingle() {
  HideHomeFx();
  ShowSingleFx();
}

// Clears the screen before another popup is shown. PopupRanking has no line of its own here, and
// ShowPopupRanking allows for that by checking whether it is still open. A new popup that should
// give way to others needs a line here.
void HomeController::HideAllPopups() {
  if (PopupManager::Instance) PopupManager::Instance->HideAll();
  HideIf(PopupProfile);
  HideIf(PopupMatch);
  HideIf(PopupQuest);
  HideIf(PopupSetting);
  HideIf(PopupCues);
  HideIf(PopupCoinFree);
  HideIf(PopupSelectAvatar);
  HideIf(PopupBonus);
  HideIf(PopupGoldOut);
  HideIf(PopupUserInfo);
  HideIf(PopupFriends);
  // The coin packs are reached from the shop's gold tab as well: they go with the shop.
  HideIf(PopupCoin);
}

// ---- Buttons ----

void HomeController::OnButtonSingle() {
  PlayButton();
  ShowSingle();
}

// Common path of the three offline modes. Bot is true only for Single1, the "VS COMPUTER" button;
// the two-player and training modes start without one.
void HomeController::StartLocal(int Mode, bool Bot) {
  PlayButton();
  if (!BeginRequest()) return;
  // The mode is stored before CreateSingleGame, and both come before the scene change, so the mode
  // and the game are in place when "Game" is loaded.
  CGlobal::PoolMode = static_cast<EPoolMode>(Mode);
  CPoolGame::CreateSingleGame(Bot);
  // Uses the registered scene loader when there is one and falls back to the host's direct load,
  // so the button works either way.
  if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadScene("Game");
  else host::LoadScene("Game");
}

void HomeController::OnButtonSingle1() { StartLocal(static_cast<int>(EPoolMode::Single1), true); }
void HomeController::OnButtonSingle2() { StartLocal(static_cast<int>(EPoolMode::Single2), false); }
void HomeController::OnButtonTraining() { StartLocal(static_cast<int>(EPoolMode::Training), false); }

// Goes straight to the map scene: no request is begun and no game is created at this point.
void HomeController::OnButtonArcade() {
  if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadScene("Map");
  else host::LoadScene("Map");
}

void HomeController::OnButtonOnline() {
  PlayButton();
  // A false result ends the handler before anything is sent. The sound has already played by then,
  // so the tap is still acknowledged.
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestAutoJoinGame(kAppId);
}

// Popups are closed before the gate, so they go even when no request can be sent. The list itself
// is shown by ShowPopupMatch, not from here.
void HomeController::OnButtonMatch() {
  PlayButton();
  HideAllPopups();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestLobbyInfo(-1, kAppId);
}

void HomeController::OnButtonFriends() {
  PlayButton();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestFriendList();
}

// The ranking is asked for only when FbAccount is 1. Other players get the connect prompt, and the
// return keeps a request from being started for them.
void HomeController::OnButtonRanking() {
  PlayButton();
  HideAllPopups();
  if (CLobby::Instance().Me.FbAccount != 1) {
    ShowPopupConnectFB();
    return;
  }
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestTopUsers(kAppId, 1, 0);
}

void HomeController::OnButtonProfile() {
  PlayButton();
  HideAllPopups();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestUserDetailInfo();
}

void HomeController::OnButtonQuest() {
  PlayButton();
  HideAllPopups();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestQuestList();
}

void HomeController::OnButtonNews() {
  PlayButton();
  HideAllPopups();
  // The badge goes as soon as the mailbox is asked for, without waiting for the reply, and stays
  // hidden until ShowNotifyMail is called again.
  HideNotifyMail();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestMessage();
}

void HomeController::OnButtonCues() {
  PlayButton();
  HideAllPopups();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestBiaShop();
}

// Both open the same popup with a different Type. The BuyGold quest in list_popups.cpp passes 2 as
// well, so it lands where the coin button does.
void HomeController::OnButtonShop() { ShowPopupShop(3); }
void HomeController::OnButtonCoin() { ShowPopupShop(2); }

void HomeController::OnButtonCoinFree() {
  HideAllPopups();
  if (PopupCoinFree) PopupCoinFree->ShowFx();
}

// The settings are reread on each opening, so changes made elsewhere since the last time are
// shown.
void HomeController::OnButtonSetting() {
  HideAllPopups();
  if (!PopupSetting) return;
  PopupSetting->UpdateInfo();
  PopupSetting->ShowFx();
}

void HomeController::OnButtonSelectAvatar() {
  HideAllPopups();
  if (PopupSelectAvatar) PopupSelectAvatar->ShowFx();
}

void HomeController::OnButtonFacebook() { platform_calls::ConnectFB(); }

void HomeController::OnButtonHome() {
  PlayBack();
  HideSingleFx();
  ShowHome();
}

// Index into the players of the first lobby game, the one UpdateHotGame features: 0 for the first
// player, 1 for the second.
void HomeController::OnButtonUserInfo(std::size_t i) {
  const auto& games = CLobby::Instance().LobbyGameList;
  // The list can be empty, and a game may have fewer than two players listed. With one player,
  // index 1 meets a size of 1 and nothing is requested.
  if (games.empty() || i >= games.front().ClientList.size()) return;
  RequestUserInfoOnce(games.front().ClientList[i].AccountId);
}

// ---- Panels ----

void HomeController::ShowFx() {
  Open(ProfileShowHide);
  Open(TopShowHide);
}

void HomeController::HideFx() {
  Close(ProfileShowHide);
  Close(TopShowHide);
  Close(HomeShowHide);
}

void HomeController::ShowHomeFx() { Open(HomeShowHide); }
void HomeController::HideHomeFx() { Close(HomeShowHide); }
void HomeController::ShowSingleFx() { Open(SingleShowHide); }
void HomeController::HideSingleFx() { Close(SingleShowHide); }

// Has the same effect as ShowHomeFx. Start uses it to open the menu for the first time and
// OnButtonHome to bring it back.
void HomeController::ShowHome() {
  if (!HomeShowHide) return;
  HomeShowHide->GetObject().SetActive(true);
  HomeShowHide->SetState(0);
  HomeShowHide->Play();
}

// ---- The scene ----

void BuildHome(host::Scene& s) {
  // Children are added back to front: the background first, the popups last. The controller comes
  // at the very end, because wiring it needs all the children to exist.
  host::Object& root = s.Canvas().AddChild("Home");
  MakePicture(root, "Background", "UI/background", {0, 0}, {1280, 720});
  host::Object& home = root;

  // Top bar: gold, free gold, settings.
  host::Object& top = home.AddChild("Top");
  MakePicture(top, "Bar", "UI/panel_small", {300, 318}, {640, 72}, {0.3f, 0.36f, 0.5f, 0.9f});
  MakePicture(top, "CoinIcon", "UI/coin", {70, 318}, {44, 44});
  MakeLabel(top, "Coin", "0", {100, 318}, 30, colors::Gold, host::Align::Left, 170);
  host::Object* homeObj = &home;
  // Looks the controller up at the moment of the click. It cannot be captured directly, since
  // HomeController is added only after the buttons are built; the lambdas hold the object's
  // address instead.
  auto ctl = [homeObj]() -> HomeController* { return homeObj->GetComponent<HomeController>(); };
  MakeButton(top, "ButtonCoin", "+", {290, 318}, {52, 52}, "UI/button_green", [ctl] { ctl()->OnButtonCoin(); }, 34);
  MakeButton(top, "ButtonCoinFree", "Free gold", {420, 318}, {170, 56}, "UI/button_yellow", [ctl] { ctl()->OnButtonCoinFree(); }, 22);
  MakeButton(top, "ButtonSetting", "", {570, 318}, {56, 56}, "UI/icon_settings", [ctl] { ctl()->OnButtonSetting(); });

  // The player's card.
  host::Object& profile = home.AddChild("Profile");
  MakePicture(profile, "Bg", "UI/panel_small", {-400, 300}, {460, 120}, {0.3f, 0.36f, 0.5f, 0.9f});
  MakePlayerCard(profile, "PlayerInfo", {-400, 300}, ECardStyle::Wide, 420);
  // An invisible button over the avatar end of the card: it has no picture, so its 100 by 100 hit
  // area is what makes it respond to taps.
  host::Object& avatarButton = profile.AddChild("ButtonSelectAvatar");
  avatarButton.Position = {-562, 300, 0};
  avatarButton.HitArea = host::Rect{-50, -50, 100, 100};
  avatarButton.AddButton([ctl] { ctl()->OnButtonSelectAvatar(); });

  // Title and the featured live match.
  MakeLabel(home, "Title", "RACKMOOR", {-300, 190}, 72, colors::Gold);
  MakeLabel(home, "Subtitle", "8-BALL POOL", {-300, 132}, 26, colors::Muted);
  host::Object& featured = home.AddChild("Featured");
  featured.Position = {-300, -50, 0};
  MakeLabel(featured, "Heading", "LIVE NOW", {-300, 100}, 22, colors::Red, host::Align::Left);
  MakeLabel(featured, "NoMatch", "No match is being played right now", {0, 0}, 22, colors::Muted);
  MatchItemController& match = MakeMatchItem(featured, "MatchItem", {0, 0}, 620);
  // Hidden until UpdateHotGame has a game to put in it; "NoMatch" fills the space until then.
  match.GetObject().SetActive(false);

  // Home menu and the single-player menu share the right side.
  host::Object& menu = home.AddChild("HomeMenu");
  menu.Position = {330, 20, 0};
  MenuButton(menu, "ButtonOnline", "PLAY ONLINE", 150, "UI/button_green", [ctl] { ctl()->OnButtonOnline(); });
  MenuButton(menu, "ButtonSingle", "PLAY OFFLINE", 50, "UI/button", [ctl] { ctl()->OnButtonSingle(); });
  MenuButton(menu, "ButtonArcade", "ARCADE", -50, "UI/button", [ctl] { ctl()->OnButtonArcade(); });
  MenuButton(menu, "ButtonMatch", "LIVE MATCHES", -150, "UI/button_yellow", [ctl] { ctl()->OnButtonMatch(); });
  // Same position as the home menu, so it must start inactive or the two would overlap.
  host::Object& single = home.AddChild("SingleMenu");
  single.Position = {330, 20, 0};
  MenuButton(single, "ButtonSingle1", "VS COMPUTER", 150, "UI/button_green", [ctl] { ctl()->OnButtonSingle1(); });
  MenuButton(single, "ButtonSingle2", "TWO PLAYERS", 50, "UI/button", [ctl] { ctl()->OnButtonSingle2(); });
  MenuButton(single, "ButtonTraining", "TRAINING", -50, "UI/button", [ctl] { ctl()->OnButtonTraining(); });
  MenuButton(single, "ButtonHome", "BACK", -150, "UI/button_grey", [ctl] { ctl()->OnButtonHome(); });
  // The computer opponent's level under the menu: each tap the next level, 5 back to 1.
  auto storedLevel = [] {
    const int stored = host::Settings().GetInt(player_settings::KEY_BOT_LEVEL, player_settings::MIN_BOT_LEVEL);
    return std::clamp(stored, player_settings::MIN_BOT_LEVEL, player_settings::MAX_BOT_LEVEL);
  };
  host::Object& levelButton = MakeButton(single, "ButtonLevel", "LEVEL " + std::to_string(storedLevel()), {0, -240},
                                         {240, 60}, "UI/button_yellow", {}, 24);
  // The handler has to change the button's own caption, so the button is made with an empty
  // handler and given the real one once its address is known.
  host::Object* levelObj = &levelButton;
  levelButton.GetButton()->OnClick = [levelObj, storedLevel] {
    // The remainder makes the wrap: with a maximum of 5, level 3 gives 3 % 5 + 1 = 4 and level 5
    // gives 0 + 1 = 1.
    const int next = storedLevel() % player_settings::MAX_BOT_LEVEL + 1;
    host::Settings().SetInt(player_settings::KEY_BOT_LEVEL, next);
    SetText(levelObj->Find("Text"), "LEVEL " + std::to_string(next));
  };
  single.SetActive(false);
  host::Object& online = home.AddChild("OnlineMenu");
  online.SetActive(false);

  // The activities along the bottom.
  host::Object& bottom = home.AddChild("Bottom");
  bottom.Position = {0, -300, 0};
  MakePicture(bottom, "Bar", "UI/panel_small", {0, 0}, {1240, 104}, {0.3f, 0.36f, 0.5f, 0.9f});
  // Pairs each button with a member function so that one loop can build the row. The loop count
  // and the spacing both assume seven entries, so adding one means changing them too.
  struct Item { const char* name; const char* caption; void (HomeController::*fn)(); };
  const Item items[] = {{"ButtonCues", "Cues", &HomeController::OnButtonCues},
                        {"ButtonShop", "Shop", &HomeController::OnButtonShop},
                        {"ButtonQuest", "Quests", &HomeController::OnButtonQuest},
                        {"ButtonNews", "Mail", &HomeController::OnButtonNews},
                        {"ButtonFriends", "Friends", &HomeController::OnButtonFriends},
                        {"ButtonRanking", "Ranking", &HomeController::OnButtonRanking},
                        {"ButtonProfile", "Profile", &HomeController::OnButtonProfile}};
  for (int i = 0; i < 7; ++i) {
    // Copied out because items is a local array and is gone by the time a button is tapped; the
    // lambda keeps its own copy.
    auto fn = items[i].fn;
    // Centres run from -522 to -522 + 174 * 6 = 522, so the row is symmetric. At 160 wide the
    // buttons leave gaps of 14.
    host::Object& b = MakeButton(bottom, items[i].name, items[i].caption, {-522.0f + 174.0f * i, 0}, {160, 76}, "UI/button",
                                 [ctl, fn] { (ctl()->*fn)(); }, 24);
    // The badges hang on their buttons and are found again below by the paths
    // "ButtonQuest/NotifyQuest" and "ButtonNews/NotifyMail", so these names have to agree.
    if (std::string(items[i].name) == "ButtonQuest") Badge(b, "NotifyQuest");
    if (std::string(items[i].name) == "ButtonNews") Badge(b, "NotifyMail");
  }

  // Popups, above everything else: the order here is the order they stack in.
  host::Object& popupsRoot = home.AddChild("Popups");
  PopupCuesController::Create(popupsRoot);
  PopupProfileController::Create(popupsRoot);
  PopupUserInfoController::Create(popupsRoot);
  PopupRankingController::Create(popupsRoot);
  PopupMatchController::Create(popupsRoot);
  PopupQuestController::Create(popupsRoot);
  PopupMailController::Create(popupsRoot);
  PopupInviteFriend::Create(popupsRoot);
  PopupCoinController::Create(popupsRoot);
  PopupCoinFreeController::Create(popupsRoot);
  PopupGoldOutController::Create(popupsRoot);
  PopupSelectAvatarController::Create(popupsRoot);
  PopupSettingController::Create(popupsRoot);
  PopupBonusController::Create(popupsRoot);
  PopupConnectFBController::Create(popupsRoot);
  PopupInvitationController::Create(popupsRoot);
  PopupLeaveMatch::Create(popupsRoot);

  HomeController& c = home.AddComponent<HomeController>();
  // Finds a popup by the name its Create function gave it. The result is used at once without a
  // test, so a renamed popup has to be renamed here too.
  auto pop = [&](const char* name) { return popupsRoot.Find(name); };
  c.PopupCues = pop("PopupCues")->GetComponent<PopupCuesController>();
  c.PopupProfile = pop("PopupProfile")->GetComponent<PopupProfileController>();
  c.PopupUserInfo = pop("PopupUserInfo")->GetComponent<PopupUserInfoController>();
  c.PopupRanking = pop("PopupRanking")->GetComponent<PopupRankingController>();
  c.PopupMatch = pop("PopupMatch")->GetComponent<PopupMatchController>();
  c.PopupQuest = pop("PopupQuest")->GetComponent<PopupQuestController>();
  c.PopupMail = pop("PopupMail")->GetComponent<PopupMailController>();
  c.PopupFriends = pop("PopupInviteFriend")->GetComponent<PopupInviteFriend>();
  c.PopupCoin = pop("PopupCoin")->GetComponent<PopupCoinController>();
  c.PopupCoinFree = pop("PopupCoinFree")->GetComponent<PopupCoinFreeController>();
  c.PopupGoldOut = pop("PopupGoldOut")->GetComponent<PopupGoldOutController>();
  c.PopupSelectAvatar = pop("PopupSelectAvatar")->GetComponent<PopupSelectAvatarController>();
  c.PopupSetting = pop("PopupSetting")->GetComponent<PopupSettingController>();
  c.PopupBonus = pop("PopupBonus")->GetComponent<PopupBonusController>();
  c.PopupConnectFB = pop("PopupConnectFB")->GetComponent<PopupConnectFBController>();
  c.PopupInvitation = pop("PopupInvitation")->GetComponent<PopupInvitationController>();
  c.PopupLeave = pop("PopupLeaveMatch")->GetComponent<PopupLeaveMatch>();
  c.MatchItem = &match;
  c.NotifyMail = bottom.Find("ButtonNews/NotifyMail");
  c.NotifyQuest = bottom.Find("ButtonQuest/NotifyQuest");
  c.PlayerInfo = profile.Find("PlayerInfo")->GetComponent<PlayerInfoController>();
  c.Coin = top.Find("Coin");
  // The tweens are added to the same objects that hold the buttons, so closing a panel takes its
  // buttons out of use along with its pictures.
  c.ProfileShowHide = &AddPanelTween(profile);
  c.TopShowHide = &AddPanelTween(top);
  c.HomeShowHide = &AddPanelTween(menu);
  c.SingleShowHide = &AddPanelTween(single);
  c.OnlineShowHide = &AddPanelTween(online);
}

}  // namespace screens
