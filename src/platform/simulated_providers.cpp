/*
 * Plays every outside service in memory, with outcomes chosen beforehand and calls recorded for
 * later inspection. All providers of a set share one SimulatedWorld: its switches say how the next
 * load, login, video or purchase ends, and its lists and counters keep what was asked for.
 * Callbacks run inside the call that causes them, so each provider updates its own state before
 * calling back. What belongs to one provider, such as whether an ad is loaded, lives in that
 * provider. SimulatedWorldFromSettings builds a world for a normal run, including the key that
 * signs store receipts.
 */
#include "platform/simulated_providers.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <ctime>

#include "host/credentials.h"
#include "host/log.h"
#include "host/settings.h"

namespace platform {

namespace {

using World = std::shared_ptr<SimulatedWorld>;

class SimSocial : public ISocialProvider {
 public:
  explicit SimSocial(World w) : w_(std::move(w)) {}
  bool IsAvailable() const override { return true; }
  bool IsInitialized() const override { return initialised_; }
  // hidden is kept for the login dialogs to come, while done runs before Init returns. The result
  // is fixed by SocialInitialises at this moment; changing the switch later has no effect until
  // the next Init.
  void Init(std::function<void(bool)> done, std::function<void(bool)> hidden) override {
    initialised_ = w_->SocialInitialises;
    hidden_ = std::move(hidden);
    if (done) done(initialised_);
  }
  void ActivateApp() override { w_->AppEvents.push_back("activate"); }
  bool IsLoggedIn() const override { return w_->LoggedIn.has_value(); }
  std::optional<AccessToken> CurrentAccessToken() const override {
    // LoggedIn is an index into Users and may be out of range. With two users an index of 2 gives
    // no token although IsLoggedIn still answers true.
    if (!w_->LoggedIn || *w_->LoggedIn < 0 || *w_->LoggedIn >= static_cast<int>(w_->Users.size())) return std::nullopt;
    const SimulatedUser& u = w_->Users[static_cast<std::size_t>(*w_->LoggedIn)];
    return AccessToken{u.UserId, u.Token};
  }
  void LogInWithReadPermissions(const std::vector<std::string>&, std::function<void()> done) override {
    ++w_->LoginDialogs;
    // The dialog hides the game while it is up.
    if (hidden_) hidden_(false);
    // A cancel or an invalid LoginUser leaves LoggedIn as it was, so an earlier login survives a
    // cancelled dialog.
    if (!w_->LoginCancels && w_->LoginUser >= 0 && w_->LoginUser < static_cast<int>(w_->Users.size()))
      w_->LoggedIn = w_->LoginUser;
    // The game is shown again before done runs. With the facade's handler the time scale goes to 0
    // and back to 1 before AuthCallback is reached.
    if (hidden_) hidden_(true);
    if (done) done();
  }
  void AppRequest(const std::string& message, std::function<void(const std::string&)> done) override {
    // Recorded before the answer is built, so the first request is numbered "sim-1".
    w_->AppRequests.push_back(message);
    if (done) done("{\"request\":\"sim-" + std::to_string(w_->AppRequests.size()) + "\"}");
  }
  void GraphQuery(const std::string& query, std::function<void(const std::string&)> done) override {
    w_->GraphQueries.push_back(query);
    if (done) done(IsLoggedIn() ? "" : "not logged in");
  }

 private:
  World w_;
  bool initialised_ = false;
  std::function<void(bool)> hidden_;
};

class SimVideoAds : public IVideoAdProvider {
 public:
  explicit SimVideoAds(World w) : w_(std::move(w)) {}
  bool IsSupported() const override { return w_->VideoSupported; }
  void Initialize(const std::string&) override { initialised_ = true; }
  bool IsReady(const std::string& placement) const override {
    // The facade calls Initialize only if IsSupported says so, so with VideoSupported false no
    // placement becomes ready.
    if (!initialised_) return false;
    if (placement == "rewardedVideo") return w_->RewardedVideoReady;
    return w_->DefaultVideoReady;
  }
  // Readiness is neither checked nor used up here: callers ask IsReady first, and the placement
  // stays ready afterwards.
  void Show(const std::string& placement, std::function<void(EShowResult)> done) override {
    w_->VideosShown.push_back(placement);
    if (done) done(w_->NextVideoResult);
  }

