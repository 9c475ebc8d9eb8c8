// The shop: the home shop (cues, tables, gold packs, sales) and the in-match cue and table chooser.
// Both rebuild their lists from CLobby.CueList / TableList; every purchase and selection is a request
// whose answer updates the model and rebuilds the popup. Gold changes only from a server answer.
#pragma once
#include <vector>

#include "net/net_links.h"
#include "popups/popup_controller.h"
#include "screens/widgets.h"

namespace screens {

class CueItemController : public host::Component {
 public:
  host::Object *Name = nullptr, *Cost = nullptr, *ImageCue = nullptr;
  host::Object *BarForce = nullptr, *BarAim = nullptr, *BarSpin = nullptr, *BarTime = nullptr;
  host::Object *ButtonBuy = nullptr, *ButtonSelect = nullptr, *ButtonSelected = nullptr;
  host::Object *BgSelected = nullptr, *ObjectCost = nullptr;
  int Id = 0;

  void Awake() override;
  void UpdateInfo(const CCueInfo& CueInfo);
  // 0 for sale, 1 owned, 2 selected; other values show no button.
  void SetItemType(int Type);
  void SetImage(const std::string& Picture);
  void SetItemTouch(bool Touch);
  void OnTouchItem();
  void OnSelectItem();
  void OnBuyItem();
};

class TableItemController : public host::Component {
 public:
  host::Object *TextName = nullptr, *TextCost1 = nullptr, *ImageTable = nullptr;
  host::Object *ButtonBuy = nullptr, *ButtonSelected = nullptr, *ButtonSelect = nullptr;
  int Id = 0;

  void Awake() override;
  void UpdateInfo(const CTableInfo& TableInfo);
  void SetImage(const std::string& Picture);
  void OnSelectItem();
  void OnBuyItem();
};

// Cue rows and table cells, placed as the shop lays them out (k from 0).
host::Vec2 CueRowPosition(int k);
host::Vec2 TableCellPosition(int k);
float CueContentHeight(std::size_t n);
float TableContentHeight(std::size_t n);

class ShopPopupBase : public popups::PopupController {
 public:
  ScrollList* List = nullptr;
  std::vector<host::Object*> ItemList;
  host::Object *ButtonShop = nullptr, *ButtonShopSelected = nullptr;
  host::Object *ButtonTables = nullptr, *ButtonTablesSelected = nullptr;
  host::Object* PanelShop = nullptr;
  int Type = 0;

  void Awake() override;
  void OnButtonShop();
  void OnButtonTables();
  void OnButtonOwned() { RebuildTab(1); }
  void OnTouchItem(int Id);
  virtual void OnSelectItem(int Id);
  virtual void OnSelectTableItem(int Id);
  // The buttons of a shop answer are free again once the answer rebuilt the popup.
  void ReleaseGates();

 protected:
  virtual void RebuildTab(int NewType) = 0;
  // ownedOnly: the in-match chooser lists only what the player has.
  void BuildCues(bool homeShop);
  void BuildTables(bool homeShop);
  void ClearItems();
  RequestGate listGate_, itemGate_;
};

class PopupCuesController : public ShopPopupBase,
                            public host::HasInstance<PopupCuesController>,
                            public net::IPopupCues {
 public:
  using host::HasInstance<PopupCuesController>::Instance;
  host::Object *ButtonGolds = nullptr, *ButtonGoldsSelected = nullptr;
  host::Object *ButtonSales = nullptr, *ButtonSalesSelected = nullptr;
  host::Object *PanelGolds = nullptr, *PanelSales = nullptr, *TextGold = nullptr;

  static PopupCuesController& Create(host::Object& parent);
  void Awake() override;
  void OnDestroy() override;
  void UpdateInfo(int NewType) override;
  void UpdateInfo() override { UpdateInfo(Type); }
  void UpdateGold() override;
  void OnButtonGolds() { PlayButton(); UpdateInfo(2); }
  void OnButtonSales() { PlayButton(); UpdateInfo(3); }
  void OnButtonIAP(int Index);  // 0..4
  void OnButtonFreeGold();
  void OnButtonWatchVideo();
  void OnBuyItem(int Id);
  void OnBuyTableItem(int Id);

 protected:
  void RebuildTab(int NewType) override { UpdateInfo(NewType); }

 private:
  RequestGate freeGate_;

 private:
  core::Registration<net::IPopupCues> popupCuesLink_;
};

class PopupCueTableController : public ShopPopupBase,
                                public host::HasInstance<PopupCueTableController>,
                                public net::IPopupCueTable {
 public:
  using host::HasInstance<PopupCueTableController>::Instance;
  static PopupCueTableController& Create(host::Object& parent);
  void Awake() override;
  void OnDestroy() override;
  void UpdateInfo(int NewType);
  void UpdateInfo() override { UpdateInfo(Type); }
  void OnButtonGolds() {}
  void OnButtonSales() {}
  void OnBuyItem(int) {}

 protected:
  void RebuildTab(int NewType) override { UpdateInfo(NewType); }

 private:
  core::Registration<net::IPopupCueTable> popupCueTableLink_;
};

}  // namespace screens
