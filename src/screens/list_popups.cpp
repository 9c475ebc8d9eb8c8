/*
 * Builds and fills the list popups of the home screen (mail, quests, friends and search, live
 * matches) and the match card that the home screen uses as well. Each Create builds the fixed
 * parts, then calls Awake to find them by name, and hides the popup. Each UpdateInfo destroys the
 * old rows and makes new ones from the CLobby lists, so those must be filled first. A row gets its
 * children before its controller, keeps a copy of the data its buttons need, and sends the packets
 * itself.
 */
#include "screens/list_popups.h"

#include "host/input.h"
#include "model/common.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "screens/home_popups.h"
#include "screens/player_card.h"
#include "screens/profile_popups.h"
#include "screens/screen_links.h"

namespace screens {

namespace {

constexpr int kAppId = 9;
// Distance from one row's centre to the next. It has to exceed the height of the row's background
// (136 against 150, 68 against 74, 108 against 120), or rows would touch.
constexpr float kMailPitch = 150, kQuestPitch = 150, kFriendPitch = 74, kMatchPitch = 120;
const host::Vec2 kPanel{1080, 660};
const host::Vec2 kList{1000, 480};

// HasContent is turned off because each popup here adds its own list and labels.
popups::PopupLayout ListLayout() {
  popups::PopupLayout l;
  l.PanelSize = kPanel;
  l.HasContent = false;
  return l;
}

void Titled(popups::PopupController& p, const char* title) {
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = title;
  if (p.Title) p.Title->Position = {0, 286, 0};
}

// Finds the controller at click time. The row's buttons are built before the controller is added,
// so their lambdas can hold only the row's address; the callers test for null.
template <class Row>
Row* RowOf(host::Object* o) {
  return o ? o->GetComponent<Row>() : nullptr;
}

// Rows hang downwards from the top of the content, each centred in its slot: with a pitch of 150,
// row 0 is at -75 and row 1 at -225.
host::Object& AddRow(ScrollList& list, const std::string& name, float pitch, int k) {
  host::Object& row = list.Content->AddChild(name);
  row.Position = {0, -pitch * static_cast<float>(k) - pitch / 2, 0};
  return row;
}

// Sets the scroll range once all rows are in: three rows of 150 give a height of 455, the extra 5
// being a little space at the end. It must use the same pitch as AddRow, or the last rows could
// not be reached.
void Finish(ScrollList& list, float pitch, std::size_t n) {
  list.SetContentHeight(pitch * static_cast<float>(n) + 5);
  list.Layout();
}

}  // namespace

// ---- Live-match card ----

MatchItemController& MakeMatchItem(host::Object& parent, const std::string& name, host::Vec2 pos, float width) {
  // The one builder for both forms of the card. The featured match passes a width of 620 and gets
  // the narrow form, the list passes 960 and gets the wide one. Child names are the same in both,
  // so MatchItemController need not know which it has.
  host::Object& card = parent.AddChild(name);
  card.Position = {pos.x, pos.y, 0};
  // A wide card (a list row) puts everything on one line; a narrow one (the featured match) puts
  // the players above the viewers and the watch button.
  const bool wide = width >= 900;
  const float height = wide ? 108 : 160;
  MakePicture(card, "Bg", "UI/panel_small", {0, 0}, {width, height}, {0.85f, 0.9f, 1, 1});
  // Wide: [player 1][VS and viewers][player 2][watch]; narrow: the two players side by side.
  const float cardWidth = wide ? (width - 330) / 2 : (width - 80) / 2;
  // Left edge, margin of 20, first player, then half of the 130-wide VS column: at 960 this is
  // -480 + 20 + 315 + 65 = -80. The narrow card keeps VS in the middle.
  const float versusX = wide ? -width / 2 + 20 + cardWidth + 65 : 0;
  const float playersY = wide ? 0 : 28;
  host::Object* c = &card;
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    // Places the players on either side of VS. At 960 the centres are -302.5 and 142.5, so the
    // second ends at 300, clear of the button that starts at 330. At 620 they are -155 and 155,
    // leaving 20 free on each side of the centre.
    const float x = wide ? versusX + side * (65 + cardWidth / 2) : side * (cardWidth / 2 + 20);
    PlayerInfoController& pl =
        MakePlayerCard(card, "Player" + std::to_string(i + 1), {x, playersY}, ECardStyle::Compact, cardWidth);
    pl.GetObject().HitArea = host::Rect{-cardWidth / 2, -40, cardWidth, 80};
    // Captures the card and a copy of the index, not the controller, which is added only at the
    // end of this function.
    pl.GetObject().AddButton([c, i] {
      if (auto* m = c->GetComponent<MatchItemController>()) i == 0 ? m->OnButtonPlayer1() : m->OnButtonPlayer2();
    });
  }
  MakeLabel(card, "Versus", "VS", {versusX, playersY + (wide ? 12.0f : 0.0f)}, 28, colors::Gold);
  if (wide) {
    MakeLabel(card, "TextViewer", "0", {versusX, -24}, 16, colors::Muted, host::Align::Center, 126);
    MakeButton(card, "ButtonWatch", "Watch", {width / 2 - 80, 0}, {140, 56}, "UI/button_green", [c] {
      if (auto* m = c->GetComponent<MatchItemController>()) m->OnButtonWatch();
    }, 22);
  } else {
    MakePicture(card, "Line", "UI/bar_back", {0, -24}, {width - 40, 3}, {1, 1, 1, 0.25f});
    MakeLabel(card, "TextViewer", "0", {-width / 2 + 24, -52}, 20, colors::Muted, host::Align::Left, width / 2);
    MakeButton(card, "ButtonWatch", "Watch", {width / 2 - 90, -52}, {150, 50}, "UI/button_green", [c] {
      if (auto* m = c->GetComponent<MatchItemController>()) m->OnButtonWatch();
    }, 22);
  }
  // Added last, so that the players and the viewer label are there for Awake to find.
  return card.AddComponent<MatchItemController>();
}

