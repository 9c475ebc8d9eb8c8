// Economy family: cue and table shop, gold updates, free gold, quests, mail. Every purchase,
// selection and claim is the server's decision: the client applies the answer, never its own guess.
#include <string>
#include <vector>

#include "model/common.h"
#include "model/lobby.h"
#include "net/cue_record.h"
#include "net/net_links.h"
#include "net/packet_handler.h"

using namespace CCommon;

namespace {

void HomeRefreshProfile() {
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->UpdateProfileInfo();
}

// Asks whichever of the two screens exists. Type is 0 for the cue list and 1 for the table list;
// with neither screen present the lists are still updated, only not shown.
void OpenShop(int Type) {
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupShop(Type);
  if (net::IGameScreen::Instance) net::IGameScreen::Instance->ShowPopupShop(Type);
}

// The common head of the purchase and selection answers.
struct ShopAnswer {
  // 0 means accepted. With another value the lobby model stays as it was, and Text is shown to the
  // player in both cases.
  int Result = 0;
  std::string Text;
  int ItemId = 0;
};

// The caller sets Pos to 0 first. The reads follow the wire order and leave Pos just behind
// ItemId, where a purchase answer goes on with two doubles.
ShopAnswer ReadShopAnswer(CPacket& p) {
  ShopAnswer a;
  a.Result = p.ReadInt();
  a.Text = p.ReadString(MAX_MAIL_LENGTH);
  a.ItemId = p.ReadInt();
  return a;
}

// A purchase answer (head, price, gold after the purchase) for the cue (Shop 0) or table (Shop 1)
// list. Purchases are offered only by the home scene, so only the home screen is refreshed.
template <class Item>
void ApplyPurchase(CPacket& Packet, std::vector<Item>& Items, int Shop, const char* Title) {
  Packet.Pos = 0;
  NetLinks::HideAllPopups();
  const ShopAnswer a = ReadShopAnswer(Packet);
  // The price is not used, but it has to be read to reach the gold behind it.
  Packet.ReadDouble();
  const double gold = Packet.ReadDouble();
  if (a.Result == 0) {
    CLobby::Instance().Me.Gold = gold;
    // An id that is not in the list marks nothing; the gold is taken over all the same.
    for (Item& i : Items)
      if (i.Id == a.ItemId) i.Owned = true;
    if (net::IHomeScreen::Instance) {
      HomeRefreshProfile();
      if (net::IPopupCues::Instance) net::IPopupCues::Instance->UpdateInfo(Shop);
    }
  }
  // Comes after HideAllPopups so that the answer itself is not hidden, and outside the success
  // branch so that a refusal is shown too.
  NetLinks::ShowPopupOk(a.Text, Title);
}

// A selection answer: on success the chosen item becomes the only selected one of Items (and is
// stored in *Chosen where given) and the screens that list items are refreshed. The caller shows
// the answer's text.
template <class Item>
ShopAnswer ApplySelection(CPacket& Packet, std::vector<Item>& Items, int* Chosen = nullptr) {
  Packet.Pos = 0;
  NetLinks::HideAllPopups();
  const ShopAnswer a = ReadShopAnswer(Packet);
  if (a.Result == 0) {
    if (Chosen) *Chosen = a.ItemId;
    // Assigning to every item clears the old selection in the same pass: with ids 1, 2, 3 and
    // ItemId 2 the flags become false, true, false. An unknown id leaves nothing selected.
    for (Item& i : Items) i.Selected = i.Id == a.ItemId;
    if (net::IHomeScreen::Instance) {
      HomeRefreshProfile();
      if (net::IPopupCues::Instance) net::IPopupCues::Instance->UpdateInfo();
    }
    // Outside the home screen check, so this popup is also refreshed when there is no home screen.
    if (net::IPopupCueTable::Instance) net::IPopupCueTable::Instance->UpdateInfo();
  }
  return a;
}

}  // namespace

// ---- Shop ----

void CPacketHandler::ProcessBiaShop(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  // Bytes of one record: id, name, four ratings, price and two flags, which is 36 plus the name
  // width. It has to match the reads in the loop, because ClampCount limits n by it.
  constexpr int kRecord = 4 + MAX_USERNAME_LENGTH + 4 * 4 + 8 + 4 + 4;
  CLobby& lobby = CLobby::Instance();
  // Cleared before the count is looked at, so an answer with no cues empties the list.
  lobby.CueList.clear();
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    // ReadCue fills the id, name and ratings only; price and flags follow in this message and are
    // read here. The name is MAX_USERNAME_LENGTH wide, unlike the cue records of the match and the
    // profiles.
    CCueInfo c = NetRecords::ReadCue(Packet, MAX_USERNAME_LENGTH);
    c.Cost = Packet.ReadDouble();
    c.Owned = Packet.ReadInt() == 1;
    c.Selected = Packet.ReadInt() == 1;
    lobby.CueList.push_back(std::move(c));
  }
  OpenShop(0);
}

