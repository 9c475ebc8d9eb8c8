/*
 * Builds the profile, user-info and ranking popups in code and fills them from CLobby. Each Create
 * adds the children first and calls Awake after them, because Awake finds them by name and keeps
 * the pointers. A tab or row button sends a request through CPacketHandler if BeginRequest allows
 * it; the view changes later, when UpdateInfo or UpdateHistory copies the lobby data into the
 * labels. The two profile popups share ProfileView, BuildProfileFrame and the history list.
 * History rows are rebuilt at each fill, while the ten ranking rows are made once and reused.
 */
#include "screens/profile_popups.h"

#include "model/common.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "online/game_client.h"
#include "screens/home_popups.h"
#include "screens/player_card.h"

namespace screens {

namespace {

// Distance between row centres. A history row is 108 high, so 120 leaves a gap of 12; a ranking
// row is 70 high, so 76 leaves 6. Row positions and content heights are both computed from these.
constexpr float kHistoryPitch = 120, kRankingPitch = 76;
constexpr int kRankingRows = 10;
// Shared by the history and ranking requests, so both carry the same value.
constexpr int kAppId = 9;
const host::Vec2 kPanel{1120, 680};

// Row parts of the statistics label names. BuildProfileFrame joins column and row, so "Elo" and
// "Now" give "EloNow", and FillProfile finds the label by the same sum. A suffix changed here
// changes on both sides; the order must stay that of the arrays in FillProfile.
const char* kStatRows[3] = {"", "Now", "Last"};
const char* kStatRowNames[3] = {"All time", "Season", "Previous"};
// Column parts of the same names. FillProfile spells these out itself, so renaming one here means
// renaming it there too. Index 4, the rate, is the column drawn in green.
const char* kStatCols[5] = {"Win", "Lost", "Match", "Elo", "WinRate"};
const char* kStatColNames[5] = {"Wins", "Losses", "Games", "Elo", "Rate"};

// Falls back to the first cue for an id outside 1 to 34: 34 gives "Cues/cue_34", while 0 and 35
// both give "Cues/cue_1".
std::string CuePicture(int id) { return id >= 1 && id <= 34 ? "Cues/cue_" + std::to_string(id) : "Cues/cue_1"; }

// A tab is two buttons in one place: the grey one to press and a yellow twin, named with the
// suffix "Selected", for the open tab. The fill methods show one and hide the other.
void MakeTabPair(host::Object& o, const std::string& name, const std::string& caption, host::Vec2 pos,
                 std::function<void()> onClick, float width = 220) {
  MakeButton(o, name, caption, pos, {width, 60}, "UI/button_grey", std::move(onClick), 24);
  // The twin has an empty handler, so pressing the tab that is already open sends no request.
  MakeButton(o, name + "Selected", caption, pos, {width, 60}, "UI/button_yellow", {}, 24).SetActive(false);
}

// The child names must match those HistoryItemController::Awake looks up. WIN and LOSS share one
// place because UpdateInfo shows exactly one of them.
void BuildHistoryRow(host::Object& row) {
  MakePicture(row, "Bg", "UI/panel_small", {0, 0}, {1000, 108}, {0.85f, 0.9f, 1, 1});
  MakeLabel(row, "TextIndex", "", {-470, 0}, 26, colors::Gold, host::Align::Left, 50);
  MakePlayerCard(row, "PlayerInfo", {-200, 0}, ECardStyle::Compact, 400);
  MakeLabel(row, "Win", "WIN", {80, 0}, 28, colors::Green);
  MakeLabel(row, "Lost", "LOSS", {80, 0}, 28, colors::Red);
  MakeLabel(row, "TextEloAdd", "", {200, 0}, 26, colors::White, host::Align::Center, 110);
  MakeLabel(row, "TextTime", "", {470, 0}, 20, colors::Muted, host::Align::Right, 200);
  // The controller is attached only after the row is built, so the handler keeps the row's address
  // and looks the controller up at the moment of the press.
  host::Object* item = &row;
  // Centred on the row and as large as its Bg picture: x runs from -500 to 500, y from -54 to 54.
  row.HitArea = host::Rect{-500, -54, 1000, 108};
  row.AddButton([item] {
    if (auto* c = item->GetComponent<HistoryItemController>()) c->OnButtonUserInfo();
  });
}

// Both striped backgrounds are made for each row, and RankingItemController::UpdateInfo picks one
// by rank. The other names here are looked up in that controller's Awake.
void BuildRankingRow(host::Object& row) {
  MakePicture(row, "Bg1", "UI/panel_small", {0, 0}, {900, 70}, {0.82f, 0.88f, 1, 1});
  MakePicture(row, "Bg2", "UI/panel_small", {0, 0}, {900, 70}, {0.66f, 0.74f, 0.9f, 1});
  MakePicture(row, "BgSelected", "UI/panel_small", {0, 0}, {900, 70}, colors::Gold).SetActive(false);
  MakeLabel(row, "Rank", "", {-400, 0}, 30, colors::Gold, host::Align::Center, 70);
  MakePlayerCard(row, "PlayerInfo", {-80, 0}, ECardStyle::Compact, 520);
  MakeLabel(row, "RankName", "", {345, 0}, 20, colors::White, host::Align::Center, 190);
  host::Object* item = &row;
  row.HitArea = host::Rect{-450, -35, 900, 70};
  row.AddButton([item] {
    if (auto* c = item->GetComponent<RankingItemController>()) c->OnButtonUserInfo();
  });
}

// The profile layout shared by both profile popups; isMe adds rename, avatar and help.
void BuildProfileFrame(ProfileView& p, bool isMe, std::function<void()> onProfile, std::function<void()> onHistory,
                       std::function<void()> onHelp) {
  // Must run before the popup's Awake, which searches for the names given here. The handlers come
  // in as functions because the two popups send different requests from the same buttons.
  host::Object& o = p.GetObject();
  if (p.Title) p.Title->Position = {0, 296, 0};
  MakeTabPair(o, "ButtonProfile", "Profile", {-130, 230}, std::move(onProfile));
  MakeTabPair(o, "ButtonHistory", "History", {130, 230}, std::move(onHistory));

  host::Object& prof = o.AddChild("PanelProfile");
  prof.Position = {0, -40, 0};
  MakePanel(prof, "CardBg", {-290, 130}, {480, 150}, {0.8f, 0.86f, 1, 1});
  MakePlayerCard(prof, "PlayerInfo", {-290, 130}, ECardStyle::Wide, 440);
  MakeLabel(prof, "LevelName", "", {-510, 30}, 24, colors::Gold, host::Align::Left, 440);
  MakeLabel(prof, "Follower", "", {-510, -6}, 22, colors::Muted, host::Align::Left, 440);
  MakeButton(prof, "ButtonHelp", "Rules", {-130, -60}, {150, 52}, "UI/button_grey", std::move(onHelp), 20);
  (void)isMe;

  // The cue in use.
  MakePanel(prof, "CueBg", {-290, -180}, {480, 180}, {0.8f, 0.86f, 1, 1});
  MakeLabel(prof, "CueName", "", {-510, -108}, 24, colors::White, host::Align::Left, 440);
  MakePicture(prof, "CueImage", "Cues/cue_1", {-290, -140}, {430, 13});
  const char* bars[] = {"CueForce", "CueAim", "CueSpin", "CueTime"};
  const char* names[] = {"Force", "Aim", "Spin", "Time"};
  // Two bars per line: i % 2 picks the column and i / 2 the line. For i = 3 that gives x = -210
  // and y = -221, with the caption at -280 and the bar at -138.
  for (int i = 0; i < 4; ++i) {
    float x = -440.0f + 230.0f * static_cast<float>(i % 2), y = -185.0f - 36.0f * static_cast<float>(i / 2);
    MakeLabel(prof, std::string("Label") + names[i], names[i], {x - 70, y}, 18, colors::Muted, host::Align::Left);
    MakeLevelBar(prof, bars[i], {x + 72, y}, i == 0 ? colors::Red : (i == 1 ? colors::Green : colors::Gold));
  }

  // The statistics grid: three periods by five figures.
  MakePanel(prof, "StatsBg", {250, 20}, {560, 420}, {0.8f, 0.86f, 1, 1});
  // Head and figure use the same x, 120 + 80 * c, so the columns line up from 120 to 440.
  for (int c = 0; c < 5; ++c)
    MakeLabel(prof, std::string("Head") + kStatCols[c], kStatColNames[c], {120.0f + 80.0f * c, 170}, 18, colors::Muted,
              host::Align::Center, 78);
  // Rows go down by 110: y is 100, -10 and -120 for the three periods.
  for (int r = 0; r < 3; ++r) {
    float y = 100.0f - 110.0f * r;
    MakeLabel(prof, std::string("Period") + kStatRowNames[r], kStatRowNames[r], {-20, y}, 20, colors::White,
              host::Align::Left, 120);
    for (int c = 0; c < 5; ++c)
      MakeLabel(prof, std::string(kStatCols[c]) + kStatRows[r], "0", {120.0f + 80.0f * c, y}, 24,
                c == 4 ? colors::Green : colors::White, host::Align::Center, 78);
  }

  host::Object& hist = o.AddChild("PanelHistory");
  hist.Position = {0, -60, 0};
  MakeScrollList(hist, "List", {0, 0}, {1040, 480}, kHistoryPitch);
  MakeLabel(hist, "Empty", "", {0, 0}, 24, colors::Muted);
  // The profile tab is the one first seen; FillHistory and FillProfile swap the panels afterwards.
  hist.SetActive(false);
}

}  // namespace

std::string WinRate(int Win, int Total) {
  // The product is taken in long long, since Win * 100 passes the int range from about 21.5
  // million wins. Division truncates: 2 of 3 gives 200 / 3 = 66, shown as "66%". A zero or
  // negative Total skips the division.
  int rate = Total > 0 ? static_cast<int>(static_cast<long long>(Win) * 100 / Total) : 0;
  return std::to_string(rate) + "%";
}

void RequestUserInfoOnce(int AccountId) {
  // BeginRequest decides whether a new request may start; when it refuses, the press is dropped
  // and not queued.
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestUserInfo(AccountId);
}

// ---- Rows ----

void HistoryItemController::Awake() {
  // Takes the pointers once, so UpdateInfo needs no search. BuildHistoryRow has to have filled the
  // row by then.
  host::Object& o = GetObject();
  TextIndex = o.Find("TextIndex");
  TextEloAdd = o.Find("TextEloAdd");
  TextTime = o.Find("TextTime");
  Win = o.Find("Win");
  Lost = o.Find("Lost");
  if (host::Object* c = o.Find("PlayerInfo")) PlayerInfo = c->GetComponent<PlayerInfoController>();
}

// Index is the number shown to the user and starts at 1. The opponent's id is kept because a later
// press on the row asks for that account.
void HistoryItemController::UpdateInfo(const CHistory& h, int Index) {
  AccountId = h.OpponentId;
  screens::SetText(TextIndex, std::to_string(Index));
  const long long add = static_cast<long long>(h.EloAdd);
  // std::to_string writes a minus but no plus, so the plus is added for gains alone: 12 becomes
  // "+12", -8 stays "-8" and 0 stays "0".
  screens::SetText(TextEloAdd, (add > 0 ? "+" : "") + std::to_string(add));
  // The two tests are opposites, so one label is shown for whatever WinType holds; zero counts as
  // a loss.
  SetShown(Win, h.WinType > 0);
  SetShown(Lost, h.WinType <= 0);
  // The player card is filled from a CGameClient, so the fields of the history record are copied
  // into a temporary one.
  CGameClient seat;
  seat.ClientId = -1;  // a past opponent is never the signed-in user's live seat
  seat.RealName = h.OpponentName;
  seat.Elo = h.Elo;
  seat.FbAccount = h.FbAccount;
  seat.FbId = h.FbId;
  seat.CountryCode = h.CountryCode;
  seat.AvatarId = h.AvatarId;
  if (PlayerInfo) PlayerInfo->UpdateInfo(seat);
  screens::SetText(TextTime, h.Time);
}

void HistoryItemController::OnButtonUserInfo() { RequestUserInfoOnce(AccountId); }

void RankingItemController::Awake() {
  host::Object& o = GetObject();
  BgSelected = o.Find("BgSelected");
  Rank = o.Find("Rank");
  RankName = o.Find("RankName");
  Bg1 = o.Find("Bg1");
  Bg2 = o.Find("Bg2");
  if (host::Object* c = o.Find("PlayerInfo")) PlayerInfo = c->GetComponent<PlayerInfoController>();
}

// Called again on the same row whenever the ranking changes, so it sets each text and both
// backgrounds anew. The level name is derived from Elo and not read from the client record.
void RankingItemController::UpdateInfo(const CLobbyClient& Client, int Ranking) {
  AccountId = Client.AccountId;
  if (PlayerInfo) PlayerInfo->UpdateInfo(Client);
  screens::SetText(Rank, std::to_string(Ranking));
  screens::SetText(RankName, CCommon::GetLevelName(CCommon::GetLevelByElo(Client.Elo)));
  // Stripes by parity: ranks 1, 3 and 5 show Bg1, ranks 2, 4 and 6 show Bg2.
  SetShown(Bg1, Ranking % 2 == 1);
  SetShown(Bg2, Ranking % 2 == 0);
}

void RankingItemController::OnButtonUserInfo() { RequestUserInfoOnce(AccountId); }

// ---- Profile view ----

void ProfileView::Awake() {
  // Runs the base first, then looks up what BuildProfileFrame and the nested popups' Create calls
  // have added. A part that is not found leaves its pointer null, and the users of these pointers
  // test for that.
  PopupController::Awake();
  host::Object& o = GetObject();
  if (host::Object* c = o.Find("PanelProfile/PlayerInfo")) PlayerInfo = c->GetComponent<PlayerInfoController>();
  ButtonProfile = o.Find("ButtonProfile");
  ButtonProfileSelected = o.Find("ButtonProfileSelected");
  ButtonHistory = o.Find("ButtonHistory");
  ButtonHistorySelected = o.Find("ButtonHistorySelected");
  PanelProfile = o.Find("PanelProfile");
  PanelHistory = o.Find("PanelHistory");
  LevelName = o.Find("PanelProfile/LevelName");
  Follower = o.Find("PanelProfile/Follower");
  CueName = o.Find("PanelProfile/CueName");
  CueImage = o.Find("PanelProfile/CueImage");
  CueForce = o.Find("PanelProfile/CueForce");
  CueAim = o.Find("PanelProfile/CueAim");
  CueSpin = o.Find("PanelProfile/CueSpin");
  CueTime = o.Find("PanelProfile/CueTime");
  if (host::Object* l = o.Find("PanelHistory/List")) List = l->GetComponent<ScrollList>();
  // Only the own profile creates the rename and avatar popups; another user's popup adds just the
  // rules.
  if (host::Object* c = o.Find("PopupRename")) PopupRename = c->GetComponent<PopupRenameController>();
  if (host::Object* c = o.Find("PopupChangeAvatar")) PopupChangeAvatar = c->GetComponent<PopupChangeAvatarController>();
  if (host::Object* c = o.Find("PopupRule")) PopupRule = c->GetComponent<PopupRuleController>();
}

host::Object* ProfileView::Stat(const std::string& name) const { return GetObject().Find("PanelProfile/" + name); }

// The nested popups keep their own shown state, so they are hidden here; otherwise one left open
// would come back with the profile.
void ProfileView::OnShow() {
  if (PopupRename) PopupRename->Hide();
  if (PopupChangeAvatar) PopupChangeAvatar->Hide();
  if (PopupRule) PopupRule->Hide();
}

// Also switches to the profile tab, so the tab moves when data is filled in and not when the
// button is pressed. U supplies the figures in both cases; isMe only chooses how the player card
// is filled.
void ProfileView::FillProfile(const CLobbyClient& U, bool isMe) {
  SetShown(PanelProfile, true);
  SetShown(PanelHistory, false);
  SetShown(ButtonHistory, true);
  SetShown(ButtonHistorySelected, false);
  SetShown(ButtonProfile, false);
  SetShown(ButtonProfileSelected, true);
  if (PlayerInfo) {
    if (isMe) {
      PlayerInfo->UpdateInfo();
    } else {
      // Another user has no seat object at hand, so the card's fields are copied from the lobby
      // record, this time with the real ClientId.
      CGameClient seat;
      seat.ClientId = U.ClientId;
      seat.RealName = U.RealName;
      seat.Elo = U.Elo;
      seat.CountryCode = U.CountryCode;
      seat.AvatarId = U.AvatarId;
      seat.FbAccount = U.FbAccount;
      seat.FbId = U.FbId;
      PlayerInfo->UpdateInfo(seat);
    }
  }
  screens::SetText(LevelName, "Level: " + CCommon::GetLevelName(CCommon::GetLevelByElo(U.Elo)));
  // Each array follows the order of kStatRows: all time, this season, previous season. Row r = 1
  // thus writes WinNow into the label "WinNow", and the rate is computed from that same row's win
  // and total.
  const int win[3] = {U.Win, U.WinNow, U.WinLast}, lost[3] = {U.Lost, U.LostNow, U.LostLast};
  const int total[3] = {U.Total, U.TotalNow, U.TotalLast}, elo[3] = {U.Elo, U.EloNow, U.EloLast};
  for (int r = 0; r < 3; ++r) {
    screens::SetText(Stat(std::string("Win") + kStatRows[r]), std::to_string(win[r]));
    screens::SetText(Stat(std::string("Lost") + kStatRows[r]), std::to_string(lost[r]));
    screens::SetText(Stat(std::string("Match") + kStatRows[r]), std::to_string(total[r]));
    screens::SetText(Stat(std::string("Elo") + kStatRows[r]), std::to_string(elo[r]));
    screens::SetText(Stat(std::string("WinRate") + kStatRows[r]), WinRate(win[r], total[r]));
  }
  screens::SetText(Follower, "Followers: " + std::to_string(U.Followers));
  screens::SetText(CueName, U.CueInfo.Name);
  ShowLevel(CueForce, U.CueInfo.LevelForce, 10, false);
  ShowLevel(CueAim, U.CueInfo.LevelAim, 10, false);
  ShowLevel(CueSpin, U.CueInfo.LevelSpin, 10, false);
  ShowLevel(CueTime, U.CueInfo.LevelTime, 10, false);
  // An id outside 1 to 34 leaves the picture as it is, so the fallback in CuePicture is not
  // reached from here.
  if (CueImage && CueImage->GetPicture() && U.CueInfo.Id >= 1 && U.CueInfo.Id <= 34)
    CueImage->GetPicture()->Resource = CuePicture(U.CueInfo.Id);
}

// Switches to the history tab and rebuilds its rows from CLobby's HistoryList, in the order the
// list has them.
void ProfileView::FillHistory() {
  SetShown(PanelHistory, true);
  SetShown(PanelProfile, false);
  SetShown(ButtonHistory, false);
  SetShown(ButtonHistorySelected, true);
  SetShown(ButtonProfile, true);
  SetShown(ButtonProfileSelected, false);
  // ItemList holds plain pointers to the rows, so both are emptied together; old entries must not
  // outlive the rows they point to.
  if (List) List->Clear();
  ItemList.clear();
  if (!List || !List->Content) return;
  const auto& history = CLobby::Instance().HistoryList;
  int k = 1;
  for (const CHistory& h : history) {
    host::Object& row = List->Content->AddChild("HistoryItem");
    BuildHistoryRow(row);
    // k starts at 1 and rows hang down from the top edge by their centres: the first is at -60,
    // the second at -180. k grows only in the UpdateInfo call below, so position and shown number
    // use the same value.
    row.Position = {0, -kHistoryPitch * static_cast<float>(k - 1) - kHistoryPitch / 2, 0};
    auto& item = row.AddComponent<HistoryItemController>();
    ItemList.push_back(&row);
    item.UpdateInfo(h, k++);
  }
  // Five more than the rows need: 3 matches give 3 * 120 + 5 = 365. Layout comes after the height
  // and the rows are set.
  List->SetContentHeight(kHistoryPitch * static_cast<float>(history.size()) + 5);
  List->Layout();
  screens::SetText(GetObject().Find("PanelHistory/Empty"), history.empty() ? "No matches played yet" : "");
}

// ---- Own profile ----

PopupProfileController& PopupProfileController::Create(host::Object& parent) {
  // The order matters: frame, extra buttons and nested popups first, then Awake to collect them,
  // then Hide so that the popup starts closed.
  popups::PopupLayout l;
  l.PanelSize = kPanel;
  l.HasContent = false;
  auto& p = popups::CreatePopup<PopupProfileController>(parent, "PopupProfile", l);
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = "PROFILE";
  PopupProfileController* pp = &p;
  BuildProfileFrame(p, true, [pp] { pp->OnButtonProfile(); }, [pp] { pp->OnButtonHistory(); },
                    [pp] { pp->OnButtonHelp(); });
  // Dereferenced without a test, which relies on BuildProfileFrame having just added PanelProfile.
  host::Object& prof = *p.GetObject().Find("PanelProfile");
  MakeButton(prof, "ButtonRename", "Rename", {-460, -60}, {150, 52}, "UI/button", [pp] { pp->OnButtonRename(); }, 20);
  MakeButton(prof, "ButtonChangeAvatar", "Avatar", {-295, -60}, {150, 52}, "UI/button", [pp] { pp->OnButtonChangeAvatar(); }, 20);
  PopupRenameController::Create(p.GetObject());
  PopupChangeAvatarController::Create(p.GetObject());
  PopupRuleController::Create(p.GetObject());
  p.Awake();
  p.Hide();
  return p;
}

// ProfileView::Awake fills the pointers first, so the popup is ready before it is registered as
// Instance and as the network side's IPopupProfile.
void PopupProfileController::Awake() {
  ProfileView::Awake();
  RegisterInstance(this);
  popupProfileLink_.Register(this);
}

// Withdraws the link, so that the network side no longer holds a popup that is going away.
void PopupProfileController::OnDestroy() {
  popupProfileLink_.Reset();
}

void PopupProfileController::UpdateInfo() { FillProfile(CLobby::Instance().Me, true); }

void PopupProfileController::UpdateHistory() { FillHistory(); }

// Asks for fresh data even though Me is already in the lobby; the tab itself changes in
// FillProfile.
void PopupProfileController::OnButtonProfile() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestUserDetailInfo();
}