void MatchItemController::Awake() {
  // The names follow those given in MakeMatchItem: index 0 is "Player1" and index 1 is "Player2".
  for (int i = 0; i < 2; ++i)
    if (host::Object* p = GetObject().Find("Player" + std::to_string(i + 1)))
      PlayerList[i] = p->GetComponent<PlayerInfoController>();
  TextViewer = GetObject().Find("TextViewer");
}

void MatchItemController::UpdateInfo(const CLobbyGame& Game, int) {
  // Keeps a copy, so the buttons still act on the game that is shown even if the lobby list is
  // replaced afterwards.
  LobbyGame = Game;
  HasGame = true;
  TableId = Game.TableId;
  screens::SetText(TextViewer, std::to_string(Game.CountViewer) + " watching");
  // Shows at most two players, as the card has two places. If a game lists fewer, the other place
  // is not written to.
  for (std::size_t i = 0; i < Game.ClientList.size() && i < 2; ++i)
    if (PlayerList[i]) PlayerList[i]->UpdateInfo(Game.ClientList[i]);
}

void MatchItemController::OnButtonPlayer(std::size_t i) {
  // Before the first UpdateInfo there is no game to ask about, and a listed game may have fewer
  // players than the card has places.
  if (!HasGame || i >= LobbyGame.ClientList.size()) return;
  RequestUserInfoOnce(LobbyGame.ClientList[i].AccountId);
}

void MatchItemController::OnButtonWatch() {
  if (!HasGame) return;
  PlayButton();
  if (!BeginRequest()) return;
  // The server seats nobody at a full table: the join makes this client a spectator.
  CPacketHandler::Instance().RequestJoinGame(TableId);
}

// ---- Rows ----

void ItemMailController::Awake() {
  Title = GetObject().Find("Title");
  TextTime = GetObject().Find("TextTime");
  Notify = GetObject().Find("Notify");
}

// The id is kept for OnButtonView. The list carries only title, time and read mark; the text is
// asked for when the mail is opened.
void ItemMailController::UpdateInfo(const CMailInfo& Mail, int) {
  Id = Mail.Id;
  screens::SetText(Title, Mail.Title);
  screens::SetText(TextTime, Mail.ReceivedTime);
  SetShown(Notify, !Mail.IsRead);
}

void ItemMailController::OnButtonView() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestGetMessage(Id);
}

