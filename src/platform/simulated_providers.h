// The simulated provider set: every service works and is told how its next call ends. Tests drive
// it through SimulatedWorld; `--providers simulated` reads the outcomes from the settings
// ("SimulatedVideoResult": finished|skipped|failed, "SimulatedStoreResult": success|failed|cancelled).
// The store signs its receipts with a key of its own: a seed kept in the credential store under
// "SimulatedStoreKey" (generated on first use); its public key is written to the setting
// "SimulatedStorePublicKey" so an operator can give it to the server as a trusted store key.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/providers.h"
#include "receipts/receipt.h"

namespace platform {

struct SimulatedUser {
  std::string UserId;
  std::string Name;
  std::string Token;  // the access token this user's login hands out
};

enum class ERewardedOutcome { EarnedAndClosed, ClosedEarly, FailsToShow };
enum class EStoreOutcome { Success, Failed, Cancelled };

// The simulated services' shared state: what the next call does, and what happened.
struct SimulatedWorld {
  // Social network
  bool SocialInitialises = true;
  std::vector<SimulatedUser> Users{{"100001", "Test User One", "sim-token-100001"},
                                   {"100002", "Test User Two", "sim-token-100002"}};
  int LoginUser = 0;          // index into Users that the next login signs in
  bool LoginCancels = false;  // the next login dialog is cancelled
  std::optional<int> LoggedIn;  // index of the signed-in user
  int LoginDialogs = 0;
  std::vector<std::string> AppRequests, GraphQueries, AppEvents;

  // Video-ad service
  bool VideoSupported = true;
  bool RewardedVideoReady = true;
  bool DefaultVideoReady = true;
  EShowResult NextVideoResult = EShowResult::Finished;
  std::vector<std::string> VideosShown;

  // Mobile ads
  bool InterstitialLoads = true;
  bool RewardedLoads = true;
  bool BannerLoads = true;
  ERewardedOutcome NextRewarded = ERewardedOutcome::EarnedAndClosed;
  int InterstitialsShown = 0, RewardedShown = 0, InterstitialLoadCalls = 0, RewardedLoadCalls = 0;

  // Push
  std::string PushAppId, ExternalUserId;
  bool InFocusSystemNotification = false;
  std::vector<std::string> Notifications;

  // Store
  bool StoreInitialises = true;
  std::vector<std::string> UnavailableProducts;
  EStoreOutcome NextPurchase = EStoreOutcome::Success;
  std::vector<std::string> Purchases, Consumed;
  std::vector<std::string> Receipts;  // every receipt handed out
  std::shared_ptr<receipts::ReceiptSigner> Signer = std::make_shared<receipts::ReceiptSigner>(receipts::ReceiptSigner::Generate());
  long long NowSeconds = 0;  // 0: the clock

  // Address opener, analytics
  std::vector<std::string> OpenedAddresses;
  std::vector<std::pair<std::string, double>> Events;
};

ProviderSet MakeSimulatedProviders(std::shared_ptr<SimulatedWorld> world);

// The world for `--providers simulated`: outcomes from the settings, the store key from the
// credential store (generated and kept on first use).
std::shared_ptr<SimulatedWorld> SimulatedWorldFromSettings();

inline constexpr const char* KEY_SIMULATED_STORE_KEY = "SimulatedStoreKey";  // credential store
inline constexpr const char* KEY_SIMULATED_STORE_PUBLIC_KEY = "SimulatedStorePublicKey";
inline constexpr const char* KEY_SIMULATED_VIDEO_RESULT = "SimulatedVideoResult";
inline constexpr const char* KEY_SIMULATED_STORE_RESULT = "SimulatedStoreResult";

}  // namespace platform