void PopupProfileController::OnButtonHistory() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestGameHistory(kAppId, CLobby::Instance().Me.AccountId);
}

void PopupProfileController::OnButtonHelp() {
  if (PopupRule) PopupRule->ShowFx();
}

void PopupProfileController::OnButtonRename() {
  if (PopupRename) PopupRename->ShowFx();
}

// Refreshes the avatar popup before it appears, so that it does not open with old content.
void PopupProfileController::OnButtonChangeAvatar() {
  if (!PopupChangeAvatar) return;
  PopupChangeAvatar->UpdateInfo();
  PopupChangeAvatar->ShowFx();
}

// ---- Another user ----

PopupUserInfoController& PopupUserInfoController::Create(host::Object& parent) {
  // Same order as for the own profile, but with the rules as the only nested popup and no rename
  // or avatar button.
  popups::PopupLayout l;
  l.PanelSize = kPanel;
  l.HasContent = false;
  auto& p = popups::CreatePopup<PopupUserInfoController>(parent, "PopupUserInfo", l);
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = "PLAYER";
  PopupUserInfoController* pp = &p;
  BuildProfileFrame(p, false, [pp] { pp->OnButtonProfile(); }, [pp] { pp->OnButtonHistory(); },
                    [pp] { pp->OnButtonHelp(); });
  PopupRuleController::Create(p.GetObject());
  p.Awake();
  p.Hide();
  return p;
}