void QuestItemController::Awake() {
  host::Object& o = GetObject();
  Name = o.Find("Name");
  Desc = o.Find("Desc");
  Bonus = o.Find("Bonus");
  TextBonus1 = o.Find("Bonus/TextBonus1");
  ButtonClaim = o.Find("ButtonClaim");
  ButtonDo = o.Find("ButtonDo");
  BarLevel = o.Find("BarLevel");
}

// Puts the row in one of three states: received (only "Completed"), in progress (bar and "Go"), or
// ready ("Claim"). The two buttons share one spot, so each path shows at most one of them.
void QuestItemController::UpdateInfo(const CQuestInfo& q, int) {
  QuestId = q.Id;
  screens::SetText(Name, q.Name);
  screens::SetText(Desc, q.Desc);
  // Hidden up front, so only the in-progress branch has to bring it back.
  SetShown(ButtonDo, false);
  // Received is checked before the counts, since a quest already paid out also has its count
  // complete and would otherwise offer the claim again.
  if (q.Received == 1) {
    SetShown(ButtonClaim, false);
    SetShown(Bonus, false);
    screens::SetText(Desc, "Completed");
    SetShown(BarLevel, false);
    return;
  }
  SetShown(Bonus, true);
  screens::SetText(TextBonus1, CCommon::MoneyFormat(q.Bonus));
  // With 3 of 10 done the bar shows progress and "Go" is offered; at 10 of 10 the values are equal
  // and "Claim" takes its place.
  if (q.Count != q.Total) {
    SetShown(BarLevel, true);
    ShowLevel(BarLevel, q.Count, q.Total, true);
    SetShown(ButtonClaim, false);
    SetShown(ButtonDo, true);
  } else {
    SetShown(ButtonClaim, true);
    SetShown(BarLevel, false);
  }
}

void QuestItemController::OnButtonClaim() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestClaimQuest(QuestId);
}

// Sends the player to where the quest can be done, chosen by its id. The quest popup closes before
// the branch, so the shop or a game does not open beneath it. An id that matches nothing just
// closes the popup.
void QuestItemController::OnButtonDo() {
  const std::string id = QuestId;  // closing the popup may rebuild the rows
  // These two are reported to the server straight away, without BeginRequest and before the
  // platform call, so the report does not wait for what the player does there.
  if (id == "InviteFriend" || id == "LikeFanpage") CPacketHandler::Instance().RequestDoQuest(id);
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ClosePopupQuest();
  if (id == "FirstMatch" || id == "Win10") {
    // The gate applies only to joining a game; the other branches open something locally and begin
    // no request here.
    if (BeginRequest()) CPacketHandler::Instance().RequestAutoJoinGame(kAppId);
  } else if (id == "BuyGold") {
    if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupShop(2);
  } else if (id == "InviteFriend") {
    platform_calls::InviteFBFriends();
  } else if (id == "LikeFanpage") {
    platform_calls::Fanpage();
  } else if (id == "LinkFB") {
    // Nothing to do unless FbAccount is 0; in other cases the tap only closes the quests.
    if (CLobby::Instance().Me.FbAccount == 0) platform_calls::ConnectFB();
  }
}

void FriendItemController::Awake() {
  host::Object& o = GetObject();
  STT = o.Find("STT");
  Challenge = o.Find("Challenge");
  Unfollow = o.Find("Unfollow");
  Follow = o.Find("Follow");
  Bg1 = o.Find("Bg1");
  Bg2 = o.Find("Bg2");
  // Which children exist depends on the kind of row: search rows have "Follow", friend rows have
  // "Challenge" and "Unfollow". The missing ones stay null.
  if (host::Object* c = o.Find("PlayerInfo")) PlayerInfo = c->GetComponent<PlayerInfoController>();
}

// Even indexes show Bg1 and odd ones Bg2, which gives the stripes. The number shown counts from 1,
// so index 0 reads "1".
void FriendItemController::UpdateInfo(const CLobbyClient& Client, int Index) {
  Friend = Client;
  SetShown(Bg1, Index % 2 == 0);
  SetShown(Bg2, Index % 2 != 0);
  screens::SetText(STT, std::to_string(Index + 1));
  if (PlayerInfo) PlayerInfo->UpdateInfo(Client);
  // A friend can be challenged only while online and not already playing. Search rows have no such
  // button, so a null pointer is passed here for them.
  SetShown(Challenge, Client.IsOnline == 1 && Client.IsPlaying != 1);
}