 private:
  World w_;
  bool initialised_ = false;
};

class SimMobileAds : public IMobileAdsProvider {
 public:
  explicit SimMobileAds(World w) : w_(std::move(w)) {}
  void Initialize(const std::string&) override {}
  void CreateInterstitial(const std::string&, std::function<void()> closed) override { interClosed_ = std::move(closed); }
  void LoadInterstitial() override {
    ++w_->InterstitialLoadCalls;
    // Assigned rather than only set, so a failing load also drops an ad that was loaded before.
    interLoaded_ = w_->InterstitialLoads;
  }
  bool IsInterstitialLoaded() const override { return interLoaded_; }
  void ShowInterstitial() override {
    if (!interLoaded_) return;
    // Cleared before the callback, because the facade's callback loads the next interstitial at
    // once. Clearing it afterwards would throw that new ad away.
    interLoaded_ = false;
    ++w_->InterstitialsShown;
    if (interClosed_) interClosed_();
  }
  void CreateRewarded(const std::string&, RewardedAdEvents events) override { rewarded_ = std::move(events); }
  void LoadRewarded() override {
    ++w_->RewardedLoadCalls;
    rewardedLoaded_ = w_->RewardedLoads;
  }
  bool IsRewardedLoaded() const override { return rewardedLoaded_; }
  void ShowRewarded() override {
    if (!rewardedLoaded_) return;
    ++w_->RewardedShown;
    switch (w_->NextRewarded) {
      // The ad stays loaded after a failed showing. The facade does not reload on this event, so
      // the same ad can be tried again.
      case ERewardedOutcome::FailsToShow:
        if (rewarded_.FailedToShow) rewarded_.FailedToShow();
        return;
      case ERewardedOutcome::EarnedAndClosed:
        // Used up before the callbacks, each of which loads a new ad in the facade; the flag then
        // holds the result of the last load.
        rewardedLoaded_ = false;
        if (rewarded_.EarnedReward) rewarded_.EarnedReward();
        if (rewarded_.Closed) rewarded_.Closed();
        return;
      case ERewardedOutcome::ClosedEarly:
        rewardedLoaded_ = false;
        if (rewarded_.Closed) rewarded_.Closed();
        return;
    }
  }
  void CreateBanner(const std::string&, std::function<void()> loaded) override { bannerLoadedCb_ = std::move(loaded); }
  void LoadBanner() override {
    if (!w_->BannerLoads) return;
    // Must come before the callback: the facade hides the banner there, and setting the flag later
    // would show it again.
    bannerVisible_ = true;  // a freshly loaded banner shows until told otherwise
    if (bannerLoadedCb_) bannerLoadedCb_();
  }
  void ShowBanner() override { bannerVisible_ = true; }
  void HideBanner() override { bannerVisible_ = false; }
  bool IsBannerVisible() const override { return bannerVisible_; }

 private:
  World w_;
  std::function<void()> interClosed_, bannerLoadedCb_;
  RewardedAdEvents rewarded_;
  bool interLoaded_ = false, rewardedLoaded_ = false, bannerVisible_ = false;
};

class SimPush : public IPushProvider {
 public:
  explicit SimPush(World w) : w_(std::move(w)) {}
  // The opened callback is dropped, so a simulated notification is never reported as opened.
  void Init(const std::string& appId, std::function<void(const std::string&)>) override { w_->PushAppId = appId; }
  void SetInFocusDisplayNotification() override { w_->InFocusSystemNotification = true; }
  void SetExternalUserId(const std::string& id) override { w_->ExternalUserId = id; }
  void Deliver(const std::string& title, const std::string& text) override { w_->Notifications.push_back(title + ": " + text); }

 private:
  World w_;
};

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> b(bytes);
  randombytes_buf(b.data(), b.size());
  // Two digits per byte plus room for the terminating zero that sodium_bin2hex writes, which
  // pop_back then removes. For 12 bytes the buffer has 25 characters and the result 24.
  std::string out(bytes * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), b.data(), b.size());
  out.pop_back();
  return out;
}

class SimStore : public IStoreProvider {
 public:
  explicit SimStore(World w) : w_(std::move(w)) {}
  void Initialize(const std::vector<std::string>& consumables, IStoreListener* listener) override {
    // The listener is not owned and must stay alive while purchases can be started. It and the
    // state are set before it is called, so it already sees the store's final answer from
    // IsInitialized.
    listener_ = listener;
    products_ = consumables;
    initialised_ = w_->StoreInitialises;
    if (!listener_) return;
    if (initialised_)
      listener_->OnInitialized();
    else
      listener_->OnInitializeFailed("PurchasingUnavailable");
  }
  bool IsInitialized() const override { return initialised_; }
  std::optional<StoreProduct> FindProduct(const std::string& id) const override {
    if (std::find(products_.begin(), products_.end(), id) == products_.end()) return std::nullopt;
    // An unregistered id gives no product at all, while a registered one listed as unavailable
    // gives a product that cannot be bought.
    const bool off = std::find(w_->UnavailableProducts.begin(), w_->UnavailableProducts.end(), id) !=
                     w_->UnavailableProducts.end();
    return StoreProduct{id, !off};
  }
  void InitiatePurchase(const std::string& id, const std::string& accountHint) override {
    // Recorded before the outcome is chosen, so Purchases counts attempts, including failed and
    // cancelled ones.
    w_->Purchases.push_back(id);
    if (!listener_) return;
    switch (w_->NextPurchase) {
      case EStoreOutcome::Failed:
        listener_->OnPurchaseFailed(id, "PaymentDeclined");
        return;
      case EStoreOutcome::Cancelled:
        listener_->OnPurchaseFailed(id, "UserCancelled");
        return;
      case EStoreOutcome::Success:
        break;
    }
    receipts::ReceiptFields f;
    f.TransactionId = "sim-" + RandomHex(12);
    f.ProductId = id;
    // The account hint is read as decimal: "42" gives 42. Text that does not start with a number
    // leaves the 0 set here.
    std::int64_t account = 0;
    std::from_chars(accountHint.data(), accountHint.data() + accountHint.size(), account);
    f.AccountId = account;
    // A NowSeconds of 0 means the real clock; any other value fixes the issue time for repeatable
    // receipts.
    f.IssuedAt = w_->NowSeconds ? w_->NowSeconds : static_cast<long long>(std::time(nullptr));
    // An account the receipt cannot name (nobody signed in) yields no receipt: the server refuses the claim.
    std::string receipt = w_->Signer ? w_->Signer->Sign(f) : std::string();
    // The purchase is handed over even without a receipt; only real receipts are recorded.
    if (!receipt.empty()) w_->Receipts.push_back(receipt);
    listener_->ProcessPurchase({id, receipt});
  }
  void ConfirmPendingPurchase(const std::string& id) override { w_->Consumed.push_back(id); }