void CPacketHandler::ProcessBiaTables(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  // 20 bytes plus the name width; a table has no ratings.
  constexpr int kRecord = 4 + MAX_USERNAME_LENGTH + 8 + 4 + 4;
  CLobby& lobby = CLobby::Instance();
  lobby.TableList.clear();
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    CTableInfo t;
    t.Id = Packet.ReadInt();
    t.Name = Packet.ReadString(MAX_USERNAME_LENGTH);
    t.Cost = Packet.ReadDouble();
    t.Owned = Packet.ReadInt() == 1;
    t.Selected = Packet.ReadInt() == 1;
    lobby.TableList.push_back(std::move(t));
  }
  OpenShop(1);
}

// Buying sets Owned but leaves Selected alone; choosing the cue is a separate answer.
void CPacketHandler::ProcessBiaBuyCue(CPacket& Packet) {
  ApplyPurchase(Packet, CLobby::Instance().CueList, 0, "Shopping");
}

void CPacketHandler::ProcessBiaBuyTable(CPacket& Packet) {
  ApplyPurchase(Packet, CLobby::Instance().TableList, 1, "Buy Table");
}

// No Chosen target is passed, so the choice is recorded only in the Selected flags of CueList;
// Me.CueInfo is not touched.
void CPacketHandler::ProcessBiaSelectCue(CPacket& Packet) {
  const ShopAnswer a = ApplySelection(Packet, CLobby::Instance().CueList);
  NetLinks::ShowPopupOk(a.Text, a.Result == 0 ? "Select Cue" : "Cue");
}

void CPacketHandler::ProcessBiaSelectTable(CPacket& Packet) {
  CLobby& lobby = CLobby::Instance();
  const ShopAnswer a = ApplySelection(Packet, lobby.TableList, &lobby.Me.TableId);
  // ApplySelection has already written Me.TableId here, so the match screen is told only after the
  // model holds the new table.
  if (a.Result == 0 && net::IGameScreen::Instance) net::IGameScreen::Instance->UpdateTable();
  NetLinks::ShowPopupOk(a.Text, "Select Table");
}

// ---- Gold ----

void CPacketHandler::ProcessUpdateGold(CPacket& Packet) {
  Packet.Pos = 0;
  const double amount = Packet.ReadDouble();
  // The message carries the new total, which replaces the old one; amount is never added to it.
  // This happens even without a home screen.
  CLobby::Instance().Me.Gold = Packet.ReadDouble();
  if (net::IHomeScreen::Instance) {
    net::IHomeScreen::Instance->UpdateProfileInfo();
    // A refused claim comes back as amount 0 with the current gold: no bonus to show.
    if (amount > 0) net::IHomeScreen::Instance->ShowPopupBonus("x" + MoneyFormat(amount));
    if (net::IPopupCues::Instance) net::IPopupCues::Instance->UpdateGold();
  }
}

void CPacketHandler::ProcessFreeXu(CPacket& Packet) {
  Packet.Pos = 0;
  NetLinks::HideAllPopups();
  const int result = Packet.ReadInt();
  const std::string text = Packet.ReadString(MAX_MAIL_LENGTH);
  Packet.ReadDouble();
  const double gold = Packet.ReadDouble();
  const double time = Packet.ReadDouble();
  if (result == 0) {
    CLobby::Instance().Me.Gold = gold;
    HomeRefreshProfile();
  }
  NetLinks::ShowPopupOk(text, "Free Gold");
  // The time is passed on after a refusal as well, not only after a credit.
  if (net::IHomeScreen::Instance && net::IPopupCoinFree::Instance) net::IPopupCoinFree::Instance->UpdateTime(time);
}

// Gold credited by the server (kind 1: by an administrator); nothing is shown.
void CPacketHandler::ProcessNotifyCharging(CPacket& Packet) {
  Packet.Pos = 0;
  // The first double is skipped; the second is the total to keep.
  Packet.ReadDouble();
  CLobby::Instance().Me.Gold = Packet.ReadDouble();
  Packet.ReadInt();
}

// ---- Quests ----

void CPacketHandler::ProcessUpdateUserQuest(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadInt();
  Packet.ReadInt();
}