void FriendItemController::OnButtonUserInfo() { RequestUserInfoOnce(Friend.AccountId); }

void FriendItemController::OnButtonUnfollow() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestRemoveFriend(Friend.AccountId);
}

void FriendItemController::OnButtonFollow() {
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestAddFriend(Friend.AccountId, 1);
}

void FriendItemController::OnButtonChallenge() {
  // The button's visibility doubles as the state: it is hidden after sending, so a second tap
  // stops here. Rebuilding the list makes new rows and decides afresh whether it shows.
  if (!IsShown(Challenge)) return;  // one invitation per shown button
  CPacketHandler::Instance().RequestInvite2(Friend.AccountId, kAppId);
  SetShown(Challenge, false);
}

// ---- Popups ----

void ListPopupBase::Awake() {
  PopupController::Awake();
  // Finds the list at any depth. PopupInviteFriend has two lists and sets its own by full path
  // afterwards.
  if (host::Object* l = GetObject().FindDeep("List")) List = l->GetComponent<ScrollList>();
}

// ItemList is emptied together with the rows, so no pointer to a destroyed row remains for the
// next call. A null list is allowed: the rows still go.
void ListPopupBase::ClearRows(ScrollList* list) {
  for (host::Object* row : ItemList) row->Destroy();
  ItemList.clear();
  if (list) list->Clear();
}

PopupMailController& PopupMailController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupMailController>(parent, "PopupMail", ListLayout());
  Titled(p, "MAIL");
  MakeScrollList(p.GetObject(), "List", {0, -30}, kList, kMailPitch);
  MakeLabel(p.GetObject(), "Empty", "", {0, -30}, 24, colors::Muted);
  // The message popup is a child of the mail popup and must exist before Awake, which looks for it
  // by name.
  PopupMessageController::Create(p.GetObject());
  // Called only after the children are built, since it finds them by name; hiding comes last. The
  // other Create functions keep the same order.
  p.Awake();
  p.Hide();
  return p;
}

void PopupMailController::Awake() {
  ListPopupBase::Awake();
  if (host::Object* m = GetObject().Find("PopupMessage")) PopupMessage = m->GetComponent<PopupMessageController>();
  // Lets a mail's text arrive through the link once this popup exists; OnDestroy withdraws it.
  popupMailLink_.Register(this);
}

void PopupMailController::OnDestroy() {
  popupMailLink_.Reset();
}

// Rebuilds the whole list on each call, so repeated calls do not add rows twice. Old rows are
// cleared before the list is checked.
void PopupMailController::UpdateInfo() {
  ClearRows(List);
  if (!List || !List->Content) return;
  const auto& mails = CLobby::Instance().MailList;
  int k = 0;
  for (const CMailInfo& m : mails) {
    host::Object& row = AddRow(*List, "MailItem", kMailPitch, k);
    MakePicture(row, "Bg", "UI/panel_small", {0, 0}, {960, 136}, {0.85f, 0.9f, 1, 1});
    MakePicture(row, "Icon", "UI/icon_chat", {-420, 0}, {56, 56});
    MakePicture(row, "Notify", "UI/badge", {-395, 28}, {24, 24}, colors::Red);
    MakeLabel(row, "Title", "", {-370, 20}, 28, colors::White, host::Align::Left, 560);
    MakeLabel(row, "TextTime", "", {-370, -24}, 20, colors::Muted, host::Align::Left, 560);
    // Captured by address because the loop's references change with each mail; RowOf then finds
    // the controller of this one row.
    host::Object* r = &row;
    MakeButton(row, "ButtonView", "Read", {370, 0}, {180, 64}, "UI/button", [r] {
      if (auto* c = RowOf<ItemMailController>(r)) c->OnButtonView();
    });
    // UpdateInfo writes into labels that Awake finds, so the row has to be complete before the
    // component is added.
    row.AddComponent<ItemMailController>().UpdateInfo(m, k++);
    ItemList.push_back(&row);
  }
  Finish(*List, kMailPitch, mails.size());
  // The text is also cleared when there are mails, or the message from an earlier empty list would
  // stay on top of them.
  screens::SetText(GetObject().Find("Empty"), mails.empty() ? "Your mailbox is empty" : "");
}

