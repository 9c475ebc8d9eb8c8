/*
 * Turns a claimed amount of gold into a plan the caller can pay, then forgets what backed it.
 * OfferReceipt files a verified receipt under its account, PlanClaim matches a later claim against
 * those receipts or the video reward, and Settle follows with the same plan and the outcome of the
 * payment. Pending, LastVideo and VideoInFlight change under Mutex; Cfg and Keys are set up in the
 * constructor and can be read without it.
 */
#include "server/rewards.h"

#include <cmath>

#include "server/log.h"

namespace rackmoor::server {

RewardDesk::RewardDesk(const RewardConfig& Config) : Cfg(Config) {
  for (const std::string& hex : Cfg.StoreKeys)
    if (auto k = receipts::ParsePublicKeyHex(hex)) Keys.push_back(*k);
}

bool RewardDesk::OfferReceipt(AccountId Account, std::string_view Text, std::string& Why) {
  const receipts::ReceiptCheck check = receipts::VerifyReceipt(Text, Keys);
  if (!check.Ok) {
    Why = check.Error;
    return false;
  }
  if (check.Fields.AccountId != Account) {
    Why = "receipt " + check.Fields.TransactionId + " was issued to account " + std::to_string(check.Fields.AccountId);
    return false;
  }
  const PackConfig* pack = Cfg.FindPack(check.Fields.ProductId);
  if (!pack) {
    Why = "receipt " + check.Fields.TransactionId + " is for the unknown product " + check.Fields.ProductId;
    return false;
  }
  std::lock_guard<std::mutex> lock(Mutex);
  auto& held = Pending[Account];
  for (const Held& h : held)
    if (h.Transaction == check.Fields.TransactionId) {
      Why = "receipt " + h.Transaction + " is already waiting for its claim";
      return false;
    }
  // The pack's gold is stored now because PlanClaim matches on it. A ninth receipt pushes out the
  // oldest, leaving eight.
  held.push_back({check.Fields.TransactionId, check.Fields.ProductId, pack->Gold});
  while (held.size() > MAX_PENDING_RECEIPTS) held.pop_front();
  return true;
}

std::vector<std::string> RewardDesk::VideoKeys(std::int64_t Now) const {
  // Integer division rounds toward zero, so negative times are shifted to round down: -1 gives
  // -86400 / 86400 = day -1, not 0. A time of 172805 gives day 2 and the keys video:2:1, video:2:2
  // and so on.
  const std::int64_t day = Now >= 0 ? Now / 86400 : (Now - 86399) / 86400;
  std::vector<std::string> keys;
  for (int n = 1; n <= Cfg.VideoClaimsPerDay; ++n) keys.push_back("video:" + std::to_string(day) + ":" + std::to_string(n));
  return keys;
}

RewardDesk::Plan RewardDesk::PlanClaim(AccountId Account, double Amount, std::int64_t Now) {
  Plan p;
  if (!std::isfinite(Amount) || Amount <= 0 || Amount > MAX_CLAIM) {
    p.Reason = "claimed amount is not a positive finite number below the limit";
    return p;
  }
  std::lock_guard<std::mutex> lock(Mutex);
  // A pack claim names the pack by its gold; the oldest held receipt of that pack is used.
  if (auto it = Pending.find(Account); it != Pending.end()) {
    // The amount must equal the pack's gold exactly. Packs are tried first, so a held receipt wins
    // over a video reward of the same amount.
    for (const Held& h : it->second)
      if (h.Gold == Amount) {
        p.What = Plan::Kind::Pack;
        p.Gold = h.Gold;
        p.Transaction = h.Transaction;
        p.Reason = "gold pack " + h.Product + " (receipt " + h.Transaction + ")";
        return p;
      }
  }
  if (Amount == Cfg.VideoGold && Cfg.VideoClaimsPerDay > 0) {
    if (VideoInFlight[Account]) {
      p.Reason = "a rewarded-video claim of this account is still being paid";
      return p;
    }
    // With an interval of 60 and a last payment at 1000, a claim at 1059 is refused and one at
    // 1060 passes.
    if (auto last = LastVideo.find(Account);
        last != LastVideo.end() && Now - last->second < static_cast<std::int64_t>(Cfg.VideoIntervalSeconds)) {
      p.Reason = "rewarded video claimed " + std::to_string(Now - last->second) + " s after the last one (interval " +
                 std::to_string(Cfg.VideoIntervalSeconds) + " s)";
      return p;
    }
    // Blocks further video claims of this account until Settle clears the mark, so a Video plan
    // has to be settled even when the payment fails.
    VideoInFlight[Account] = true;
    p.What = Plan::Kind::Video;
    p.Gold = Cfg.VideoGold;
    p.Reason = "rewarded video";
    return p;
  }
  p.Reason = "no verified receipt or reward matches the claim";
  return p;
}

void RewardDesk::Settle(AccountId Account, const Plan& P, bool Paid, std::int64_t Now) {
  std::lock_guard<std::mutex> lock(Mutex);
  if (P.What == Plan::Kind::Video) {
    VideoInFlight.erase(Account);
    if (Paid) LastVideo[Account] = Now;
    return;
  }
  if (P.What != Plan::Kind::Pack) return;
  auto it = Pending.find(Account);
  if (it == Pending.end()) return;
  auto& held = it->second;
  for (auto h = held.begin(); h != held.end(); ++h)
    if (h->Transaction == P.Transaction) {
      held.erase(h);
      break;
    }
  if (held.empty()) Pending.erase(it);
}

}  // namespace rackmoor::server
