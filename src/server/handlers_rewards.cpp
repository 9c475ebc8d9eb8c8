// Rewards family: the store receipt (MT_STORE_RECEIPT, this game's own request) and the gold claim
// (MT_UPDATE_GOLD). The claim is checked by the RewardDesk (server/rewards.h); a credit is one ledger
// row keyed by the video's slot of the day or the receipt's transaction, so nothing pays twice. A
// refused claim is answered with 0 and the stored gold, and logged.
#include "server/dispatch.h"
#include "server/families.h"
#include "server/log.h"
#include "server/rewards.h"
#include "server/services.h"
#include "server/session.h"
#include "server/wire_util.h"
#include "wire/protocol.h"

namespace rackmoor::server {

namespace {

using namespace wire;

void AnswerGold(Session& S, double Credited, double Gold) {
  CPacket p(MT_UPDATE_GOLD);
  p.WriteDouble(Credited);
  p.WriteDouble(Gold);
  S.Send(p);
}

void StoreReceipt(Request& R) {
  const std::string text = R.Packet.ReadString(MAX_RECEIPT_LENGTH);
  const AccountId id = R.From.AccountOf();
  if (!R.Core.Rewards) return;
  std::string why;
  if (R.Core.Rewards->OfferReceipt(id, text, why)) {
    LogInfo("store receipt of account " + std::to_string(id) + " verified; waiting for its claim");
  } else {
    R.From.Fault(ErrorKind::BadField, "store receipt refused");
    LogWarn("store receipt of account " + std::to_string(id) + " refused: " + why);
  }
}

struct Paid {
  bool Credited = false;
  double Gold = 0;
  std::string Why;
};

void UpdateGold(Request& R) {
  const double claimed = R.Packet.ReadDouble();
  const AccountId id = R.From.AccountOf();
  const std::int64_t now = R.Core.Clock();
  RewardDesk* desk = R.Core.Rewards.get();
  RewardDesk::Plan plan;
  if (desk) plan = desk->PlanClaim(id, claimed, now);
  else plan.Reason = "rewards are not configured";
  std::vector<std::string> keys;
  if (plan.What == RewardDesk::Plan::Kind::Video) keys = desk->VideoKeys(now);
  if (plan.What == RewardDesk::Plan::Kind::Pack) keys = {RewardDesk::PackKey(plan.Transaction)};
  std::shared_ptr<RewardDesk> keep = R.Core.Rewards;
  R.From.Run<Paid>(
      [id, plan, keys](StoreTx& tx) {
        Paid out;
        const auto a = tx.AccountById(id);
        if (!a) return out;
        out.Gold = a->Gold;
        if (plan.What == RewardDesk::Plan::Kind::Refuse) {
          out.Why = plan.Reason;
          return out;
        }
        for (const std::string& key : keys) {
          if (tx.LedgerHasKey(id, key)) continue;
          if (const auto after = tx.ChangeGold(id, plan.Gold, plan.Reason, key)) {
            out.Credited = true;
            out.Gold = *after;
          }
          return out;
        }
        out.Why = plan.What == RewardDesk::Plan::Kind::Pack ? "receipt " + plan.Transaction + " was already credited"
                                                            : "rewarded videos of the day used up";
        return out;
      },
      [id, plan, now, claimed, keep](Session& S, std::optional<Paid> paid) {
        // A rolled-back unit keeps the pack's receipt for another claim.
        if (keep && (paid || plan.What != RewardDesk::Plan::Kind::Pack)) keep->Settle(id, plan, paid && paid->Credited, now);
        if (!paid) return;
        if (paid->Credited) {
          LogInfo("credited " + std::to_string(plan.Gold) + " gold to account " + std::to_string(id) + ": " + plan.Reason);
          AnswerGold(S, plan.Gold, paid->Gold);
          return;
        }
        LogWarn("gold claim of " + std::to_string(claimed) + " by account " + std::to_string(id) +
                " refused: " + paid->Why);
        AnswerGold(S, 0, paid->Gold);
      });
}

}  // namespace

void RegisterRewardHandlers(DispatchTable& T) {
  using namespace wire;
  T.Add(MT_UPDATE_GOLD, {UpdateGold, Access::SignedIn, 8, "MT_UPDATE_GOLD"});
  T.Add(MT_STORE_RECEIPT, {StoreReceipt, Access::SignedIn, MAX_RECEIPT_LENGTH, "MT_STORE_RECEIPT"});
}

}  // namespace rackmoor::server