void PopupMailController::ShowPopupMessage(const std::string& Txt) {
  if (!PopupMessage) return;
  // A mail shows up to 500 characters.
  std::string text = CleanText(Txt);
  std::size_t chars = 0, cut = 0;
  // Walks the UTF-8 text one character at a time so that the cut falls between characters. The
  // first byte tells the length: below 0x80 one byte, from 0xF0 four, from 0xE0 three, else two.
  // 600 plain letters are cut at byte 500; 500 three-byte characters keep all 1500 bytes.
  for (; cut < text.size() && chars < 500; ++chars) {
    unsigned char c = static_cast<unsigned char>(text[cut]);
    cut += c < 0x80 ? 1 : (c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2));
  }
  // A text ending in the middle of a character could push cut past its end; the smaller value
  // keeps the length within the text.
  PopupMessage->ShowFx(text.substr(0, std::min(cut, text.size())), "MESSAGE");
}

PopupQuestController& PopupQuestController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupQuestController>(parent, "PopupQuest", ListLayout());
  Titled(p, "QUESTS");
  MakeScrollList(p.GetObject(), "List", {0, -30}, kList, kQuestPitch);
  MakeLabel(p.GetObject(), "Empty", "", {0, -30}, 24, colors::Muted);
  p.Awake();
  p.Hide();
  return p;
}

void PopupQuestController::UpdateInfo() {
  ClearRows(List);
  if (!List || !List->Content) return;
  const auto& quests = CLobby::Instance().QuestList;
  int k = 0;
  for (const CQuestInfo& q : quests) {
    host::Object& row = AddRow(*List, "QuestItem", kQuestPitch, k);
    MakePicture(row, "Bg", "UI/panel_small", {0, 0}, {960, 136}, {0.85f, 0.9f, 1, 1});
    MakeLabel(row, "Name", "", {-450, 34}, 28, colors::White, host::Align::Left, 540);
    MakeLabel(row, "Desc", "", {-450, -4}, 20, colors::Muted, host::Align::Left, 540);
    MakeLevelBar(row, "BarLevel", {-380, -42}, colors::Green);
    // Coin and amount sit in one group, so QuestItemController can hide the reward with a single
    // call.
    host::Object& bonus = row.AddChild("Bonus");
    bonus.Position = {170, 0, 0};
    MakePicture(bonus, "Coin", "UI/coin", {-30, 0}, {40, 40});
    MakeLabel(bonus, "TextBonus1", "", {-4, 0}, 26, colors::Gold, host::Align::Left, 110);
    host::Object* r = &row;
    // Both buttons are built in the same place for every row; UpdateInfo then decides which one is
    // seen.
    MakeButton(row, "ButtonClaim", "Claim", {370, 0}, {180, 64}, "UI/button_green", [r] {
      if (auto* c = RowOf<QuestItemController>(r)) c->OnButtonClaim();
    });
    MakeButton(row, "ButtonDo", "Go", {370, 0}, {180, 64}, "UI/button", [r] {
      if (auto* c = RowOf<QuestItemController>(r)) c->OnButtonDo();
    });
    row.AddComponent<QuestItemController>().UpdateInfo(q, k++);
    ItemList.push_back(&row);
  }
  Finish(*List, kQuestPitch, quests.size());
  screens::SetText(GetObject().Find("Empty"), quests.empty() ? "No quests right now" : "");
}

