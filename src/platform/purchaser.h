// The store wrapper beside the facade: registers the five consumable gold packs, starts purchases
// and turns a completed purchase into a claim the server checks: the signed receipt first (a request
// of this client's own), then the gold claim for the pack.
#pragma once
#include <array>
#include <string>

#include "host/component.h"
#include "platform/providers.h"

namespace platform {

struct GoldPack {
  int Pack;
  const char* ProductId;
  double Gold;
};

inline constexpr std::array<GoldPack, 5> kGoldPacks{{
    {1, "pinwell.game.rackmoor.iap1", 20000},
    {2, "pinwell.game.rackmoor.iap2", 40000},
    {3, "pinwell.game.rackmoor.iap3", 100000},
    {4, "pinwell.game.rackmoor.iap4", 200000},
    {5, "pinwell.game.rackmoor.iap5", 400000},
}};
// Declared with the packs but neither registered nor sold.
inline constexpr const char* kDiamond6 = "diamond6";

// The pack of a product id; null for any other id.
const GoldPack* FindGoldPack(const std::string& productId);

class Purchaser : public host::Component, public IStoreListener {
 public:
  explicit Purchaser(IStoreProvider* store) : store_(store) {}

  void Start() override;

  bool IsInitialized() const { return store_ && store_->IsInitialized(); }
  // 1-5: that pack; anything else does nothing.
  void BuyDiamond(int Package);
  void BuyProductID(const std::string& productId);

  void OnInitialized() override;
  void OnInitializeFailed(const std::string& reason) override;
  void ProcessPurchase(const StorePurchase& purchase) override;
  void OnPurchaseFailed(const std::string& productId, const std::string& reason) override;

 private:
  IStoreProvider* store_;
};

}  // namespace platform
