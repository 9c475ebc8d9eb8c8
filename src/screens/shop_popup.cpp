/*
 * Builds the home shop and the in-match chooser, and draws their cue and table lists from CLobby.
 * Both popups inherit the tabs, list and selection requests from ShopPopupBase; the home shop adds
 * buying, gold packs and sales. A press in a row goes to its item controller, then through the
 * popup's Instance to a gated request by CPacketHandler. UpdateInfo releases the gates and
 * rebuilds the open tab, so rows take their owned and selected state from the lobby and not from
 * the press. As in each Create, children must exist before Awake looks them up.
 */
#include "screens/shop_popup.h"

#include <algorithm>

#include "model/common.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "screens/home_popups.h"
#include "screens/screen_links.h"

namespace screens {

namespace {

// Cue rows are 184 high, leaving a gap of 16. Table cells are 390 by 262, leaving 13 between
// columns and 10 between lines.
constexpr float kCuePitch = 200, kTablePitch = 272, kTableColumn = 403;
const host::Vec2 kPanel{1240, 700};  // three table cells of 403 px fit inside
const host::Vec2 kList{1080, 560};

// An id outside 1 to 34 shows the first cue, so a row always has a picture name.
std::string CuePicture(int id) { return id >= 1 && id <= 34 ? "Cues/cue_" + std::to_string(id) : "Cues/cue_1"; }
// Table ids start at 0, unlike cue ids: 0 to 15 have their own picture, while -1 and 16 fall back
// to table_0.
std::string TablePicture(int id) {
  return id >= 0 && id <= 15 ? "Tables/table_" + std::to_string(id) : "Tables/table_0";
}

// Selected is tested first, since a cue in use counts as 2 whether or not Owned is set. 1 is owned
// but not in use, 0 is for sale. SetItemType expects these numbers.
int CueState(const CCueInfo& c) { return c.Selected ? 2 : (c.Owned ? 1 : 0); }

// Two buttons in one place: the grey one sends, the yellow twin marks the open tab and has no
// handler. UpdateInfo decides which of them is visible. The returned reference is the twin.
host::Object& MakeTab(host::Object& popup, const std::string& name, const std::string& caption, float x,
                      std::function<void()> onClick) {
  MakeButton(popup, name, caption, {x, 250}, {250, 64}, "UI/button_grey", std::move(onClick), 24);
  return MakeButton(popup, name + "Selected", caption, {x, 250}, {250, 64}, "UI/button_yellow", {}, 24);
}

// The names here are those CueItemController::Awake searches for. The price sits in ObjectCost
// with its coin, so both vanish together once the cue is owned.
void BuildCueRow(host::Object& row) {
  MakePicture(row, "Bg", "UI/panel_small", {0, 0}, {1040, 184}, {0.85f, 0.9f, 1, 1});
  MakePicture(row, "BgSelected", "UI/panel_small", {0, 0}, {1040, 184}, {1, 0.85f, 0.4f, 1}).SetActive(false);
  MakeLabel(row, "Name", "", {-490, 58}, 28, colors::White, host::Align::Left, 420);
  MakePicture(row, "ImageCue", "Cues/cue_1", {-230, 12}, {520, 16}, colors::White);
  const char* bars[] = {"BarForce", "BarAim", "BarSpin", "BarTime"};
  const char* names[] = {"Force", "Aim", "Spin", "Time"};
  // Two bars per line, with i % 2 as column and i / 2 as line: i = 3 gives x = -150 and y = -76,
  // the caption at -220 and the bar at -70.
  for (int i = 0; i < 4; ++i) {
    float x = -420.0f + 270.0f * static_cast<float>(i % 2), y = -36.0f - 40.0f * static_cast<float>(i / 2);
    MakeLabel(row, std::string("Label") + names[i], names[i], {x - 70, y}, 20, colors::Muted, host::Align::Left);
    MakeLevelBar(row, bars[i], {x + 80, y}, i == 0 ? colors::Red : (i == 1 ? colors::Green : colors::Gold));
  }
  host::Object& cost = row.AddChild("ObjectCost");
  cost.Position = {330, 40, 0};
  MakePicture(cost, "Coin", "UI/coin", {-70, 0}, {36, 36});
  MakeLabel(cost, "Cost", "", {-44, 0}, 28, colors::Gold, host::Align::Left, 140);
  // The controller is added after the row is built, so each handler looks it up when pressed and
  // does nothing if there is none.
  host::Object* item = &row;
  // Buy, Use and In use lie in the same place; SetItemType leaves at most one of them visible.
  MakeButton(row, "ButtonBuy", "Buy", {390, -40}, {200, 64}, "UI/button_green", [item] {
    if (auto* c = item->GetComponent<CueItemController>()) c->OnBuyItem();
  });
  MakeButton(row, "ButtonSelect", "Use", {390, -40}, {200, 64}, "UI/button", [item] {
    if (auto* c = item->GetComponent<CueItemController>()) c->OnSelectItem();
  });
  MakeButton(row, "ButtonSelected", "In use", {390, -40}, {200, 64}, "UI/button_grey", {});
  // Touching the row (outside its buttons) highlights it.
  row.HitArea = host::Rect{-520, -92, 1040, 184};
  row.AddButton([item] {
    if (auto* c = item->GetComponent<CueItemController>()) c->OnTouchItem();
  });
}

// A cell of the table grid, with the same three buttons in one place. It has no highlight and no
// handler of its own, only its buttons react.
void BuildTableCell(host::Object& cell) {
  MakePicture(cell, "Bg", "UI/panel_small", {0, 0}, {390, 262}, {0.85f, 0.9f, 1, 1});
  MakePicture(cell, "ImageTable", "Tables/table_0", {0, 30}, {340, 188});
  MakeLabel(cell, "TextName", "", {-180, -84}, 22, colors::White, host::Align::Left, 190);
  host::Object* item = &cell;
  host::Object& buy = MakeButton(cell, "ButtonBuy", "", {100, -90}, {160, 56}, "UI/button_green", [item] {
    if (auto* c = item->GetComponent<TableItemController>()) c->OnBuyItem();
  });
  // Coin and price are children of the Buy button, so they hide with it; hence the path
  // "ButtonBuy/TextCost1" in TableItemController::Awake.
  MakePicture(buy, "Coin", "UI/coin", {-52, 0}, {28, 28});
  MakeLabel(buy, "TextCost1", "", {-32, 0}, 22, colors::White, host::Align::Left, 100);
  MakeButton(cell, "ButtonSelect", "Use", {100, -90}, {160, 56}, "UI/button", [item] {
    if (auto* c = item->GetComponent<TableItemController>()) c->OnSelectItem();
  }, 22);
  MakeButton(cell, "ButtonSelected", "In use", {100, -90}, {160, 56}, "UI/button_grey", {}, 22);
}

}  // namespace

// Centre of row k, counted from 0 and down from the top: k = 0 is at -100, k = 2 at -500.
host::Vec2 CueRowPosition(int k) { return {0, -kCuePitch * static_cast<float>(k) - kCuePitch / 2}; }
// Three cells per line, filled from the left: k % 3 - 1 gives column -1, 0 or 1. For k = 4 that is
// x = 0 and y = -272 - 136 = -408.
host::Vec2 TableCellPosition(int k) {
  return {static_cast<float>(k % 3 - 1) * kTableColumn, -static_cast<float>(k / 3) * kTablePitch - kTablePitch / 2};
}
// The 200 here is the cue pitch, so it must change with kCuePitch. Three cues give 605.
float CueContentHeight(std::size_t n) { return 200.0f * static_cast<float>(n) + 5; }
// Uses the table pitch of 272 as a literal, so keep it equal to kTablePitch. The 277 is one line
// plus 5 and covers the line that n / 3 cuts off: 4 tables give 272 + 277 = 549, two lines plus 5.
float TableContentHeight(std::size_t n) { return static_cast<float>(n / 3) * 272.0f + 277; }

// ---- Items ----

void CueItemController::Awake() {
  host::Object& o = GetObject();
  Name = o.Find("Name");
  Cost = o.Find("ObjectCost/Cost");
  ImageCue = o.Find("ImageCue");
  BarForce = o.Find("BarForce");
  BarAim = o.Find("BarAim");
  BarSpin = o.Find("BarSpin");
  BarTime = o.Find("BarTime");
  ButtonBuy = o.Find("ButtonBuy");
  ButtonSelect = o.Find("ButtonSelect");
  ButtonSelected = o.Find("ButtonSelected");
  BgSelected = o.Find("BgSelected");
  ObjectCost = o.Find("ObjectCost");
}

// Keeps the id for later presses, which pass on nothing else. The buttons follow from the lobby's
// flags by way of CueState.
void CueItemController::UpdateInfo(const CCueInfo& c) {
  Id = c.Id;
  screens::SetText(Name, c.Name);
  screens::SetText(Cost, CCommon::MoneyFormat(c.Cost));
  ShowLevel(BarForce, c.LevelForce, 10, false);
  ShowLevel(BarAim, c.LevelAim, 10, false);
  ShowLevel(BarSpin, c.LevelSpin, 10, false);
  ShowLevel(BarTime, c.LevelTime, 10, false);
  SetItemType(CueState(c));
}

// Hides all the parts first and then shows those of one state, so no button of the former state
// can remain. A value other than 0, 1 or 2 shows none.
void CueItemController::SetItemType(int Type) {
  SetShown(ObjectCost, false);
  SetShown(ButtonBuy, false);
  SetShown(ButtonSelect, false);
  SetShown(ButtonSelected, false);
  if (Type == 0) {
    SetShown(ObjectCost, true);
    SetShown(ButtonBuy, true);
  } else if (Type == 1) {
    SetShown(ButtonSelect, true);
  } else if (Type == 2) {
    SetShown(ButtonSelected, true);
  }
}

void CueItemController::SetImage(const std::string& Picture) {
  if (ImageCue && ImageCue->GetPicture()) ImageCue->GetPicture()->Resource = Picture;
}

void CueItemController::SetItemTouch(bool Touch) { SetShown(BgSelected, Touch); }

// Both popups are told, as either may exist. Each compares the id with its own rows, and one that
// has no such row merely clears its highlight.
void CueItemController::OnTouchItem() {
  if (PopupCuesController::Instance) PopupCuesController::Instance->OnTouchItem(Id);
  if (PopupCueTableController::Instance) PopupCueTableController::Instance->OnTouchItem(Id);
}

// The row does not know its popup. The home shop gets the press if it is shown; otherwise it goes
// to the in-match chooser, if there is one.
void CueItemController::OnSelectItem() {
  if (PopupCuesController::Instance && PopupCuesController::Instance->IsShown())
    PopupCuesController::Instance->OnSelectItem(Id);
  else if (PopupCueTableController::Instance)
    PopupCueTableController::Instance->OnSelectItem(Id);
}

// Goes to the home shop alone: the chooser lists owned cues, whose state is 1 or 2, so no Buy
// button is visible there.
void CueItemController::OnBuyItem() {
  if (PopupCuesController::Instance) PopupCuesController::Instance->OnBuyItem(Id);
}

void TableItemController::Awake() {
  host::Object& o = GetObject();
  TextName = o.Find("TextName");
  TextCost1 = o.Find("ButtonBuy/TextCost1");
  ImageTable = o.Find("ImageTable");
  ButtonBuy = o.Find("ButtonBuy");
  ButtonSelected = o.Find("ButtonSelected");
  ButtonSelect = o.Find("ButtonSelect");
}

// Selected comes before Owned, as for cues. The price is written only for a table on sale, since
// it lies inside the Buy button.
void TableItemController::UpdateInfo(const CTableInfo& t) {
  Id = t.Id;
  screens::SetText(TextName, t.Name);
  SetShown(ButtonBuy, false);
  SetShown(ButtonSelect, false);
  SetShown(ButtonSelected, false);
  if (t.Selected) {
    SetShown(ButtonSelected, true);
  } else if (t.Owned) {
    SetShown(ButtonSelect, true);
  } else {
    SetShown(ButtonBuy, true);
    screens::SetText(TextCost1, CCommon::MoneyFormat(t.Cost));
  }
}

void TableItemController::SetImage(const std::string& Picture) {
  if (ImageTable && ImageTable->GetPicture()) ImageTable->GetPicture()->Resource = Picture;
}

// Chooses the popup as CueItemController does: the home shop when it is shown, else the chooser.
void TableItemController::OnSelectItem() {
  if (PopupCuesController::Instance && PopupCuesController::Instance->IsShown())
    PopupCuesController::Instance->OnSelectTableItem(Id);
  else if (PopupCueTableController::Instance)
    PopupCueTableController::Instance->OnSelectTableItem(Id);
}

void TableItemController::OnBuyItem() {
  if (PopupCuesController::Instance) PopupCuesController::Instance->OnBuyTableItem(Id);
}

// ---- Shared ----

void ShopPopupBase::Awake() {
  // Common to both popups and run first by their own Awake. It needs the tabs from MakeTab and the
  // panel from BuildShopFrame.
  PopupController::Awake();
  host::Object& o = GetObject();
  if (host::Object* l = o.Find("PanelShop/List")) List = l->GetComponent<ScrollList>();
  ButtonShop = o.Find("ButtonShop");
  ButtonShopSelected = o.Find("ButtonShopSelected");
  ButtonTables = o.Find("ButtonTables");
  ButtonTablesSelected = o.Find("ButtonTablesSelected");
  PanelShop = o.Find("PanelShop");
}

// Leaves the tab unchanged: the list is drawn when UpdateInfo is called. The waiting popup comes
// after the gate, so a refused press does not bring it up.
void ShopPopupBase::OnButtonShop() {
  PlayButton();
  if (!listGate_.Open()) return;
  ShowWaiting();
  CPacketHandler::Instance().RequestBiaShop();
}

// Shares listGate_ with the cue tab, so pressing Tables while the cue list is still awaited sends
// nothing.
void ShopPopupBase::OnButtonTables() {
  PlayButton();
  if (!listGate_.Open()) return;
  ShowWaiting();
  CPacketHandler::Instance().RequestBiaTables();
}

// Sets the highlight on each row, on or off, so the former one is cleared in the same pass. Table
// cells have no CueItemController and are skipped.
void ShopPopupBase::OnTouchItem(int Id) {
  for (host::Object* row : ItemList)
    if (auto* c = row->GetComponent<CueItemController>()) c->SetItemTouch(c->Id == Id);
}

void ShopPopupBase::OnSelectItem(int Id) {
  PlayButton();
  // No waiting popup for a selection: the gate keeps a second press from sending again.
  if (!itemGate_.Open()) return;
  CPacketHandler::Instance().RequestBiaSelectCue(Id);
}

// Uses the same gate as selecting a cue, and as buying in the home shop, so one of these requests
// is out at a time.
void ShopPopupBase::OnSelectTableItem(int Id) {
  PlayButton();
  if (!itemGate_.Open()) return;
  CPacketHandler::Instance().RequestBiaSelectTable(Id);
}

// Called at the start of UpdateInfo in both popups, so that the buttons react again once new data
// is drawn.
void ShopPopupBase::ReleaseGates() {
  listGate_.Release();
  itemGate_.Release();
}

// ItemList points at the list's rows without owning them, so the two are emptied together.
// Clearing only the list would leave OnTouchItem with stale pointers.
void ShopPopupBase::ClearItems() {
  if (List) List->Clear();
  ItemList.clear();
}

// Rebuilds the rows instead of updating them, because buying or selecting changes which cues are
// listed and which button each shows.
void ShopPopupBase::BuildCues(bool homeShop) {
  ClearItems();
  if (!List || !List->Content) return;
  // Cues and tables share one list, so the pitch is set again on each switch.
  List->RowPitch = kCuePitch;
  const auto& cues = CLobby::Instance().CueList;
  int k = 0;
  for (const CCueInfo& c : cues) {
    // The home shop never offers the free starter cue; the in-match chooser lists what is owned.
    if (homeShop ? c.Cost == 0 : !c.Owned) continue;
    host::Object& row = List->Content->AddChild("CueItem");
    BuildCueRow(row);
    // k counts the rows made and not the cues seen, so a skipped cue leaves no gap: if the first
    // is skipped, the second still gets the top place at -100.
    host::Vec2 p = CueRowPosition(k++);
    row.Position = {p.x, p.y, 0};
    auto& item = row.AddComponent<CueItemController>();
    ItemList.push_back(&row);
    item.UpdateInfo(c);
    item.SetItemTouch(false);
    item.SetImage(CuePicture(c.Id));
  }
  List->SetContentHeight(CueContentHeight(cues.size()));
  List->Layout();
}

// The home shop lists every table, with no exception for free ones, while the chooser keeps to the
// owned ones.
void ShopPopupBase::BuildTables(bool homeShop) {
  ClearItems();
  if (!List || !List->Content) return;
  List->RowPitch = kTablePitch;
  const auto& tables = CLobby::Instance().TableList;
  int k = 0;
  for (const CTableInfo& t : tables) {
    if (!homeShop && !t.Owned) continue;
    host::Object& cell = List->Content->AddChild("TableItem");
    BuildTableCell(cell);
    // As with cues, k moves on only for a table that is shown, so the grid fills without holes.
    host::Vec2 p = TableCellPosition(k++);
    cell.Position = {p.x, p.y, 0};
    auto& item = cell.AddComponent<TableItemController>();
    ItemList.push_back(&cell);
    item.UpdateInfo(t);
    item.SetImage(TablePicture(t.Id));
  }
  List->SetContentHeight(TableContentHeight(tables.size()));
  List->Layout();
}

namespace {

// The list starts with the cue pitch; BuildTables replaces it when that tab opens. The Empty label
// lies inside PanelShop, so it hides with the panel.
void BuildShopFrame(popups::PopupController& p, bool home) {
  host::Object& o = p.GetObject();
  if (p.Title) p.Title->Position = {0, 306, 0};
  host::Object& panel = o.AddChild("PanelShop");
  panel.Position = {0, -50, 0};
  MakeScrollList(panel, "List", {0, 0}, kList, kCuePitch);
  MakeLabel(panel, "Empty", "", {0, 0}, 24, colors::Muted);
  (void)home;
}

}  // namespace

// ---- Home shop ----

PopupCuesController& PopupCuesController::Create(host::Object& parent) {
  // Builds the tabs and all three panels before Awake collects them. Which panel is visible is
  // settled by UpdateInfo, and the popup itself starts hidden.
  popups::PopupLayout l;
  l.PanelSize = kPanel;
  l.HasContent = false;
  auto& p = popups::CreatePopup<PopupCuesController>(parent, "PopupCues", l);
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = "SHOP";
  host::Object& o = p.GetObject();
  PopupCuesController* pp = &p;
  MakeTab(o, "ButtonShop", "Cues", -390, [pp] { pp->OnButtonShop(); });
  MakeTab(o, "ButtonTables", "Tables", -130, [pp] { pp->OnButtonTables(); });
  MakeTab(o, "ButtonGolds", "Gold", 130, [pp] { pp->OnButtonGolds(); });
  MakeTab(o, "ButtonSales", "Sales", 390, [pp] { pp->OnButtonSales(); });
  host::Object& gold = o.AddChild("Gold");
  gold.Position = {-540, 306, 0};
  MakePicture(gold, "Coin", "UI/coin", {0, 0}, {40, 40});
  MakeLabel(gold, "TextGold", "", {30, 0}, 28, colors::Gold, host::Align::Left, 200);
  BuildShopFrame(p, true);

  host::Object& golds = o.AddChild("PanelGolds");
  golds.Position = {0, -50, 0};
  const char* amounts[] = {"Handful", "Pouch", "Bag", "Chest", "Vault"};
  // Five packs side by side, x from -440 to 440. The icon grows with the pack, from 96 by 80 for i
  // = 0 to 128 by 104 for i = 4. The handler copies i, so each button keeps its own number.
  for (int i = 0; i < 5; ++i) {
    float x = -440.0f + 220.0f * static_cast<float>(i);
    MakePanel(golds, "Pack" + std::to_string(i), {x, 80}, {200, 250}, {0.85f, 0.9f, 1, 1});
    MakePicture(golds, "PackIcon" + std::to_string(i), "UI/coin_heap", {x, 120}, {96 + 8.0f * i, 80 + 6.0f * i});
    MakeLabel(golds, "PackName" + std::to_string(i), amounts[i], {x, 40}, 24, colors::White);
    MakeButton(golds, "ButtonIAP" + std::to_string(i), "Buy", {x, -10}, {160, 56}, "UI/button_green",
               [pp, i] { pp->OnButtonIAP(i); }, 22);
  }
  MakeButton(golds, "ButtonFreeGold", "Daily free gold", {-160, -170}, {280, 72}, "UI/button_yellow",
             [pp] { pp->OnButtonFreeGold(); }, 24);
  MakeButton(golds, "ButtonWatchVideo", "Watch video +250", {160, -170}, {280, 72}, "UI/button",
             [pp] { pp->OnButtonWatchVideo(); }, 24);

  host::Object& sales = o.AddChild("PanelSales");
  sales.Position = {0, -50, 0};
  MakePanel(sales, "Offer", {0, 40}, {760, 300}, {1, 0.92f, 0.7f, 1});
  MakeLabel(sales, "OfferTitle", "WEEKEND OFFER", {0, 150}, 36, colors::Dark);
  MakePicture(sales, "OfferCue", "Cues/cue_12", {0, 60}, {560, 18});
  MakeLabel(sales, "OfferText", "Every cue and table is bought with gold: pick up gold packs on the Gold tab.", {0, -30},
            22, colors::Dark, host::Align::Center, 680);
  MakeButton(sales, "ButtonToGolds", "To gold packs", {0, -120}, {280, 72}, "UI/button_green", [pp] { pp->OnButtonGolds(); });
  p.Awake();
  p.Hide();
  return p;
}

void PopupCuesController::Awake() {
  // The shared parts are found first. The popup then becomes reachable for the item controllers
  // through Instance and for the network side through its link.
  ShopPopupBase::Awake();
  RegisterInstance(this);
  popupCuesLink_.Register(this);
  host::Object& o = GetObject();
  ButtonGolds = o.Find("ButtonGolds");
  ButtonGoldsSelected = o.Find("ButtonGoldsSelected");
  ButtonSales = o.Find("ButtonSales");
  ButtonSalesSelected = o.Find("ButtonSalesSelected");
  PanelGolds = o.Find("PanelGolds");
  PanelSales = o.Find("PanelSales");
  TextGold = o.Find("Gold/TextGold");
}

void PopupCuesController::OnDestroy() {
  popupCuesLink_.Reset();
}

// NewType is the tab: 0 cues, 1 tables, 2 gold, 3 sales. All tabs and panels are first put back to
// the unselected state, so each case only has to switch on its own. Calling it again with the same
// tab refreshes the rows after a purchase or selection.
void PopupCuesController::UpdateInfo(int NewType) {
  Type = NewType;
  ReleaseGates();
  UpdateGold();
  for (host::Object* b : {ButtonShop, ButtonTables, ButtonGolds, ButtonSales}) SetShown(b, true);
  for (host::Object* b : {ButtonShopSelected, ButtonTablesSelected, ButtonGoldsSelected, ButtonSalesSelected})
    SetShown(b, false);
  SetShown(PanelShop, false);
  SetShown(PanelGolds, false);
  SetShown(PanelSales, false);
  // Trades a tab's grey button for its yellow twin.
  auto swap = [](host::Object* b, host::Object* twin) {
    SetShown(b, false);
    SetShown(twin, true);
  };
  switch (Type) {
    case 0:
      SetShown(PanelShop, true);
      swap(ButtonShop, ButtonShopSelected);
      BuildCues(true);
      break;
    case 1:
      SetShown(PanelShop, true);
      swap(ButtonTables, ButtonTablesSelected);
      BuildTables(true);
      break;
    case 2:
      SetShown(PanelGolds, true);
      swap(ButtonGolds, ButtonGoldsSelected);
      break;
    case 3:
      SetShown(PanelSales, true);
      swap(ButtonSales, ButtonSalesSelected);
      break;
    default:
      break;
  }
  // For gold and sales the list is not rebuilt, so this text may speak of older rows; it stays
  // unseen because PanelShop is hidden there.
  if (host::Object* empty = GetObject().Find("PanelShop/Empty"))
    screens::SetText(empty, ItemList.empty() ? (Type == 1 ? "No tables to show" : "No cues to show") : "");
}

void PopupCuesController::UpdateGold() { screens::SetText(TextGold, CCommon::MoneyFormat(CLobby::Instance().Me.Gold)); }

// Buttons count from 0 and packs from 1, so the first button buys pack 1 and the last pack 5.
void PopupCuesController::OnButtonIAP(int Index) { platform_calls::Purchase(Index + 1); }

// Has a gate of its own, so waiting for a cue or table list does not block the free gold.
void PopupCuesController::OnButtonFreeGold() {
  PlayButton();
  if (!freeGate_.Open()) return;
  ShowWaiting();
  CPacketHandler::Instance().RequestFreeXu();
}

void PopupCuesController::OnButtonWatchVideo() { platform_calls::XemVideo(); }

// Sends only the id. Gold and ownership are not touched here; the row changes when UpdateInfo
// draws the lobby's new state.
void PopupCuesController::OnBuyItem(int Id) {
  PlayButton();
  if (!itemGate_.Open()) return;
  CPacketHandler::Instance().RequestBiaBuyCue(Id);
}

void PopupCuesController::OnBuyTableItem(int Id) {
  PlayButton();
  if (!itemGate_.Open()) return;
  CPacketHandler::Instance().RequestBiaBuyTable(Id);
}

// ---- In-match chooser ----

PopupCueTableController& PopupCueTableController::Create(host::Object& parent) {
  // The same frame as the home shop, with two tabs and no gold, sales or buying.
  popups::PopupLayout l;
  l.PanelSize = kPanel;
  l.HasContent = false;
  auto& p = popups::CreatePopup<PopupCueTableController>(parent, "PopupCues", l);
  if (p.Title && p.Title->GetLabel()) p.Title->GetLabel()->Text = "YOUR CUES AND TABLES";
  host::Object& o = p.GetObject();
  PopupCueTableController* pp = &p;
  MakeTab(o, "ButtonShop", "Cues", -140, [pp] { pp->OnButtonShop(); });
  MakeTab(o, "ButtonTables", "Tables", 140, [pp] { pp->OnButtonTables(); });
  BuildShopFrame(p, false);
  p.Awake();
  p.Hide();
  return p;
}

void PopupCueTableController::Awake() {
  ShopPopupBase::Awake();
  RegisterInstance(this);
  popupCueTableLink_.Register(this);
}

void PopupCueTableController::OnDestroy() {
  popupCueTableLink_.Reset();
}

// 1 draws the tables and 0 the cues, both limited to what is owned. Any other value clears the tab
// marks but builds no list.
void PopupCueTableController::UpdateInfo(int NewType) {
  Type = NewType;
  ReleaseGates();
  SetShown(ButtonShop, true);
  SetShown(ButtonTables, true);
  SetShown(ButtonShopSelected, false);
  SetShown(ButtonTablesSelected, false);
  if (Type == 1) {
    SetShown(PanelShop, true);
    SetShown(ButtonTables, false);
    SetShown(ButtonTablesSelected, true);
    BuildTables(false);
  } else if (Type == 0) {
    SetShown(PanelShop, true);
    SetShown(ButtonShop, false);
    SetShown(ButtonShopSelected, true);
    BuildCues(false);
  }
  // Here an empty list means that no item of this kind is owned, so one text serves both tabs.
  if (host::Object* empty = GetObject().Find("PanelShop/Empty"))
    screens::SetText(empty, ItemList.empty() ? "Nothing owned yet" : "");
}

}  // namespace screens