void CPacketHandler::ProcessUserQuestInfo(CPacket& Packet) {
  Packet.Pos = 0;
  Packet.ReadInt();
  Packet.ReadString(MAX_USERNAME_LENGTH);
  Packet.ReadInt();
  Packet.ReadInt();
}

void CPacketHandler::ProcessQuestList(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  // 24 bytes plus the three text widths. A field added to the loop must be added here too.
  constexpr int kRecord = 4 + MAX_MOBILE_NUMBER_LENGTH + MAX_USERNAME_LENGTH + MAX_CHAT_MESSAGE_LENGTH + 8 + 4 * 3;
  CLobby& lobby = CLobby::Instance();
  lobby.ClearQuestList();
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    const int type = Packet.ReadInt();
    const std::string id = Packet.ReadString(MAX_MOBILE_NUMBER_LENGTH);
    const std::string name = Packet.ReadString(MAX_USERNAME_LENGTH);
    const std::string desc = Packet.ReadString(MAX_CHAT_MESSAGE_LENGTH);
    const double bonus = Packet.ReadDouble();
    const int total = Packet.ReadInt();
    const int progress = Packet.ReadInt();
    const int done = Packet.ReadInt();
    lobby.AddQuest(type, id, name, desc, bonus, total, progress, done);
  }
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupQuest();
}

void CPacketHandler::ProcessNotifyQuest(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  // Stored before the screen check, so the count is kept even while no home screen exists.
  CLobby::Instance().NumNewQuest = n;
  if (!net::IHomeScreen::Instance) return;
  if (n > 0) {
    net::IHomeScreen::Instance->ShowNotifyQuest(n);
  } else {
    net::IHomeScreen::Instance->HideNotifyQuest();
  }
}

void CPacketHandler::ProcessClaimQuest(CPacket& Packet) {
  Packet.Pos = 0;
  NetLinks::HideAllPopups();
  const int result = Packet.ReadInt();
  const double reward = Packet.ReadDouble();
  const double gold = Packet.ReadDouble();
  // A refusal returns before the gold is assigned, so the gold read from the packet is dropped.
  if (result != 0) {
    NetLinks::ShowPopupOk("Cannot claim this mission", "MISSION");
    return;
  }
  CLobby::Instance().Me.Gold = gold;
  if (net::IHomeScreen::Instance) {
    net::IHomeScreen::Instance->UpdateProfileInfo();
    // The quest popup is closed before the bonus opens. Only the reward is shown in the bonus,
    // while the profile shows the new total.
    net::IHomeScreen::Instance->ClosePopupQuest();
    net::IHomeScreen::Instance->ShowPopupBonus("x" + MoneyFormat(reward));
  }
}

// ---- Mail ----

void CPacketHandler::ProcessMessage(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  // 8 bytes plus two text widths; the mail body is not part of the list and arrives through
  // ProcessGetMessage.
  constexpr int kRecord = 4 + MAX_PASSWORD_LENGTH + MAX_PASSWORD_LENGTH + 4;
  CLobby& lobby = CLobby::Instance();
  lobby.MailList.clear();
  const int count = Packet.ClampCount(n, kRecord);
  for (int i = 0; i < count; ++i) {
    CMailInfo m;
    m.Id = Packet.ReadInt();
    m.ReceivedTime = Packet.ReadString(MAX_PASSWORD_LENGTH);
    m.Title = Packet.ReadString(MAX_PASSWORD_LENGTH);
    m.IsRead = Packet.ReadInt() == 1;
    lobby.MailList.push_back(std::move(m));
  }
  if (net::IHomeScreen::Instance) net::IHomeScreen::Instance->ShowPopupMail();
}

void CPacketHandler::ProcessNotifyMessage(CPacket& Packet) {
  Packet.Pos = 0;
  const int n = Packet.ReadInt();
  CLobby::Instance().NumNewMail = n;
  if (!net::IHomeScreen::Instance) return;
  // Zero or a negative count removes the mark.
  if (n > 0) {
    net::IHomeScreen::Instance->ShowNotifyMail(n);
  } else {
    net::IHomeScreen::Instance->HideNotifyMail();
  }
}

// The body of one mail; only the home scene asks for it.
void CPacketHandler::ProcessGetMessage(CPacket& Packet) {
  Packet.Pos = 0;
  // Must come before ShowPopupMessage, otherwise it could hide the message just opened.
  NetLinks::HideAllPopups();
  const std::string body = Packet.ReadString(MAX_MESSAGE_LENGTH);
  if (net::IHomeScreen::Instance && net::IPopupMail::Instance) net::IPopupMail::Instance->ShowPopupMessage(body);
}
