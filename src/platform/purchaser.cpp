/*
 * Sells the gold packs through the store provider. Start registers the product ids, BuyDiamond
 * maps a pack number to its id, and BuyProductID starts the purchase; the store answers later or
 * from inside that call through the listener methods, where ProcessPurchase sends the receipt and
 * the gold claim.
 */
#include "platform/purchaser.h"

#include <vector>

#include "model/common.h"
#include "model/lobby.h"
#include "net/packet_handler.h"

namespace platform {

// The pointer leads into the constant pack table, so it stays valid and must not be freed.
const GoldPack* FindGoldPack(const std::string& productId) {
  for (const GoldPack& p : kGoldPacks)
    if (productId == p.ProductId) return &p;
  return nullptr;
}

void Purchaser::Start() {
  // A store that is already initialised is left alone, so it keeps its earlier listener.
  if (!store_ || store_->IsInitialized()) return;
  std::vector<std::string> ids;
  for (const GoldPack& p : kGoldPacks) ids.emplace_back(p.ProductId);
  store_->Initialize(ids, this);
}

void Purchaser::OnInitialized() { CCommon::Log("OnInitialized: PASS"); }

void Purchaser::OnInitializeFailed(const std::string& reason) {
  CCommon::Log("OnInitializeFailed InitializationFailureReason:" + reason);
}

void Purchaser::BuyDiamond(int Package) {
  for (const GoldPack& p : kGoldPacks)
    if (p.Pack == Package) {
      BuyProductID(p.ProductId);
      return;
    }
}

void Purchaser::BuyProductID(const std::string& productId) {
  // Also covers a null store, which makes the use of store_ below possible.
  if (!IsInitialized()) {
    CCommon::Log("BuyProductID FAIL. Not initialized.");
    return;
  }
  const std::optional<StoreProduct> product = store_->FindProduct(productId);
  if (product && product->AvailableToPurchase) {
    CCommon::Log("Purchasing product asychronously: '" + product->Id + "'");
    store_->InitiatePurchase(product->Id, std::to_string(CLobby::Instance().Me.AccountId));
    return;
  }
  CCommon::Log("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
}

void Purchaser::ProcessPurchase(const StorePurchase& purchase) {
  CCommon::Log("ProcessPurchase: PASS. Product: '" + purchase.ProductId + "'");
  // Product "pinwell.game.rackmoor.iap2", for example, sends its receipt and then claims 40000
  // gold; an unknown id claims nothing.
  if (const GoldPack* pack = FindGoldPack(purchase.ProductId)) {
    CPacketHandler& handler = CPacketHandler::Instance();
    // The server credits a pack only against a receipt it has verified, so the receipt goes first.
    handler.RequestStoreReceipt(purchase.Receipt);
    handler.RequestUpdateGold(pack->Gold);
  } else {
    CCommon::Log("ProcessPurchase: FAIL. Unrecognized product: '" + purchase.ProductId + "'");
  }
  if (store_) store_->ConfirmPendingPurchase(purchase.ProductId);
}

void Purchaser::OnPurchaseFailed(const std::string& productId, const std::string& reason) {
  CCommon::Log("OnPurchaseFailed: FAIL. Product: '" + productId + "', PurchaseFailureReason: " + reason);
}

}  // namespace platform