namespace {

// Builds one row for either panel: search results can be followed, friends can be challenged or
// unfollowed. Both backgrounds are made, and the controller keeps the one that suits the row's
// index.
void BuildFriendRow(host::Object& row, bool search) {
  MakePicture(row, "Bg1", "UI/panel_small", {0, 0}, {960, 68}, {0.82f, 0.88f, 1, 1});
  MakePicture(row, "Bg2", "UI/panel_small", {0, 0}, {960, 68}, {0.66f, 0.74f, 0.9f, 1});
  MakeLabel(row, "STT", "", {-450, 0}, 24, colors::Gold, host::Align::Left, 50);
  host::Object* r = &row;
  if (search) {
    MakeButton(row, "Follow", "Follow", {390, 0}, {160, 54}, "UI/button_green", [r] {
      if (auto* c = RowOf<FriendItemController>(r)) c->OnButtonFollow();
    }, 22);
  } else {
    MakeButton(row, "Challenge", "Challenge", {220, 0}, {160, 54}, "UI/button_yellow", [r] {
      if (auto* c = RowOf<FriendItemController>(r)) c->OnButtonChallenge();
    }, 22);
    MakeButton(row, "Unfollow", "Unfollow", {390, 0}, {160, 54}, "UI/button_grey", [r] {
      if (auto* c = RowOf<FriendItemController>(r)) c->OnButtonUnfollow();
    }, 22);
  }
  PlayerInfoController& card = MakePlayerCard(row, "PlayerInfo", {-150, 0}, ECardStyle::Compact, 500);
  // Makes the whole 500-wide card the tap target. It spans -400 to 100 in the row, so it stays
  // clear of the buttons, the nearest of which starts at 140.
  card.GetObject().HitArea = host::Rect{-250, -32, 500, 64};
  card.GetObject().AddButton([r] {
    if (auto* c = RowOf<FriendItemController>(r)) c->OnButtonUserInfo();
  });
}

}  // namespace

PopupInviteFriend& PopupInviteFriend::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupInviteFriend>(parent, "PopupInviteFriend", ListLayout());
  Titled(p, "FRIENDS");
  host::Object& o = p.GetObject();
  PopupInviteFriend* pp = &p;
  // Each tab is two buttons in one place, a grey one that switches and a yellow one that marks the
  // current panel and does nothing. ShowPanel shows one of each pair.
  MakeButton(o, "ButtonList", "Friends", {-330, 220}, {220, 60}, "UI/button_grey", [pp] { pp->OnButtonList(); }, 24);
  MakeButton(o, "ButtonListSelected", "Friends", {-330, 220}, {220, 60}, "UI/button_yellow", {}, 24);
  MakeButton(o, "ButtonFind", "Search", {-100, 220}, {220, 60}, "UI/button_grey", [pp] { pp->OnButtonFind(); }, 24);
  MakeButton(o, "ButtonFindSelected", "Search", {-100, 220}, {220, 60}, "UI/button_yellow", {}, 24);
  MakeButton(o, "ButtonFBInvite", "Invite friends", {330, 220}, {240, 60}, "UI/button", [pp] { pp->OnButtonFBInvite(); }, 22);

  host::Object& list = o.AddChild("PanelList");
  MakeScrollList(list, "List", {0, -50}, {1000, 440}, kFriendPitch);
  MakeLabel(list, "Empty", "", {0, -50}, 24, colors::Muted);
  host::Object& find = o.AddChild("PanelFind");
  host::Object& box = MakePicture(find, "Textbox", "UI/slider_track", {-120, 140}, {560, 60}, {0.9f, 0.9f, 0.95f, 1});
  host::InputField& in = box.AddInputField();
  in.Placeholder = "Player name";
  in.MaxLength = 90;
  // Enter in the text field runs the same search as the button, with the same length check.
  in.OnSubmit = [pp](const std::string&) { pp->OnButtonFindFriends(); };
  MakeButton(find, "ButtonFindFriends", "Find", {300, 140}, {200, 60}, "UI/button_green", [pp] { pp->OnButtonFindFriends(); });
  MakeScrollList(find, "ListFind", {0, -90}, {1000, 370}, kFriendPitch);
  MakeLabel(find, "Empty", "", {0, -90}, 24, colors::Muted);
  p.Awake();
  p.Hide();
  return p;
}

void PopupInviteFriend::Awake() {
  ListPopupBase::Awake();
  RegisterInstance(this);
  host::Object& o = GetObject();
  // Replaces what the base class found with the list under "PanelList", leaving no doubt which of
  // the two lists List refers to.
  if (host::Object* l = o.Find("PanelList/List")) List = l->GetComponent<ScrollList>();
  if (host::Object* l = o.Find("PanelFind/ListFind")) ListFind = l->GetComponent<ScrollList>();
  ButtonList = o.Find("ButtonList");
  ButtonListSelected = o.Find("ButtonListSelected");
  ButtonFind = o.Find("ButtonFind");
  ButtonFindSelected = o.Find("ButtonFindSelected");
  PanelList = o.Find("PanelList");
  PanelFind = o.Find("PanelFind");
  Textbox = o.Find("PanelFind/Textbox");
}