void PopupUserInfoController::Awake() {
  ProfileView::Awake();
  RegisterInstance(this);
  popupUserInfoLink_.Register(this);
}

void PopupUserInfoController::OnDestroy() {
  popupUserInfoLink_.Reset();
}

// Type 0 is the profile and 1 the history; another value changes nothing. The profile is read from
// the lobby's Client, the history from the same HistoryList the own profile uses.
void PopupUserInfoController::UpdateInfo(int Type) {
  if (Type == 0) FillProfile(CLobby::Instance().Client, false);
  else if (Type == 1) FillHistory();
}

// Both tabs ask about the account in the lobby's Client, which is the one FillProfile shows here.
void PopupUserInfoController::OnButtonProfile() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestUserInfo(CLobby::Instance().Client.AccountId);
}

void PopupUserInfoController::OnButtonHistory() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestGameHistory(kAppId, CLobby::Instance().Client.AccountId);
}

void PopupUserInfoController::OnButtonHelp() {
  if (PopupRule) PopupRule->ShowFx();
}

// ---- Ranking ----

PopupRankingController& PopupRankingController::Create(host::Object& parent) {
  popups::PopupLayout l;
  l.PanelSize = {1000, 680};
  l.HasContent = false;
  auto& p = popups::CreatePopup<PopupRankingController>(parent, "PopupRanking", l);
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = "RANKING";
  host::Object& o = p.GetObject();
  if (p.Title) p.Title->Position = {0, 296, 0};
  PopupRankingController* pp = &p;
  MakeLabel(o, "BgWorld", "World", {-400, 296}, 24, colors::Muted, host::Align::Left);
  MakeLabel(o, "BgCountry", "Your country", {-400, 296}, 24, colors::Muted, host::Align::Left);
  MakeTabPair(o, "ButtonThis", "This season", {-320, 230}, [pp] { pp->OnButtonThis(); }, 200);
  MakeTabPair(o, "ButtonLast", "Last season", {-110, 230}, [pp] { pp->OnButtonLast(); }, 200);
  MakeTabPair(o, "ButtonLife", "All time", {100, 230}, [pp] { pp->OnButtonLife(); }, 200);
  MakeButton(o, "ButtonWorld", "World", {285, 230}, {140, 60}, "UI/button", [pp] { pp->OnButtonWorld(); }, 22);
  MakeButton(o, "ButtonCountry", "Country", {420, 230}, {120, 60}, "UI/button", [pp] { pp->OnButtonCountry(); }, 22);
  ScrollList& list = MakeScrollList(o, "List", {0, -60}, {920, 456}, kRankingPitch);
  // The ten rows are made once, in rank order. Awake collects them in that same order, so row i
  // later shows rank i + 1.
  for (int i = 0; i < kRankingRows; ++i) {
    host::Object& row = list.Content->AddChild("RankingItem" + std::to_string(i));
    BuildRankingRow(row);
    row.Position = {0, -kRankingPitch * static_cast<float>(i) - kRankingPitch / 2, 0};
    row.AddComponent<RankingItemController>();
  }
  MakeLabel(o, "Empty", "", {0, -60}, 24, colors::Muted);
  p.Awake();
  p.Hide();
  return p;
}

