// The outside services behind the platform facade, one interface per service. A provider set is
// either the desktop one (honest: what a desktop cannot do reports itself unavailable) or the
// simulated one (every service works and can be told how the next call ends; tests and
// `--providers simulated`).
//
// Callbacks run on the main thread: the facade calls providers only from the main thread and every
// provider here answers from inside the call or from a later main-thread call. A provider that
// talks to a real service on another thread must hand its results over with
// host::Engine::PostToMainThread before calling back.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---- Social network: sign-in, invitations, graph queries ----

struct AccessToken {
  std::string UserId;
  std::string TokenString;  // a secret: never logged
};

class ISocialProvider {
 public:
  virtual ~ISocialProvider() = default;
  // False when this device has no social network at all (the desktop): sign-in cannot happen.
  virtual bool IsAvailable() const = 0;
  virtual bool IsInitialized() const = 0;
  // done(initialised); hidden(isShown) runs when the network's own screen hides or shows the game.
  virtual void Init(std::function<void(bool)> done, std::function<void(bool)> hidden) = 0;
  virtual void ActivateApp() = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual std::optional<AccessToken> CurrentAccessToken() const = 0;
  // Opens the login dialog; done() runs once the dialog is over (IsLoggedIn tells the outcome).
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> done) = 0;
  // done(raw result text).
  virtual void AppRequest(const std::string& message, std::function<void(const std::string&)> done) = 0;
  // done(error text; empty on success).
  virtual void GraphQuery(const std::string& query, std::function<void(const std::string&)> done) = 0;
};

// ---- Video-ad service: rewarded and default placements ----

enum class EShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class IVideoAdProvider {
 public:
  virtual ~IVideoAdProvider() = default;
  virtual bool IsSupported() const = 0;
  virtual void Initialize(const std::string& gameId) = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  // done may be empty (a default placement nobody waits for).
  virtual void Show(const std::string& placement, std::function<void(EShowResult)> done) = 0;
};

// ---- Mobile ads: interstitial, rewarded ad, banner ----

struct RewardedAdEvents {
  std::function<void()> FailedToShow;
  std::function<void()> EarnedReward;
  std::function<void()> Closed;
};

class IMobileAdsProvider {
 public:
  virtual ~IMobileAdsProvider() = default;
  virtual void Initialize(const std::string& appId) = 0;

  virtual void CreateInterstitial(const std::string& unitId, std::function<void()> closed) = 0;
  virtual void LoadInterstitial() = 0;
  virtual bool IsInterstitialLoaded() const = 0;
  virtual void ShowInterstitial() = 0;

  virtual void CreateRewarded(const std::string& unitId, RewardedAdEvents events) = 0;
  virtual void LoadRewarded() = 0;
  virtual bool IsRewardedLoaded() const = 0;
  virtual void ShowRewarded() = 0;

  // Standard banner size at the top of the screen.
  virtual void CreateBanner(const std::string& unitId, std::function<void()> loaded) = 0;
  virtual void LoadBanner() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual bool IsBannerVisible() const = 0;
};

// ---- Push notifications ----

class IPushProvider {
 public:
  virtual ~IPushProvider() = default;
  virtual void Init(const std::string& appId, std::function<void(const std::string&)> opened) = 0;
  // Notifications arriving while the game is in front are shown like any other.
  virtual void SetInFocusDisplayNotification() = 0;
  virtual void SetExternalUserId(const std::string& id) = 0;
  // A notification delivered to this device.
  virtual void Deliver(const std::string& title, const std::string& text) = 0;
};

// ---- Store purchases ----

struct StoreProduct {
  std::string Id;
  bool AvailableToPurchase = false;
};

// A completed purchase as the store hands it over: the product and the store's signed receipt.
struct StorePurchase {
  std::string ProductId;
  std::string Receipt;  // text form of a signed receipt (receipts/receipt.h); empty if the store gave none
};

class IStoreListener {
 public:
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(const std::string& reason) = 0;
  virtual void ProcessPurchase(const StorePurchase& purchase) = 0;
  virtual void OnPurchaseFailed(const std::string& productId, const std::string& reason) = 0;

 protected:
  ~IStoreListener() = default;
};

class IStoreProvider {
 public:
  virtual ~IStoreProvider() = default;
  // Registers consumable products and starts initialisation; the listener hears the outcome.
  virtual void Initialize(const std::vector<std::string>& consumables, IStoreListener* listener) = 0;
  virtual bool IsInitialized() const = 0;
  virtual std::optional<StoreProduct> FindProduct(const std::string& id) const = 0;
  // accountHint ties the receipt to the buyer's account, so it cannot be credited to another.
  virtual void InitiatePurchase(const std::string& id, const std::string& accountHint) = 0;
  // The game has credited the purchase (consumables are consumed at once).
  virtual void ConfirmPendingPurchase(const std::string& id) = 0;
};

// ---- Address opener, analytics ----

class IAddressOpener {
 public:
  virtual ~IAddressOpener() = default;
  virtual bool Open(const std::string& address) = 0;
};

class IAnalyticsProvider {
 public:
  virtual ~IAnalyticsProvider() = default;
  virtual void LogEvent(const std::string& name, double valueToSum) = 0;
};

struct ProviderSet {
  std::string Kind;  // "desktop" or "simulated"
  std::unique_ptr<ISocialProvider> Social;
  std::unique_ptr<IVideoAdProvider> VideoAds;
  std::unique_ptr<IMobileAdsProvider> MobileAds;
  std::unique_ptr<IPushProvider> Push;
  std::unique_ptr<IStoreProvider> Store;
  std::unique_ptr<IAddressOpener> Opener;
  std::unique_ptr<IAnalyticsProvider> Analytics;
};

}  // namespace platform