// Sets all six objects on every call, so the result does not depend on what was shown before. The
// field gets the focus only after its panel has been made visible.
void PopupInviteFriend::ShowPanel(bool list) {
  SetShown(PanelList, list);
  SetShown(PanelFind, !list);
  SetShown(ButtonListSelected, list);
  SetShown(ButtonFind, list);
  SetShown(ButtonList, !list);
  SetShown(ButtonFindSelected, !list);
  if (!list && Textbox) host::FocusInputField(Textbox);
}

// Fills the panel that Type selects. Both read the same lobby list, so it has to hold friends when
// Type is 0 and search results otherwise before this is called.
void PopupInviteFriend::UpdateInfo() {
  const bool list = Type == 0;
  ShowPanel(list);
  // Both panels share one row list: building either empties the other.
  ClearRows(List);
  // ClearRows was given only List, so the search list is reset separately.
  if (ListFind) ListFind->Clear();
  ScrollList* target = list ? List : ListFind;
  if (!target || !target->Content) return;
  const auto& friends = CLobby::Instance().FriendList;
  int k = 0;
  for (const CLobbyClient& f : friends) {
    host::Object& row = AddRow(*target, list ? "FriendItem" : "FriendItemAdd", kFriendPitch, k);
    BuildFriendRow(row, !list);
    row.AddComponent<FriendItemController>().UpdateInfo(f, k++);
    ItemList.push_back(&row);
  }
  Finish(*target, kFriendPitch, friends.size());
  // Both texts are written each time, so the panel that is not in use is left without a message.
  screens::SetText(GetObject().Find("PanelList/Empty"), list && friends.empty() ? "No friends yet: find players with Search" : "");
  screens::SetText(GetObject().Find("PanelFind/Empty"), !list && friends.empty() ? "Nobody found" : "");
}

// Too short a text brings up a message and sends nothing: "ab" is refused and "abc" is sent. The
// length is taken from the raw text, while the request carries the cleaned one.
void PopupInviteFriend::OnButtonFindFriends() {
  std::string text = Textbox && Textbox->GetInputField() ? Textbox->GetInputField()->Text : std::string();
  // Counted as typed (spaces too), in characters.
  if (Utf8Length(text) < 3) {
    NetLinks::ShowPopupOk(kTextSearchTooShort, kTitleInvalidText);
    return;
  }
  if (!BeginRequest()) return;
  CPacketHandler::Instance().RequestFindUser(CleanText(text));
}

void PopupInviteFriend::OnButtonFBInvite() { platform_calls::InviteFBFriends(); }

PopupMatchController& PopupMatchController::Create(host::Object& parent) {
  auto& p = popups::CreatePopup<PopupMatchController>(parent, "PopupMatch", ListLayout());
  Titled(p, "LIVE MATCHES");
  MakeScrollList(p.GetObject(), "List", {0, -30}, kList, kMatchPitch);
  MakeLabel(p.GetObject(), "Empty", "", {0, -30}, 24, colors::Muted);
  p.Awake();
  p.Hide();
  return p;
}

void PopupMatchController::UpdateInfo() {
  ClearRows(List);
  if (!List || !List->Content) return;
  const auto& games = CLobby::Instance().LobbyGameList;
  int k = 0;
  for (const CLobbyGame& g : games) {
    // The holder is what ItemList keeps. Destroying it removes the card inside along with it.
    host::Object& holder = AddRow(*List, "MatchRow", kMatchPitch, k);
    // A width of 960 is above the limit of 900 in MakeMatchItem, so the rows get the one-line
    // form, whose height of 108 fits the pitch of 120.
    MakeMatchItem(holder, "MatchItem", {0, 0}, 960).UpdateInfo(g, k + 1);
    ++k;
    ItemList.push_back(&holder);
  }
  Finish(*List, kMatchPitch, games.size());
  screens::SetText(GetObject().Find("Empty"), games.empty() ? "No matches are being played right now" : "");
}

}  // namespace screens