void PopupRankingController::Awake() {
  PopupController::Awake();
  RegisterInstance(this);
  host::Object& o = GetObject();
  if (host::Object* l = o.Find("List")) List = l->GetComponent<ScrollList>();
  // Cleared first, so that a repeated Awake would not list the rows twice.
  ItemList.clear();
  if (List && List->Content)
    for (std::size_t i = 0; i < List->Content->ChildCount(); ++i) ItemList.push_back(&List->Content->Child(i));
  BgWorld = o.Find("BgWorld");
  BgCountry = o.Find("BgCountry");
  ButtonThis = o.Find("ButtonThis");
  ButtonLast = o.Find("ButtonLast");
  ButtonLife = o.Find("ButtonLife");
  ButtonThisSelected = o.Find("ButtonThisSelected");
  ButtonLastSelected = o.Find("ButtonLastSelected");
  ButtonLifeSelected = o.Find("ButtonLifeSelected");
}

// The only place where Type and Location change. Ask merely sends its arguments, so a refused or
// unanswered request leaves the shown tab and the stored choice alone.
void PopupRankingController::UpdateInfo(int NewType, int NewLocation) {
  Type = NewType;
  Location = NewLocation;
  UpdateInfo();
}

// Redraws from the stored Type, Location and the lobby's RankingList without sending a request.
void PopupRankingController::UpdateInfo() {
  SetShown(BgCountry, Location != 0);
  SetShown(BgWorld, Location == 0);
  for (host::Object* b : {ButtonThis, ButtonLast, ButtonLife}) SetShown(b, true);
  for (host::Object* b : {ButtonThisSelected, ButtonLastSelected, ButtonLifeSelected}) SetShown(b, false);
  // The values do not follow the button order: 0 is last season, 1 this season and 2 all time, as
  // OnButtonLast, OnButtonThis and OnButtonLife send them.
  if (Type == 0) SetShown(ButtonLast, false), SetShown(ButtonLastSelected, true);
  else if (Type == 1) SetShown(ButtonThis, false), SetShown(ButtonThisSelected, true);
  else if (Type == 2) SetShown(ButtonLife, false), SetShown(ButtonLifeSelected, true);
  const auto& list = CLobby::Instance().RankingList;
  // At most ten are shown: a list of 25 gives n = 10, a list of 4 gives n = 4.
  const int n = static_cast<int>(std::min<std::size_t>(list.size(), kRankingRows));
  for (int i = 0; i < n && i < static_cast<int>(ItemList.size()); ++i) {
    host::Object* row = ItemList[static_cast<std::size_t>(i)];
    row->Position = {0, -kRankingPitch * static_cast<float>(i) - kRankingPitch / 2, 0};
    if (auto* c = row->GetComponent<RankingItemController>()) c->UpdateInfo(list[static_cast<std::size_t>(i)], i + 1);
  }
  // Tells the list how many rows are in use, goes back to the top and sizes the content; 4 players
  // give 76 * 4 + 5 = 309.
  if (List) {
    List->ShownRows = n;
    List->Offset = 0;
    List->SetContentHeight(kRankingPitch * static_cast<float>(n) + 5);
    List->Layout();
  }
  screens::SetText(GetObject().Find("Empty"), n == 0 ? "No players ranked yet" : "");
  gate_.Release();
}

// PlayButton runs even when BeginRequest then refuses the request.
void PopupRankingController::Ask(int NewType, int NewLocation) {
  PlayButton();
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestTopUsers(kAppId, NewType, NewLocation);
}

}  // namespace screens
