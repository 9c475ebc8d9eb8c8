/*
 * Answers shop, free gold, quest and mail requests, and holds the quest counting that other
 * families call. Requests are handled in two halves passed to Session::Run: the first reads and
 * changes the store as one unit and returns a plain result, the second turns that result into
 * messages. An empty optional in the second half means the unit gave no result; list requests then
 * stay silent, while purchases, selections, free gold and quest claims still answer. Prices,
 * targets and rewards come from the configuration, and the store keeps only what a player owns or
 * has done, joined by id.
 */
#include <algorithm>

// Economy family: cue and table shop, gold, free gold, quests and mail. Gold moves only through
// StoreTx::ChangeGold (one ledger row per change, never below zero); purchases and claims carry an
// idempotency key, so a repeated request never charges or pays twice. A client's gold claim
// (MT_UPDATE_GOLD) is the rewards family's (handlers_rewards.cpp): it pays only what it verifies.
#include "server/dispatch.h"
#include "server/economy.h"
#include "server/families.h"
#include "server/log.h"
#include "server/services.h"
#include "server/session.h"
#include "server/wire_util.h"

namespace rackmoor::server {

int CountClaimableQuests(StoreTx& Tx, const GameConfig& Config, AccountId Id) {
  return CountClaimableQuests(Tx.Quests(Id), Config);
}

// Stored states whose quest is no longer configured are skipped, and a quest without a stored
// state is not counted. The >= keeps a quest claimable when its total has been lowered below the
// stored progress.
int CountClaimableQuests(const std::vector<QuestState>& States, const GameConfig& Config) {
  int n = 0;
  for (const QuestState& q : States) {
    const QuestConfig* c = Config.FindQuest(q.QuestId);
    if (c && !q.Claimed && q.Progress >= c->Total) ++n;
  }
  return n;
}

// Reads the states once, then writes only the quests that really move. An empty OnlyQuest means
// every quest with this counter; a zero or negative By changes nothing, so progress never goes
// backwards here.
void AdvanceQuests(StoreTx& Tx, const GameConfig& Config, AccountId Id, std::string_view Counter, int By,
                   std::string_view OnlyQuest) {
  if (By <= 0) return;
  const auto states = Tx.Quests(Id);
  for (const QuestConfig& c : Config.Quests) {
    if (c.Counter != Counter || (!OnlyQuest.empty() && c.Id != OnlyQuest)) continue;
    // A quest the player has never advanced has no stored state and starts from these values.
    int progress = 0;
    bool claimed = false;
    for (const QuestState& s : states)
      if (s.QuestId == c.Id) {
        progress = s.Progress;
        claimed = s.Claimed;
      }
    // Claimed and completed quests are left alone, so extra matches cause no writes for them.
    if (claimed || progress >= c.Total) continue;
    // Stops at the total: with a total of 5, progress 4 and By 3, the stored value is 5 and not 7.
    Tx.SetQuestProgress(Id, c.Id, std::min(c.Total, progress + By));
  }
}

namespace {

using namespace wire;

constexpr int kMailLimit = 50;

// ---- Shop ----

struct ShopState {
  std::vector<int> Owned;
  int Selected = 0;
};

// Reads ownership and selection in one unit, so the two flags shown for an item belong to the same
// moment.
ShopState LoadShop(StoreTx& Tx, AccountId Id, ItemKind Kind) {
  ShopState s;
  s.Owned = Tx.OwnedItems(Id, Kind);
  if (auto a = Tx.AccountById(Id)) s.Selected = Kind == ItemKind::Cue ? a->CueId : a->TableId;
  return s;
}

bool Owns(const ShopState& S, int Id) { return std::find(S.Owned.begin(), S.Owned.end(), Id) != S.Owned.end(); }

// Sends the whole cue catalogue in configuration order, with two flags per cue worked out for this
// player. The fields have no tags, so their order and widths are the format the client relies on.
void CueShop(Request& R) {
  const AccountId id = R.From.AccountOf();
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<ShopState>([id](StoreTx& tx) { return LoadShop(tx, id, ItemKind::Cue); },
                        [cfg](Session& S, std::optional<ShopState> st) {
                          if (!st) return;
                          CPacket p(MT_BIA_SHOP);
                          // Must equal the number of records the loop writes, since the reader has
                          // no other way to find the end.
                          p.WriteInt(static_cast<std::int32_t>(cfg->Cues.size()));
                          for (const CueConfig& c : cfg->Cues) {
                            p.WriteInt(c.Id);
                            p.WriteStringUTF(c.Name, MAX_USERNAME_LENGTH);
                            p.WriteInt(c.Force);
                            p.WriteInt(c.Aim);
                            p.WriteInt(c.Spin);
                            p.WriteInt(c.Time);
                            p.WriteDouble(c.Cost);
                            p.WriteInt(Owns(*st, c.Id) ? 1 : 0);
                            p.WriteInt(st->Selected == c.Id ? 1 : 0);
                          }
                          S.Send(p);
                        });
}

// Same course as CueShop with a shorter record: a table has no force, aim, spin or time.
void TableShop(Request& R) {
  const AccountId id = R.From.AccountOf();
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<ShopState>([id](StoreTx& tx) { return LoadShop(tx, id, ItemKind::Table); },
                        [cfg](Session& S, std::optional<ShopState> st) {
                          if (!st) return;
                          CPacket p(MT_BIA_TABLES);
                          p.WriteInt(static_cast<std::int32_t>(cfg->Tables.size()));
                          for (const TableConfig& t : cfg->Tables) {
                            p.WriteInt(t.Id);
                            p.WriteStringUTF(t.Name, MAX_USERNAME_LENGTH);
                            p.WriteDouble(t.Cost);
                            p.WriteInt(Owns(*st, t.Id) ? 1 : 0);
                            p.WriteInt(st->Selected == t.Id ? 1 : 0);
                          }
                          S.Send(p);
                        });
}

// Buy turns these into wire codes: Bought and AlreadyOwned become 0, NotEnoughGold 2 and Unknown
// 3. Code 1 is kept for a unit that gave no result.
enum class BuyResult { Bought, AlreadyOwned, NotEnoughGold, Unknown };

struct Purchase {
  BuyResult Result = BuyResult::Unknown;
  // The balance to show whatever the result: after the charge when bought, otherwise as it was
  // read at the start of the unit.
  double Gold = 0;
};

// Answer: result, text, item id, price, gold after.
void Buy(Request& R, ItemKind Kind) {
  // The client names only the item; name and price are looked up in the server's configuration.
  const int item = R.Packet.ReadInt();
  const GameConfig& cfg = R.Core.Config;
  std::string name;
  // Negative marks an item that was not found, so an item priced at 0 is still for sale.
  double cost = -1;
  if (Kind == ItemKind::Cue) {
    if (const CueConfig* c = cfg.FindCue(item)) name = c->Name, cost = c->Cost;
  } else if (const TableConfig* t = cfg.FindTable(item)) {
    name = t->Name, cost = t->Cost;
  }
  const int answerId = Kind == ItemKind::Cue ? MT_BIA_BUY_CUE : MT_BIA_BUY_TABLE;
  const AccountId id = R.From.AccountOf();
  // The request still goes to the store after the fault, because the answer for an unknown item
  // also shows the player's balance.
  if (cost < 0) R.From.Fault(ErrorKind::BadField, "purchase of unknown item " + std::to_string(item));
  R.From.Run<Purchase>(
      [id, item, cost, Kind](StoreTx& tx) {
        Purchase p;
        const auto account = tx.AccountById(id);
        p.Gold = account ? account->Gold : 0;
        if (cost < 0 || !account) return p;
        const auto owned = tx.OwnedItems(id, Kind);
        // Checked before any gold moves, so a repeated purchase ends here without a charge.
        if (std::find(owned.begin(), owned.end(), item) != owned.end()) {
          p.Result = BuyResult::AlreadyOwned;
          return p;
        }
        // The prefix keeps cue 3 ("cue:3") and table 3 ("table:3") apart, which would otherwise
        // share one key for the same account.
        const std::string key = (Kind == ItemKind::Cue ? "cue:" : "table:") + std::to_string(item);
        const std::string why = (Kind == ItemKind::Cue ? "buy cue " : "buy table ") + std::to_string(item);
        // The charge comes before the item and in the same unit. When it is refused, the function
        // returns before AddItem, so nobody gets an item without paying.
        const auto after = tx.ChangeGold(id, -cost, why, key);
        if (!after) {
          p.Result = BuyResult::NotEnoughGold;
          return p;
        }
        tx.AddItem(id, Kind, item);
        p.Result = BuyResult::Bought;
        p.Gold = *after;
        return p;
      },
      [answerId, item, cost, name](Session& S, std::optional<Purchase> p) {
        CPacket out(answerId);
        std::string text;
        // Stays 1 only when the unit gave no result; every case of the switch sets its own code.
        int result = 1;
        double gold = 0;
        if (!p) {
          text = "The purchase could not be completed. Please try again";
        } else {
          gold = p->Gold;
          switch (p->Result) {
            case BuyResult::Bought: result = 0, text = "You bought " + name; break;
            // A repeated request succeeds again without a second charge.
            case BuyResult::AlreadyOwned: result = 0, text = "You already own " + name; break;
            case BuyResult::NotEnoughGold: result = 2, text = "Not enough gold to buy " + name; break;
            case BuyResult::Unknown: result = 3, text = "This item is not for sale"; break;
          }
        }
        out.WriteInt(result);
        out.WriteStringUTF(text, MAX_MAIL_LENGTH);
        out.WriteInt(item);
        // Turns the -1 of an unknown item into a price of 0 for the client.
        out.WriteDouble(std::max(cost, 0.0));
        out.WriteDouble(gold);
        S.Send(out);
      });
}

void BuyCue(Request& R) { Buy(R, ItemKind::Cue); }
void BuyTable(Request& R) { Buy(R, ItemKind::Table); }

// Shared by cues and tables. Ownership in the store decides whether the selection succeeds; the
// configuration only supplies the name for the text.
void Select(Request& R, ItemKind Kind) {
  const int item = R.Packet.ReadInt();
  const AccountId id = R.From.AccountOf();
  const int answerId = Kind == ItemKind::Cue ? MT_BIA_SELECT_CUE : MT_BIA_SELECT_TABLE;
  std::string name;
  if (Kind == ItemKind::Cue) {
    if (const CueConfig* c = R.Core.Config.FindCue(item)) name = c->Name;
  } else if (const TableConfig* t = R.Core.Config.FindTable(item)) {
    name = t->Name;
  }
  R.From.Run<bool>(
      [id, item, Kind](StoreTx& tx) {
        const auto owned = tx.OwnedItems(id, Kind);
        // Tested in the same unit as the write, so the selection rests on ownership as it is at
        // that moment.
        if (std::find(owned.begin(), owned.end(), item) == owned.end()) return false;
        tx.SelectItem(id, Kind, item);
        return true;
      },
      [answerId, item, name](Session& S, std::optional<bool> ok) {
        CPacket out(answerId);
        // A refused selection and a unit without a result get the same answer, code 1.
        const bool done = ok && *ok;
        if (!done) S.Fault(ErrorKind::BadField, "selection of an item not owned");
        out.WriteInt(done ? 0 : 1);
        out.WriteStringUTF(done ? name + " selected" : "You do not own this item", MAX_MAIL_LENGTH);
        out.WriteInt(item);
        S.Send(out);
      });
}

void SelectCue(Request& R) { Select(R, ItemKind::Cue); }
void SelectTable(Request& R) { Select(R, ItemKind::Table); }

// ---- Gold ----

struct FreeGold {
  bool Given = false;
  double Gold = 0;
  // Seconds until the next claim: what is left when refused as too early, the full interval right
  // after a payment.
  double Wait = 0;
};

void FreeGoldRequest(Request& R) {
  const AccountId id = R.From.AccountOf();
  // Read once, so the waiting check, the ledger key and the stored claim time all use the same
  // second.
  const std::int64_t now = R.Core.Clock();
  const double amount = R.Core.Config.FreeGoldAmount;
  const std::int64_t interval = R.Core.Config.FreeGoldIntervalSeconds;
  R.From.Run<FreeGold>(
      [id, now, amount, interval](StoreTx& tx) {
        FreeGold f;
        const auto a = tx.AccountById(id);
        if (!a) return f;
        f.Gold = a->Gold;
        const std::int64_t ready = a->LastFreeGold + interval;
        // A stored time of 0 means never claimed and skips the wait. With a last claim at 100000
        // and the default interval of 14400, ready is 114400: at 110000 the wait is 4400, and at
        // exactly 114400 the claim is paid.
        if (a->LastFreeGold != 0 && now < ready) {
          f.Wait = static_cast<double>(ready - now);
          return f;
        }
        // The key names the claim's moment: the same claim cannot be paid twice.
        const auto after = tx.ChangeGold(id, amount, "free gold", "free:" + std::to_string(now));
        if (!after) return f;
        // Written in the same unit as the payment, and only after it succeeded, so a refused
        // payment does not start a new wait.
        tx.SetLastFreeGold(id, now);
        f.Given = true;
        f.Gold = *after;
        f.Wait = static_cast<double>(interval);
        return f;
      },
      [amount](Session& S, std::optional<FreeGold> f) {
        CPacket p(MT_FREE_XU);
        const bool given = f && f->Given;
        p.WriteInt(given ? 0 : 1);
        std::string text;
        if (!f) {
          text = "Free gold is not available right now. Please try again";
        } else if (given) {
          // The text shows whole gold only, dropping any fraction; the exact amount follows as a
          // double.
          text = "You received " + std::to_string(static_cast<long long>(amount)) + " free gold";
        } else {
          text = "Your next free gold is not ready yet";
        }
        p.WriteStringUTF(text, MAX_MAIL_LENGTH);
        p.WriteDouble(given ? amount : 0);
        p.WriteDouble(f ? f->Gold : 0);
        p.WriteDouble(f ? f->Wait : 0);
        S.Send(p);
      });
}

// ---- Quests ----

void QuestList(Request& R) {
  // The list is driven by the configuration, not by stored progress, so a new player sees every
  // quest too.
  const AccountId id = R.From.AccountOf();
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<std::vector<QuestState>>([id](StoreTx& tx) { return tx.Quests(id); },
                                      [cfg](Session& S, std::optional<std::vector<QuestState>> states) {
                                        if (!states) return;
                                        CPacket p(MT_QUEST_LIST);
                                        p.WriteInt(static_cast<std::int32_t>(cfg->Quests.size()));
                                        for (const QuestConfig& q : cfg->Quests) {
                                          // Stays at its defaults when the player has no stored
                                          // state for this quest.
                                          QuestState st;
                                          for (const QuestState& s : *states)
                                            if (s.QuestId == q.Id) st = s;
                                          p.WriteInt(q.Type);
                                          p.WriteString(q.Id, MAX_MOBILE_NUMBER_LENGTH);
                                          p.WriteStringUTF(q.Name, MAX_USERNAME_LENGTH);
                                          p.WriteStringUTF(q.Description, MAX_CHAT_MESSAGE_LENGTH);
                                          p.WriteDouble(q.Bonus);
                                          p.WriteInt(q.Total);
                                          // Stored progress can exceed the total if the
                                          // configuration has lowered it since; the client never
                                          // sees more than the total.
                                          p.WriteInt(std::min(st.Progress, q.Total));
                                          p.WriteInt(st.Claimed ? 1 : 0);
                                        }
                                        S.Send(p);
                                      });
}

// The do button of a quest that the server cannot observe (inviting, visiting a page): it counts as done.
void DoQuest(Request& R) {
  const std::string quest = ReadRawText(R.Packet, MAX_USERNAME_LENGTH);
  const QuestConfig* q = R.Core.Config.FindQuest(quest);
  // AdvanceQuests filters by counter as well, so this early test is what logs the odd request and
  // spares a store unit.
  if (!q || q->Counter != "do") {
    R.From.Fault(ErrorKind::BadField, "do-quest for a quest without a do button");
    return;
  }
  const AccountId id = R.From.AccountOf();
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<int>(
      [id, cfg, quest](StoreTx& tx) {
        // Each press adds one: a quest with a total of 1 can be claimed at once, one with a total
        // of 3 needs three presses. The count that follows includes this step.
        AdvanceQuests(tx, *cfg, id, "do", 1, quest);
        return CountClaimableQuests(tx, *cfg, id);
      },
      [](Session& S, std::optional<int> n) {
        if (n) S.Send(CountMessage(MT_NOTIFY_QUEST, *n));
      });
}

// Gold and Claimable are filled for refused claims too, so the client can correct what it shows.
struct Claim {
  bool Paid = false;
  double Reward = 0;
  double Gold = 0;
  int Claimable = 0;
};

void ClaimQuest(Request& R) {
  const std::string quest = ReadRawText(R.Packet, MAX_PASSWORD_LENGTH);
  const AccountId id = R.From.AccountOf();
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<Claim>(
      [id, cfg, quest](StoreTx& tx) {
        Claim c;
        const auto a = tx.AccountById(id);
        if (!a) return c;
        c.Gold = a->Gold;
        const QuestConfig* q = cfg->FindQuest(quest);
        if (!q) return c;
        int progress = 0;
        for (const QuestState& s : tx.Quests(id))
          if (s.QuestId == quest) progress = s.Progress;
        // Progress is tested first because MarkQuestClaimed writes: the short circuit keeps an
        // unfinished quest from being marked. When the mark itself is refused, nothing is paid.
        if (progress < q->Total || !tx.MarkQuestClaimed(id, quest)) {
          c.Claimable = CountClaimableQuests(tx, *cfg, id);
          return c;
        }
        // Keyed by quest id alone, so one account can be paid only once for a given quest.
        const auto after = tx.ChangeGold(id, q->Bonus, "quest " + quest, "quest:" + quest);
        if (!after) throw std::runtime_error("quest reward refused");  // rolls the claim back too
        c.Paid = true;
        c.Reward = q->Bonus;
        c.Gold = *after;
        c.Claimable = CountClaimableQuests(tx, *cfg, id);
        return c;
      },
      [](Session& S, std::optional<Claim> c) {
        const bool paid = c && c->Paid;
        if (!paid) S.Fault(ErrorKind::BadField, "claim of a quest not done or already claimed");
        CPacket p(MT_CLAIM_QUEST);
        p.WriteInt(paid ? 0 : 1);
        p.WriteDouble(paid ? c->Reward : 0);
        p.WriteDouble(c ? c->Gold : 0);
        S.Send(p);
        // Sent after the answer, for refused claims as well, which brings a stale badge up to
        // date.
        if (c) S.Send(CountMessage(MT_NOTIFY_QUEST, c->Claimable));
      });
}

// ---- Mail ----

void MailList(Request& R) {
  // Lists headers only; the body of a mail is fetched separately through GetMail.
  const AccountId id = R.From.AccountOf();
  R.From.Run<std::vector<MailRecord>>([id](StoreTx& tx) { return tx.Mails(id, kMailLimit); },
                                      [](Session& S, std::optional<std::vector<MailRecord>> mails) {
                                        if (!mails) return;
                                        CPacket p(MT_MESSAGE);
                                        p.WriteInt(static_cast<std::int32_t>(mails->size()));
                                        for (const MailRecord& m : *mails) {
                                          // This id comes back in GetMail, which reads it as a
                                          // 32-bit integer, hence the narrowing here.
                                          p.WriteInt(static_cast<std::int32_t>(m.Id));
                                          p.WriteString(m.Time, MAX_PASSWORD_LENGTH);
                                          p.WriteStringUTF(m.Title, MAX_PASSWORD_LENGTH);
                                          p.WriteInt(m.Read ? 1 : 0);
                                        }
                                        S.Send(p);
                                      });
}

struct Opened {
  // Empty when OpenMail finds no such mail for this account.
  std::optional<MailRecord> Mail;
  int Unread = 0;
};

void GetMail(Request& R) {
  const int mail = R.Packet.ReadInt();
  const AccountId id = R.From.AccountOf();
  R.From.Run<Opened>(
      [id, mail](StoreTx& tx) {
        Opened o;
        // Opened before counting, so that the unread figure sent to the badge is the one after
        // this mail was opened.
        o.Mail = tx.OpenMail(id, mail);
        o.Unread = tx.UnreadMailCount(id);
        return o;
      },
      [](Session& S, std::optional<Opened> o) {
        if (!o) return;
        if (!o->Mail) S.Fault(ErrorKind::BadField, "mail that is not the player's");
        CPacket p(MT_GET_MESSAGE);
        // A missing mail is still answered, with a fixed text in place of the body, and the badge
        // count follows either way.
        p.WriteStringUTF(o->Mail ? o->Mail->Body : std::string("This mail does not exist"), MAX_MESSAGE_LENGTH);
        S.Send(p);
        S.Send(CountMessage(MT_NOTIFY_MESSAGE, o->Unread));
      });
}

}  // namespace

// A minimum of 4 covers the single integer those handlers read, and 0 marks requests whose payload
// is never looked at. The two quest requests carry the quest id in fields of different widths, so
// each minimum must match the length its own handler passes to ReadRawText.
void RegisterEconomyHandlers(DispatchTable& T) {
  T.Add(MT_BIA_SHOP, {CueShop, Access::SignedIn, 0, "MT_BIA_SHOP"});
  T.Add(MT_BIA_TABLES, {TableShop, Access::SignedIn, 0, "MT_BIA_TABLES"});
  T.Add(MT_BIA_BUY_CUE, {BuyCue, Access::SignedIn, 4, "MT_BIA_BUY_CUE"});
  T.Add(MT_BIA_BUY_TABLE, {BuyTable, Access::SignedIn, 4, "MT_BIA_BUY_TABLE"});
  T.Add(MT_BIA_SELECT_CUE, {SelectCue, Access::SignedIn, 4, "MT_BIA_SELECT_CUE"});
  T.Add(MT_BIA_SELECT_TABLE, {SelectTable, Access::SignedIn, 4, "MT_BIA_SELECT_TABLE"});
  T.Add(MT_FREE_XU, {FreeGoldRequest, Access::SignedIn, 0, "MT_FREE_XU"});
  T.Add(MT_QUEST_LIST, {QuestList, Access::SignedIn, 0, "MT_QUEST_LIST"});
  T.Add(MT_DO_QUEST, {DoQuest, Access::SignedIn, MAX_USERNAME_LENGTH, "MT_DO_QUEST"});
  T.Add(MT_CLAIM_QUEST, {ClaimQuest, Access::SignedIn, MAX_PASSWORD_LENGTH, "MT_CLAIM_QUEST"});
  T.Add(MT_MESSAGE, {MailList, Access::SignedIn, 0, "MT_MESSAGE"});
  T.Add(MT_GET_MESSAGE, {GetMail, Access::SignedIn, 4, "MT_GET_MESSAGE"});
}

}  // namespace rackmoor::server