 private:
  World w_;
  IStoreListener* listener_ = nullptr;
  std::vector<std::string> products_;
  bool initialised_ = false;
};

class SimOpener : public IAddressOpener {
 public:
  explicit SimOpener(World w) : w_(std::move(w)) {}
  bool Open(const std::string& address) override {
    // Nothing is really opened; the address is just recorded and reported as a success.
    w_->OpenedAddresses.push_back(address);
    return true;
  }

 private:
  World w_;
};

class SimAnalytics : public IAnalyticsProvider {
 public:
  explicit SimAnalytics(World w) : w_(std::move(w)) {}
  void LogEvent(const std::string& name, double value) override { w_->Events.emplace_back(name, value); }

 private:
  World w_;
};

}  // namespace

// Each provider holds a share of the world, so it lives as long as any of them. A caller that
// keeps its own pointer can change outcomes and read the records while the game runs; passing null
// gives a fresh world with its defaults.
ProviderSet MakeSimulatedProviders(std::shared_ptr<SimulatedWorld> world) {
  if (!world) world = std::make_shared<SimulatedWorld>();
  ProviderSet s;
  s.Kind = "simulated";
  s.Social = std::make_unique<SimSocial>(world);
  s.VideoAds = std::make_unique<SimVideoAds>(world);
  s.MobileAds = std::make_unique<SimMobileAds>(world);
  s.Push = std::make_unique<SimPush>(world);
  s.Store = std::make_unique<SimStore>(world);
  s.Opener = std::make_unique<SimOpener>(world);
  s.Analytics = std::make_unique<SimAnalytics>(world);
  return s;
}

std::shared_ptr<SimulatedWorld> SimulatedWorldFromSettings() {
  auto w = std::make_shared<SimulatedWorld>();
  host::SettingsStore& settings = host::Settings();
  const std::string video = settings.GetString(KEY_SIMULATED_VIDEO_RESULT, "finished");
  // The match is exact and any other text counts as the default: "skipped" skips, but "Skipped"
  // finishes the video. The store setting below works the same way.
  w->NextVideoResult = video == "skipped"  ? EShowResult::Skipped
                       : video == "failed" ? EShowResult::Failed
                                           : EShowResult::Finished;
  const std::string store = settings.GetString(KEY_SIMULATED_STORE_RESULT, "success");
  w->NextPurchase = store == "failed"      ? EStoreOutcome::Failed
                    : store == "cancelled" ? EStoreOutcome::Cancelled
                                           : EStoreOutcome::Success;
  // The key survives restarts so receipts stay verifiable by a server told its public key once.
  std::optional<receipts::ReceiptSigner> signer;
  if (auto seed = host::Credentials().Get(KEY_SIMULATED_STORE_KEY)) signer = receipts::ReceiptSigner::FromSeedHex(*seed);
  // Also reached when a stored seed gives no signer. The new key then replaces the stored one, and
  // a server has to be told the new public key.
  if (!signer) {
    signer = receipts::ReceiptSigner::Generate();
    if (!host::Credentials().Set(KEY_SIMULATED_STORE_KEY, signer->SeedHex()))
      host::Log("Simulated store: the signing key could not be stored; it lasts for this run only");
  }
  w->Signer = std::make_shared<receipts::ReceiptSigner>(*signer);
  // Only the public half goes into the settings and the log; the seed goes to the credential store
  // alone.
  settings.SetString(KEY_SIMULATED_STORE_PUBLIC_KEY, w->Signer->PublicKeyHex());
  host::LogDebug("Simulated store: receipts signed with public key " + w->Signer->PublicKeyHex());
  return w;
}

}  // namespace platform
