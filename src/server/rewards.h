// Verified rewards: what a client's gold claim (MT_UPDATE_GOLD) may credit. A claim is never a
// credit by itself: a rewarded-video claim pays the configured reward at most so many times a day and
// not more often than the configured interval; a gold-pack claim pays only against a store receipt
// this server verified (MT_STORE_RECEIPT, sent before the claim) for this account and that pack, and a
// receipt pays once (its transaction is the ledger row's key). Everything else pays nothing.
//
// RewardDesk keeps the receipts verified and not yet claimed, and the moment of each account's last
// paid video; it is shared by every connection, so it locks. The daily count lives in the ledger (one
// key per paid video of the day), so it survives restarts; the interval is kept in memory only.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receipts/receipt.h"
#include "server/config.h"
#include "server/store.h"

namespace rackmoor::server {

class RewardDesk {
 public:
  // Receipts held per account until their claim; older ones are dropped past this.
  static constexpr std::size_t MAX_PENDING_RECEIPTS = 8;
  // A claim larger than this is refused before anything is looked at.
  static constexpr double MAX_CLAIM = 1e9;

  explicit RewardDesk(const RewardConfig& Config);

  // A receipt sent by Account: true when it verifies, names this account and a known pack, and is
  // held for the claim; else false with the reason.
  bool OfferReceipt(AccountId Account, std::string_view Text, std::string& Why);

  struct Plan {
    enum class Kind { Refuse, Video, Pack } What = Kind::Refuse;
    double Gold = 0;
    std::string Reason;       // the ledger row's reason, or why the claim is refused
    std::string Transaction;  // a pack's receipt transaction
  };
  // What a claim of Amount by Account may credit (nothing is reserved until Settle).
  Plan PlanClaim(AccountId Account, double Amount, std::int64_t Now);
  // The ledger keys a video may be paid under today, in order (one per allowed video).
  std::vector<std::string> VideoKeys(std::int64_t Now) const;
  static std::string PackKey(const std::string& Transaction) { return "receipt:" + Transaction; }
  // After the store unit: a paid video starts the interval; a pack's receipt is used up either way
  // (paid now, or already paid before).
  void Settle(AccountId Account, const Plan& P, bool Paid, std::int64_t Now);

  const RewardConfig& Config() const { return Cfg; }

 private:
  struct Held {
    std::string Transaction;
    std::string Product;
    double Gold = 0;
  };
  RewardConfig Cfg;
  std::vector<receipts::ReceiptPublicKey> Keys;
  std::mutex Mutex;
  std::map<AccountId, std::deque<Held>> Pending;
  std::map<AccountId, std::int64_t> LastVideo;
  std::map<AccountId, bool> VideoInFlight;
};

}  // namespace rackmoor::server
