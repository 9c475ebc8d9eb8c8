// The home screen and its popups on the headless host, driven the way a player drives them: clicks
// on the drawn buttons, the dispatcher's calls for the answers, the back key and the wheel.
#include <gtest/gtest.h>

#include "host/settings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "model/app_links.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/packet.h"
#include "net/packet_handler.h"
#include "net/protocol.h"
#include "popups/popup_manager.h"
#include "screens/home_popups.h"
#include "screens/home_screen.h"
#include "screens/list_popups.h"
#include "screens/player_card.h"
#include "screens/profile_popups.h"
#include "screens/screen_links.h"
#include "screens/shop_popup.h"

namespace {

using namespace screens;

// Keeps the volumes in plain fields so a test can read back what the settings popup wrote.
// Vibrate() only adds to a counter, which keeps an actual buzz apart from the stored vibrate
// value.
struct FakeSoundSettings final : ISoundSettings {
  core::Registration<ISoundSettings> registration{this};
  float MusicVolume() override { return music; }
  float SoundVolume() override { return sound; }
  int VibrateVolume() override { return vibrate; }
  void SetVolumeMusic(float v) override { music = v; }
  void SetVolumeSound(float v) override { sound = v; }
  void SetVibrate(int v) override { vibrate = v; }
  void Vibrate() override { ++vibrations; }
  float music = 1, sound = 1;
  int vibrate = 1, vibrations = 0;
};

// The client id is 1000 plus the account id, so a screen that mixes up the two ids shows a
// different number. The avatar id equals the account id, and whatever is not set here, such as
// IsOnline, keeps the record's default.
CLobbyClient User(int id, const std::string& name, int elo) {
  CLobbyClient u;
  u.AccountId = id;
  u.ClientId = 1000 + id;
  u.RealName = name;
  u.Elo = elo;
  u.CountryCode = "VN";
  u.AvatarId = id;
  return u;
}

// Each test begins on a freshly loaded Home scene, with a reset lobby and a sink that records
// packet ids instead of passing them to a socket. No server answers, so a test plays the answer
// itself through Answer() or an Update call.
class HomeTest : public ::testing::Test {
 protected:
  // The order matters: the lobby is filled before Home loads, because the card and the coin text
  // are checked right after SetUp without another update. The sink is in place before that load
  // too, so requests made on entering Home would also be recorded.
  void SetUp() override {
    host::SetLogToStderr(false);
    // The globals and the lobby are process-wide, so without these resets values set by one test
    // would reach the next.
    CGlobal::ResetToDefaults();
    CLobby& lobby = CLobby::Instance();
    lobby = CLobby();
    lobby.Me = User(7, "Mara", 1000);
    lobby.Me.ClientId = 77;
    lobby.Me.Gold = 12500;
    // A social account keeps the login prompt closed on entry, where it would lie over the buttons
    // the tests click. Tests that want the prompt set this to 0 themselves.
    lobby.Me.FbAccount = 1;
    // Waiting() and Answer() use this popup manager while Home is active, so it is created in the
    // first scene and has to outlive it.
    engine.RegisterScene("Start", {{}, [](host::Scene& s) { PopupManager::Create(s.Canvas()); }});
    engine.RegisterScene("Home", {{}, BuildHome});
    // Game and Map are stubs with a single object; they only need to exist as places to go to and
    // come back from.
    engine.RegisterScene("Game", {{}, [](host::Scene& s) { s.Canvas().AddChild("GameThing"); }});
    engine.RegisterScene("Map", {{}, [](host::Scene& s) { s.Canvas().AddChild("MapThing"); }});
    ASSERT_TRUE(engine.Start("Start"));
    engine.Frame(1.0f / 60);
    CPacketHandler::Instance().SetSendSink([this](const CPacket& p) { sent.push_back(p.Id); });
    host::LoadScene("Home");
    Frames(2);
    // Nearly every test goes through H(), which dereferences this pointer, so a failed load has to
    // stop the test here.
    ASSERT_NE(HomeController::Instance, nullptr);
  }
  // The packet handler is a singleton and its sink captures this fixture, so the sink must be
  // removed before the fixture is destroyed.
  void TearDown() override {
    CPacketHandler::Instance().SetSendSink(nullptr);
    host::SetLogToStderr(true);
  }
  // Steps the engine by simulated sixtieths of a second: the usual 30 frames are half a second,
  // which gives menus and popups time to finish their tweens.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60);
  }
  // A missing object is recorded as a failure with its path, but the test goes on, so the caller
  // can still receive null.
  host::Object* Find(const std::string& path) {
    host::Object* o = engine.FindObject(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // Clicks the object's place on the screen rather than calling its handler. With times = 2 both
  // clicks land before the next frame, which is how the tests press a button again before any
  // answer could arrive.
  void Click(const std::string& path, int times = 1) {
    host::Object* o = Find(path);
    if (!o) return;
    for (int i = 0; i < times; ++i) engine.InputClick(engine.ScreenPositionOf(*o));
    Frames(1);
  }
  // Answers hide the global popups, as the dispatcher's handlers do.
  void Answer() {
    PopupManager::Instance->HideAll();
    Frames(30);  // tweens end
  }
  bool Waiting() const { return PopupManager::Instance->PopupWaiting->Active; }
  // Counts since sent was last cleared, so a test that does not clear it must expect running
  // totals.
  int SentCount(int id) const { return static_cast<int>(std::count(sent.begin(), sent.end(), id)); }
  // Reads Instance on every call, so it follows the controller when Home is loaded again. A
  // reference kept across a scene load would not.
  static HomeController& H() { return *HomeController::Instance; }

  // Declared before the engine, so it is built first and destroyed last, and the screens never
  // outlive the settings they use.
  FakeSoundSettings soundSettings;
  // Holds only the packet ids, in sending order; the payloads are not kept.
  std::vector<int> sent;
  host::Engine engine;
};

constexpr const char* kHome = "Canvas/Home";
constexpr const char* kPopups = "Canvas/Home/Popups";

// SetUp enters Home with a social account, which must not use up the one prompt. The second entry
// is the first without an account and shows it; the third must not.
TEST_F(HomeTest, StartShowsTheCardGoldAndBadgesAndPromptsSocialLoginOncePerRun) {
  EXPECT_EQ(GetText(Find(std::string(kHome) + "/Profile/PlayerInfo/RealName")), "Mara");
  EXPECT_EQ(GetText(Find(std::string(kHome) + "/Profile/PlayerInfo/Elo")), "Elo 1K");
  EXPECT_EQ(H().PlayerInfo->IconRank->ShownIndex(), 0);
  EXPECT_EQ(GetText(H().Coin), CCommon::MoneyFormat(12500));
  EXPECT_FALSE(IsShown(H().NotifyMail));
  EXPECT_FALSE(H().PopupConnectFB->IsShown());  // a social account: no prompt

  // A user without a social account is prompted on the first home entry only.
  CLobby::Instance().Me.FbAccount = 0;
  // Set while the old Home is still up; the badge and its count are checked after the next entry.
  CLobby::Instance().NumNewMail = 3;
  host::LoadScene("Game");
  Frames(2);
  host::LoadScene("Home");
  Frames(2);
  EXPECT_TRUE(H().PopupConnectFB->IsShown());
  EXPECT_TRUE(IsShown(H().NotifyMail));
  EXPECT_EQ(GetText(H().NotifyMail->Find("Count")), "3");
  host::LoadScene("Game");
  Frames(2);
  host::LoadScene("Home");
  Frames(2);
  EXPECT_FALSE(H().PopupConnectFB->IsShown());
}

// Every button is pressed twice before its answer. One packet in total, not just one with the
// expected id, shows that the second press sent nothing at all.
TEST_F(HomeTest, EveryRequestButtonSendsOnceAndWaitsForItsAnswer) {
  struct Case { std::string path; int id; };
  const std::string b = std::string(kHome) + "/Bottom/";
  const Case cases[] = {{b + "ButtonCues", CCommon::MT_BIA_SHOP},
                        {b + "ButtonQuest", CCommon::MT_QUEST_LIST},
                        {b + "ButtonNews", CCommon::MT_MESSAGE},
                        {b + "ButtonFriends", CCommon::MT_FRIEND_LIST},
                        {b + "ButtonRanking", CCommon::MT_TOP_USERS},
                        {b + "ButtonProfile", CCommon::MT_USER_DETAIL_INFO},
                        {std::string(kHome) + "/HomeMenu/ButtonOnline", CCommon::MT_REQUEST_AUTO_JOIN_GAME},
                        {std::string(kHome) + "/HomeMenu/ButtonMatch", CCommon::MT_LOBBY_INFO}};
  for (const Case& c : cases) {
    sent.clear();
    Click(c.path, 2);  // a double click before the answer
    EXPECT_EQ(SentCount(c.id), 1) << c.path;
    EXPECT_EQ(sent.size(), 1u) << c.path;
    EXPECT_TRUE(Waiting()) << c.path;
    // Takes the waiting popup away; left open, it would make the Waiting() check for the next
    // button pass without proving anything.
    Answer();
  }
}

TEST_F(HomeTest, RankingWithoutASocialAccountOpensTheSocialLoginInstead) {
  CLobby::Instance().Me.FbAccount = 0;
  Click(std::string(kHome) + "/Bottom/ButtonRanking");
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(H().PopupConnectFB->IsShown());
}

// Walks into the single-player menu, back out with the back key and in again, so the menu is also
// shown to work a second time.
TEST_F(HomeTest, SinglePlayerMenuStartsALocalGameAndBackReturns) {
  Click(std::string(kHome) + "/HomeMenu/ButtonSingle");
  Frames(30);
  EXPECT_TRUE(IsShown(Find(std::string(kHome) + "/SingleMenu")));
  EXPECT_FALSE(IsShown(engine.FindObject(std::string(kHome) + "/HomeMenu")));
  // Escape with no popup open goes back to the home menu.
  engine.InputKey(host::Key::Back);
  Frames(30);
  EXPECT_TRUE(IsShown(Find(std::string(kHome) + "/HomeMenu")));
  Click(std::string(kHome) + "/HomeMenu/ButtonSingle");
  Frames(30);
  Click(std::string(kHome) + "/SingleMenu/ButtonSingle1");
  Frames(2);
  EXPECT_EQ(CGlobal::PoolMode, EPoolMode::Single1);
  EXPECT_EQ(engine.ActiveScene()->Name(), "Game");
}

TEST_F(HomeTest, OpponentLevelButtonCyclesAndStoresTheLevel) {
  // Starting at 4 lets two presses cover both cases: 4 steps up to 5, and 5 wraps round to 1.
  host::Settings().SetInt("BotLevel", 4);
  Click(std::string(kHome) + "/HomeMenu/ButtonSingle");
  Frames(30);
  const std::string button = std::string(kHome) + "/SingleMenu/ButtonLevel";
  Click(button);
  EXPECT_EQ(host::Settings().GetInt("BotLevel"), 5);
  EXPECT_EQ(GetText(Find(button + "/Text")), "LEVEL 5");
  Click(button);
  EXPECT_EQ(host::Settings().GetInt("BotLevel"), 1);
  EXPECT_EQ(GetText(Find(button + "/Text")), "LEVEL 1");
  // SetUp does not reset the settings store, so the key is removed here to keep the level out of
  // later tests.
  host::Settings().DeleteKey("BotLevel");
}

// Each toggle is a pair of objects ending in Off and On, of which one is shown at a time. The
// visible one names the current state, so clicking Off stores 1 and clicking On stores 0.
TEST_F(HomeTest, SettingsPopupTogglesColourBlindAndLeftHanded) {
  H().OnButtonSetting();
  Frames(30);
  for (const char* name : {"ToggleColorBlind", "ToggleLeftHanded"}) {
    const std::string key = std::string(name) == "ToggleColorBlind" ? "ColorBlind" : "LeftHanded";
    const std::string path = std::string(kPopups) + "/PopupSetting/" + name;
    EXPECT_TRUE(IsShown(Find(path + "Off"))) << name;
    Click(path + "Off");
    EXPECT_EQ(host::Settings().GetInt(key), 1) << name;
    EXPECT_TRUE(IsShown(Find(path + "On"))) << name;
    EXPECT_FALSE(IsShown(Find(path + "Off"))) << name;
    Click(path + "On");
    EXPECT_EQ(host::Settings().GetInt(key), 0) << name;
    EXPECT_TRUE(IsShown(Find(path + "Off"))) << name;
    host::Settings().DeleteKey(key);
  }
}

// The rename popup is nested inside the profile popup, so the first back key must close only the
// inner one and the second the outer one.
TEST_F(HomeTest, EscapeClosesTheTopmostPopupFirst) {
  H().ShowProfileInfo(0);
  Frames(30);
  Click(std::string(kPopups) + "/PopupProfile/PanelProfile/ButtonRename");
  Frames(30);
  host::Object* rename = Find(std::string(kPopups) + "/PopupProfile/PopupRename");
  ASSERT_TRUE(rename->ActiveSelf());
  engine.InputKey(host::Key::Back);
  Frames(30);
  EXPECT_FALSE(rename->ActiveSelf());
  EXPECT_TRUE(H().PopupProfile->IsShown());
  engine.InputKey(host::Key::Back);
  Frames(30);
  EXPECT_FALSE(H().PopupProfile->IsShown());
  // While a request waits the key does nothing.
  H().ShowPopupShop(2);
  Frames(30);
  ShowWaiting();
  engine.InputKey(host::Key::Back);
  Frames(30);
  // The shop would have closed on this key press had the waiting popup not been up.
  EXPECT_TRUE(H().PopupCues->IsShown());
}

TEST_F(HomeTest, ShopListsCuesByStateAndSendsOneBuyPerAnswer) {
  CLobby& lobby = CLobby::Instance();
  // LevelForce is fixed at 5 so that the length of the force bar can be worked out below.
  auto cue = [](int id, double cost, bool owned, bool selected) {
    CCueInfo c;
    c.Id = id;
    c.Name = "Cue " + std::to_string(id);
    c.Cost = cost;
    c.Owned = owned;
    c.Selected = selected;
    c.LevelForce = 5;
    return c;
  };
  // One cue for each case: the free starter, one for sale, one owned and one owned and selected.
  // With the starter left out, row 0 is cue 2, row 1 is cue 3 and row 2 is cue 4.
  lobby.CueList = {cue(1, 0, true, false), cue(2, 500, false, false), cue(3, 900, true, false), cue(4, 2000, true, true)};
  H().ShowPopupShop(0);
  Frames(30);
  PopupCuesController& shop = *H().PopupCues;
  // The free starter cue is never offered; the others show their state.
  ASSERT_EQ(shop.ItemList.size(), 3u);
  auto* forSale = shop.ItemList[0]->GetComponent<CueItemController>();
  auto* owned = shop.ItemList[1]->GetComponent<CueItemController>();
  auto* selected = shop.ItemList[2]->GetComponent<CueItemController>();
  // (The third row lies below the viewport: its parts are checked as set, not as drawn.)
  EXPECT_TRUE(forSale->ButtonBuy->ActiveSelf());
  EXPECT_EQ(GetText(forSale->Cost), "500");
  EXPECT_TRUE(owned->ButtonSelect->ActiveSelf());
  EXPECT_FALSE(owned->ButtonBuy->ActiveSelf());
  EXPECT_TRUE(selected->ButtonSelected->ActiveSelf());
  EXPECT_FALSE(selected->ButtonSelect->ActiveSelf());
  EXPECT_FALSE(selected->ObjectCost->ActiveSelf());
  // A force of 5 out of 10 fills half of 118, plus a fixed 20, which makes 79.
  EXPECT_FLOAT_EQ(LevelBarLength(forSale->BarForce), 5.0f / 10 * 118 + 20);
  // Four steps of 200 plus 5 give 805, one step more than the three rows listed.
  EXPECT_EQ(shop.List->ContentHeight, 200 * 4 + 5);
  EXPECT_EQ(GetText(shop.TextGold), CCommon::MoneyFormat(12500));

  // Buy sends no waiting popup, so a second press before the answer must not send again.
  Click(std::string(kPopups) + "/PopupCues/PanelShop/List/Content/CueItem/ButtonBuy", 2);
  EXPECT_EQ(SentCount(CCommon::MT_BIA_BUY_CUE), 1);
  shop.UpdateInfo(0);  // the answer rebuilds the tab
  Frames(30);
  Click(std::string(kPopups) + "/PopupCues/PanelShop/List/Content/CueItem/ButtonBuy");
  // The count is a running total, since sent is not cleared: one from the double press and one
  // after the rebuilt tab allowed buying again.
  EXPECT_EQ(SentCount(CCommon::MT_BIA_BUY_CUE), 2);

  // Touching highlights exactly one row.
  shop.OnTouchItem(3);
  int lit = 0;
  // Counting over all rows catches both a highlight that was never set and an old one left on.
  for (host::Object* row : shop.ItemList) lit += row->Find("BgSelected")->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(lit, 1);

  // Four tables: three in the first row and one below; the content height is 549.
  lobby.TableList.resize(4);
  for (int i = 0; i < 4; ++i) lobby.TableList[static_cast<std::size_t>(i)].Id = i;
  shop.UpdateInfo(1);
  EXPECT_EQ(shop.List->ContentHeight, 549);
  ASSERT_EQ(shop.ItemList.size(), 4u);
  // The fourth table wraps: it has the x of the first but a smaller y, which is lower on the
  // screen, while the third still shares the first one's y.
  EXPECT_EQ(shop.ItemList[3]->Position.x, shop.ItemList[0]->Position.x);
  EXPECT_LT(shop.ItemList[3]->Position.y, shop.ItemList[0]->Position.y);
  EXPECT_EQ(shop.ItemList[2]->Position.y, shop.ItemList[0]->Position.y);
}

TEST_F(HomeTest, ProfileShowsRatesAndAnEmptyHistory) {
  CLobbyClient& me = CLobby::Instance().Me;
  // 7 wins in 9 games are 77.8 percent, and the expected 77% shows that the rate is cut off, not
  // rounded.
  me.Win = 7;
  me.Total = 9;
  me.Elo = 1100;
  me.Followers = 12;
  H().ShowProfileInfo(0);
  Frames(30);
  PopupProfileController& p = *H().PopupProfile;
  EXPECT_EQ(GetText(p.Stat("WinRate")), "77%");
  EXPECT_EQ(GetText(p.Stat("WinRateNow")), "0%");
  EXPECT_EQ(GetText(p.Follower), "Followers: 12");
  EXPECT_EQ(GetText(p.LevelName), "Level: " + CCommon::GetLevelName(1));
  CLobby::Instance().HistoryList.clear();
  p.UpdateHistory();
  // With no rows only the fixed 5 remains, the same 5 that is added to the row heights of the
  // other lists.
  EXPECT_EQ(p.List->ContentHeight, 5);
  // UpdateHistory also switches the popup from the profile panel to the history panel.
  EXPECT_TRUE(IsShown(p.PanelHistory));
  EXPECT_FALSE(IsShown(p.PanelProfile));
}

TEST_F(HomeTest, RankingRowsFollowTheLastListAndCapAtTen) {
  CLobby& lobby = CLobby::Instance();
  lobby.RankingList = {User(1, "A", 1500), User(2, "B", 1400), User(3, "C", 1300)};
  H().ShowPopupRanking(1, 1);
  Frames(30);
  PopupRankingController& r = *H().PopupRanking;
  EXPECT_EQ(r.List->ShownRows, 3);
  EXPECT_TRUE(IsShown(r.BgCountry));
  EXPECT_TRUE(IsShown(r.ButtonThisSelected));
  auto* first = r.ItemList[0]->GetComponent<RankingItemController>();
  EXPECT_EQ(GetText(first->Rank), "1");
  EXPECT_TRUE(IsShown(first->Bg1));
  lobby.RankingList.clear();
  // Fourteen entries exceed the cap of ten, and the 80-letter names are far too wide for a row, so
  // both limits are really tested.
  for (int i = 0; i < 14; ++i) lobby.RankingList.push_back(User(i, std::string(80, 'X'), 1000 + i));
  H().ShowPopupRanking(1, 0);
  Frames(30);
  EXPECT_EQ(r.List->ShownRows, 10);
  // Ten rows of 76 plus 5 give 765; the four entries over the cap add no height.
  EXPECT_EQ(r.List->ContentHeight, 76 * 10 + 5);
  // The rows a player scrolls to all show; a long name stays inside its row.
  r.List->Scroll(10);
  EXPECT_TRUE(r.ItemList[9]->ActiveSelf());
  auto* last = r.ItemList[9]->GetComponent<RankingItemController>();
  EXPECT_LE(TextWidth(GetText(last->PlayerInfo->RealName), 22), 520);
}

TEST_F(HomeTest, QuestRowsShowProgressClaimOrCompleted) {
  CQuestInfo q;
  q.Id = "Win10";
  q.Name = "Win ten";
  q.Total = 10;
  q.Count = 3;
  q.Bonus = 1000;
  CLobby::Instance().QuestList = {q, q, q};
  // The three copies differ only here: the first stays at 3 of 10, the second reaches its total
  // and can be claimed, and the third is marked as received. Its count is still 3, so Completed
  // comes from Received alone.
  CLobby::Instance().QuestList[1].Count = 10;
  CLobby::Instance().QuestList[2].Received = 1;
  H().ShowPopupQuest();
  Frames(30);
  auto row = [this](int i) {
    return H().PopupQuest->ItemList[static_cast<std::size_t>(i)]->GetComponent<QuestItemController>();
  };
  EXPECT_TRUE(IsShown(row(0)->ButtonDo));
  EXPECT_FALSE(IsShown(row(0)->ButtonClaim));
  EXPECT_EQ(GetText(row(0)->BarLevel->Find("Text")), "3/10");
  EXPECT_TRUE(IsShown(row(1)->ButtonClaim));
  EXPECT_FALSE(IsShown(row(1)->BarLevel));
  EXPECT_EQ(GetText(row(2)->Desc), "Completed");
  EXPECT_FALSE(IsShown(row(2)->Bonus));
  // "Go" on a match quest closes the list and starts online play.
  row(0)->OnButtonDo();
  Frames(2);
  EXPECT_FALSE(H().PopupQuest->IsShown());
  EXPECT_EQ(SentCount(CCommon::MT_REQUEST_AUTO_JOIN_GAME), 1);
}

TEST_F(HomeTest, FriendsChallengeOnceAndSearchCountsCharactersAsTyped) {
  CLobbyClient idle = User(1, "Idle", 1000), playing = User(2, "Busy", 1000);
  idle.IsOnline = 1;
  playing.IsOnline = 1;
  playing.IsPlaying = 1;
  CLobby::Instance().FriendList = {idle, playing};
  H().ShowPopupFriends(0);
  Frames(30);
  PopupInviteFriend& f = *H().PopupFriends;
  auto* a = f.ItemList[0]->GetComponent<FriendItemController>();
  auto* b = f.ItemList[1]->GetComponent<FriendItemController>();
  EXPECT_FALSE(IsShown(b->Challenge));
  // The test stops here if the button is hidden, because the clicks below aim at its position.
  ASSERT_TRUE(IsShown(a->Challenge));
  engine.InputClick(engine.ScreenPositionOf(*a->Challenge));
  // The second click comes before any frame has run, so the first must already have blocked
  // another invitation.
  engine.InputClick(engine.ScreenPositionOf(*a->Challenge));
  Frames(1);
  EXPECT_EQ(SentCount(CCommon::MT_INVITE2), 1);
  EXPECT_FALSE(IsShown(a->Challenge));

  f.OnButtonFind();
  struct Case { std::string text; bool sends; };
  // Three characters are the minimum, and spaces count: "ab " is sent. Characters are counted, not
  // bytes: the third text is two accented letters in four bytes and is refused, while the fourth
  // has three letters in six bytes and is sent.
  const Case cases[] = {{"ab", false}, {"ab ", true}, {"\xC3\xA9\xC3\xA9", false}, {"\xC3\xA9\xC3\xA9\xC3\xA9", true}};
  for (const Case& c : cases) {
    sent.clear();
    f.Textbox->GetInputField()->Text = c.text;
    f.OnButtonFindFriends();
    EXPECT_EQ(SentCount(CCommon::MT_FIND_USERS), c.sends ? 1 : 0) << c.text;
    if (!c.sends) {
      EXPECT_EQ(PopupManager::Instance->PopupOk->ContentText(), kTextSearchTooShort);
    }
    // Closes whichever popup this case left open, the error or the waiting one, before the next
    // text is tried.
    Answer();
  }
}

TEST_F(HomeTest, RenameTrimsAndRefusesShortNames) {
  H().ShowProfileInfo(0);
  Frames(30);
  H().PopupProfile->OnButtonRename();
  Frames(30);
  PopupRenameController& r = *H().PopupProfile->PopupRename;
  // Six characters as typed but only two once trimmed. Unlike the friend search, a name does not
  // count its outer spaces.
  r.Textbox->GetInputField()->Text = "  ab  ";
  r.OnButtonChange();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(PopupManager::Instance->PopupOk->TitleText(), kTitleInvalidInput);
  // The popup stays open after the refusal, so the player can correct the name.
  EXPECT_TRUE(r.IsShown());
  Answer();
  r.Textbox->GetInputField()->Text = "  abc  ";
  r.OnButtonChange();
  // Pressed again with no answer in between; the count below shows that only the first press sent
  // a request.
  r.OnButtonChange();
  EXPECT_EQ(SentCount(CCommon::MT_RENAME), 1);
}

TEST_F(HomeTest, SettingsButtonsSwitchAndShowTheStoredState) {
  H().OnButtonSetting();
  Frames(30);
  PopupSettingController& s = *H().PopupSetting;
  EXPECT_TRUE(IsShown(s.ButtonMusicOn));
  // The button shows the present state, so pressing the On button turns the music off.
  Click(std::string(kPopups) + "/PopupSetting/ButtonMusicOn");
  EXPECT_EQ(soundSettings.music, 0);
  EXPECT_TRUE(IsShown(s.ButtonMusicOff));
  EXPECT_FALSE(IsShown(s.ButtonMusicOn));
  Click(std::string(kPopups) + "/PopupSetting/ButtonVibrateOn");
  Click(std::string(kPopups) + "/PopupSetting/ButtonVibrateOff");
  // Two presses bring the setting from 1 to 0 and back to 1, and just one of them buzzes.
  EXPECT_EQ(soundSettings.vibrate, 1);
  EXPECT_EQ(soundSettings.vibrations, 1);
}

TEST_F(HomeTest, HugeListsAndOddTextsStayInsideTheirRows) {
  CLobby& lobby = CLobby::Instance();
  for (int i = 0; i < 300; ++i) {
    CMailInfo m;
    m.Id = i;
    // Odd mails have a title far wider than a row. Even ones contain bytes that are never valid in
    // UTF-8 and a line break, so the few visible rows cover both kinds.
    m.Title = i % 2 ? std::string(400, 'W') : "bad\xFF\xFE bytes\nand lines";
    m.ReceivedTime = "today";
    lobby.MailList.push_back(m);
  }
  H().ShowPopupMail();
  Frames(30);
  PopupMailController& mail = *H().PopupMail;
  ASSERT_EQ(mail.ItemList.size(), 300u);
  int shown = 0;
  for (host::Object* row : mail.ItemList) {
    // Rows outside the viewport exist but are inactive; only the drawn ones are counted and
    // measured.
    if (!row->ActiveSelf()) continue;
    ++shown;
    const std::string title = GetText(row->Find("Title"));
    EXPECT_LE(TextWidth(title, 28), 560);
    // Cleaning the shown title again changes nothing, which proves it was already cleaned before
    // it was set.
    EXPECT_EQ(CleanText(title), title);
  }
  EXPECT_EQ(shown, 3);  // whole rows only

  // A featured match without players, and an invitation from a user with a missing avatar.
  CLobbyGame empty;
  lobby.LobbyGameList = {empty};
  H().UpdateHotGame();
  // The featured match has no first player, so pressing that player's card must not ask for
  // anyone's details.
  H().OnButtonUserInfo1();
  EXPECT_TRUE(sent.empty());
  H().ShowPopupInvitation(5, std::string(200, 'Z'), 9, "??", 1, "");
  Frames(2);
  EXPECT_TRUE(H().PopupInvitation->IsShown());
  EXPECT_LE(TextWidth(GetText(H().PopupInvitation->Text), 26), 560) << GetText(H().PopupInvitation->Text);
  // Nobody answers the invitation: it is still open after two frames and has closed by itself once
  // 11 more seconds have passed.
  engine.Advance(11);
  EXPECT_FALSE(H().PopupInvitation->IsShown());
}

// Needs no lobby or Home scene, so it runs on its own engine with one empty scene. The same card
// is updated twice to show what a second record changes and what it leaves alone.
TEST(PlayerCard, AvatarAndRankFollowTheRecord) {
  host::Engine engine;
  engine.RegisterScene("S", {{}, [](host::Scene&) {}});
  ASSERT_TRUE(engine.Start("S"));
  PlayerInfoController& card = MakePlayerCard(engine.ActiveScene()->Canvas(), "Card", {0, 0});
  CLobbyClient u = User(13, "Thirteen", -1);
  card.UpdateInfo(u);
  // User() also made 13 the avatar id, which is mapped onto one of the built-in pictures, here
  // number 4.
  EXPECT_EQ(card.Avatar->GetPicture()->Resource, "Avatars/avatar_4");
  // A negative Elo has a rank picture of its own, index 9, and hides the rank name.
  EXPECT_EQ(card.IconRank->ShownIndex(), 9);
  EXPECT_FALSE(IsShown(card.IconRank->Name));
  u.AvatarId = -1;  // no built-in picture and no social one: the previous picture stays
  u.Elo = 1001;
  card.UpdateInfo(u);
  EXPECT_EQ(card.Avatar->GetPicture()->Resource, "Avatars/avatar_4");
  // An Elo of 1001 gives index 1, while the home card with exactly 1000 shows index 0, so the
  // first step lies between the two.
  EXPECT_EQ(card.IconRank->ShownIndex(), 1);
}

}  // namespace
