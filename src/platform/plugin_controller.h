// The single facade over the outside services (social network, ads, rewarded video, push, store,
// address opener, analytics). Screens and popups call it; it calls the providers and, when a
// provider reports something that matters to the game, sends the matching request to the server.
// The server alone decides what is credited: the facade only claims.
//
// One process-wide instance, created in the start scene with a provider set (platform/providers.h)
// and kept for the whole run; a second instance destroys its own object. It is the net layer's
// net::INetPlatform while it lives, unless another one (a test stand-in) is registered already.
// Main thread only; providers call back on the main thread.
#pragma once
#include <optional>
#include <string>

#include "host/component.h"
#include "net/net_links.h"
#include "platform/providers.h"

namespace platform {

class Purchaser;

class PluginController : public host::Component, public host::HasInstance<PluginController>, public net::INetPlatform {
 public:
  using host::HasInstance<PluginController>::Instance;

  // Settings keys of the identifiers and addresses (values default to the desktop build's own).
  static constexpr const char* KEY_VIDEO_AD_GAME_ID = "VideoAdGameId";
  static constexpr const char* KEY_AD_APP_ID = "AdAppId";
  static constexpr const char* KEY_BANNER_AD_UNIT_ID = "BannerAdUnitId";
  static constexpr const char* KEY_INTERSTITIAL_AD_UNIT_ID = "InterstitialAdUnitId";
  static constexpr const char* KEY_REWARDED_AD_UNIT_ID = "RewardedAdUnitId";
  static constexpr const char* KEY_PUSH_APP_ID = "PushAppId";
  static constexpr const char* KEY_FEEDBACK_EMAIL = "FeedbackEmail";
  static constexpr const char* KEY_PRIVACY_POLICY_URL = "PrivacyPolicyUrl";
  static constexpr const char* KEY_FANPAGE_URL = "FanpageUrl";
  static constexpr const char* KEY_IS_SHOW_RATING = "IsShowRating";

  static constexpr double REWARD_VIDEO_GOLD = 250;
  static constexpr const char* kRewardedPlacement = "rewardedVideo";
  static constexpr const char* kDefaultPlacement = "video";
  static constexpr const char* kInviteMessage = "Rackmoor - Play 8 Ball Pool Online";

  // The facade's object under parent, with its Purchaser and FBSDK; a duplicate destroys itself.
  static PluginController& Create(host::Object& parent, ProviderSet providers);

  explicit PluginController(ProviderSet providers);
  ~PluginController() override;

  // Identifiers read from the settings when the component awakes.
  std::string VideoAdGameId, AdAppId, BannerAdUnitId, InterstitialAdUnitId, RewardedAdUnitId, PushAppId;
  std::string FeedbackEmail, PrivacyPolicyUrl, FanpageUrl;
  // The game's time scale as the social network's own screen leaves it (0 while it hides the game).
  float TimeScale = 1;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // ---- net::INetPlatform ----
  void LogEvent(const std::string& Name, int Value) override;
  void ShowRate() override {}
  void ShowInterAds(bool useVideoService) override;
  bool IsFbInitialized() override;
  bool IsFbAvailable() override;
  void ConnectFB() override;

  // ---- The facade's operations ----
  void AuthCallback();
  void InviteFBFriends();
  void XemVideo();
  void HandleShowResult(EShowResult result);
  void ShowBannerAds();
  void HideBannerAds();
  void Purchase(int Pack);
  void ThuGopY();
  void PrivacyPolicy();
  void Fanpage();
  void ChiaSe();
  // The share result: cancelled or an error, else an empty or a real post id.
  void ShareCallback(bool cancelled, const std::string& error, const std::string& postId);
  void GetFriends();
  void DisconnectFB() {}
  // After sign-in: the push service addresses this device by the account id.
  void RegisterPushUser(int accountId);

  bool IsPrimary() const { return Instance == this; }
  const ProviderSet& Providers() const { return providers_; }
  Purchaser* GetPurchaser() const { return purchaser_; }

 private:
  void SignInWithToken();
  void OnSocialInit(bool initialised);
  void OnHidden(bool isShown);

  ProviderSet providers_;
  Purchaser* purchaser_ = nullptr;
  core::Registration<net::INetPlatform> platformLink_;
};

// "desktop" or "simulated" (outcomes and store key from the settings, see simulated_providers.h);
// nullopt for any other name.
std::optional<ProviderSet> MakeProviders(const std::string& kind);

// The settings value of `key`, or `fallback` when unset or empty.
std::string SettingOr(const char* key, const std::string& fallback);

}  // namespace platform
