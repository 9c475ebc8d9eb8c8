/*
 * Wires the providers to the game and turns finished ads and sign-ins into server requests. Create
 * moves the provider set into the component; Awake claims the single instance, reads the
 * identifiers and then sets the services up with them, and Start adds push. Results come back
 * through callbacks: a login dialog ends in AuthCallback and SignInWithToken, a video in
 * HandleShowResult, a rewarded ad in the events built in Awake. The set owns the services, while
 * Purchaser, FBSDK and the ad callbacks hold plain pointers into it. A null provider makes its
 * operations do nothing or answer false.
 */
#include "platform/plugin_controller.h"

#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "host/settings.h"
#include "host/system.h"
#include "model/common.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "platform/desktop_providers.h"
#include "platform/fbsdk.h"
#include "platform/purchaser.h"
#include "platform/simulated_providers.h"

namespace platform {

namespace {

// The desktop build's own identifiers; an operator overrides them in the settings.
constexpr const char* kDefaultGameId = "rackmoor-desktop";
constexpr const char* kDefaultFeedback = "feedback@rackmoor.example";
constexpr const char* kDefaultPrivacy = "https://rackmoor.example/privacy";
constexpr const char* kDefaultFanpage = "https://rackmoor.example/community";

const std::vector<std::string>& ReadPermissions() {
  static const std::vector<std::string> p{"public_profile", "email"};
  return p;
}

}  // namespace

std::string SettingOr(const char* key, const std::string& fallback) {
  std::string v = host::Settings().GetString(key, "");
  return v.empty() ? fallback : v;
}

// The simulated branch has side effects: reading its world from the settings may create and store
// a signing key.
std::optional<ProviderSet> MakeProviders(const std::string& kind) {
  if (kind == "desktop") return MakeDesktopProviders();
  if (kind == "simulated") return MakeSimulatedProviders(SimulatedWorldFromSettings());
  return std::nullopt;
}

PluginController& PluginController::Create(host::Object& parent, ProviderSet providers) {
  auto& obj = parent.AddChild("PluginController");
  // Taken before the move below, which leaves providers.Social null; the provider itself keeps its
  // address when its owner moves.
  ISocialProvider* social = providers.Social.get();
  auto& controller = obj.AddComponent<PluginController>(std::move(providers));
  // Awake has to have run by now, since it decides who is primary. A duplicate gets no FBSDK,
  // whose social pointer would lead into a provider set that goes away with the duplicate.
  if (controller.IsPrimary()) obj.AddComponent<FBSDK>(social);
  return controller;
}

PluginController::PluginController(ProviderSet providers) : providers_(std::move(providers)) {}

PluginController::~PluginController() = default;

void PluginController::Awake() {
  if (!TryRegisterInstance(this)) {
    GetObject().Destroy();  // the start scene entered again: the first facade stays
    return;
  }
  host::DontDestroyOnLoad(GetObject());
  platformLink_.Register(this);
  // The identifiers must be filled in before the provider calls below, which pass them on.
  VideoAdGameId = SettingOr(KEY_VIDEO_AD_GAME_ID, kDefaultGameId);
  AdAppId = SettingOr(KEY_AD_APP_ID, kDefaultGameId);
  BannerAdUnitId = SettingOr(KEY_BANNER_AD_UNIT_ID, "banner");
  InterstitialAdUnitId = SettingOr(KEY_INTERSTITIAL_AD_UNIT_ID, "interstitial");
  RewardedAdUnitId = SettingOr(KEY_REWARDED_AD_UNIT_ID, "rewarded");
  PushAppId = SettingOr(KEY_PUSH_APP_ID, kDefaultGameId);
  FeedbackEmail = SettingOr(KEY_FEEDBACK_EMAIL, kDefaultFeedback);
  PrivacyPolicyUrl = SettingOr(KEY_PRIVACY_POLICY_URL, kDefaultPrivacy);
  FanpageUrl = SettingOr(KEY_FANPAGE_URL, kDefaultFanpage);
  CCommon::Log("Platform services: " + providers_.Kind);

  if (providers_.VideoAds && providers_.VideoAds->IsSupported()) providers_.VideoAds->Initialize(VideoAdGameId);
  // The answer may arrive before Init returns, as it does with the simulated network, so
  // OnSocialInit must not count on the rest of Awake having run.
  if (ISocialProvider* social = providers_.Social.get()) {
    if (social->IsInitialized())
      social->ActivateApp();
    else
      social->Init([this](bool ok) { OnSocialInit(ok); }, [this](bool shown) { OnHidden(shown); });
  }
  if (IMobileAdsProvider* ads = providers_.MobileAds.get()) {
    ads->Initialize(AdAppId);
    // Closing an interstitial loads the next one, so one is requested again after each showing.
    // The captured pointer is good for as long as the provider that stores the callback.
    ads->CreateInterstitial(InterstitialAdUnitId, [ads] { ads->LoadInterstitial(); });
    RewardedAdEvents events;
    events.FailedToShow = [] {};  // not reloaded: only a reward or a close loads the next one
    // A reward followed by a close loads twice: with the simulated ads one earned showing takes
    // the load count from 1 to 3.
    events.EarnedReward = [ads] {
      CPacketHandler::Instance().RequestUpdateGold(REWARD_VIDEO_GOLD);
      ads->LoadRewarded();
    };
    events.Closed = [ads] { ads->LoadRewarded(); };
    ads->CreateRewarded(RewardedAdUnitId, std::move(events));
    ads->CreateBanner(BannerAdUnitId, [ads] { ads->HideBanner(); });  // visible only through ShowBannerAds
    // Loading comes after all three Create calls because a provider may call back from inside the
    // load. The simulated banner does: it turns visible and is hidden again by the callback before
    // LoadBanner returns.
    ads->LoadInterstitial();
    ads->LoadRewarded();
    ads->LoadBanner();
  }
  purchaser_ = &GetObject().AddComponent<Purchaser>(providers_.Store.get());
}

void PluginController::Start() {
  // A duplicate stops here, so it does not set up push a second time.
  if (!IsPrimary()) return;
  if (IPushProvider* push = providers_.Push.get()) {
    push->Init(PushAppId, [](const std::string&) {});
    push->SetInFocusDisplayNotification();
  }
  host::SetScreenSleep(false);
}

// Gives up the net layer's link so that it does not outlive the component.
void PluginController::OnDestroy() {
  platformLink_.Reset();
}

void PluginController::OnSocialInit(bool initialised) {
  if (initialised && providers_.Social) {
    providers_.Social->ActivateApp();
    CCommon::Log("Successed to Initialize the Facebook SDK");
  } else {
    CCommon::Log("Failed to Initialize the Facebook SDK");
  }
}

// Despite the method's name the argument is true when the game is visible: false gives a time
// scale of 0, true gives 1.
void PluginController::OnHidden(bool isShown) { TimeScale = isShown ? 1.0f : 0.0f; }

void PluginController::RegisterPushUser(int accountId) {
  if (providers_.Push) providers_.Push->SetExternalUserId(std::to_string(accountId));
}

// ---- Social sign-in ----

bool PluginController::IsFbInitialized() { return providers_.Social && providers_.Social->IsInitialized(); }

bool PluginController::IsFbAvailable() { return providers_.Social && providers_.Social->IsAvailable(); }

void PluginController::ConnectFB() {
  CCommon::Log("LienKetFB");
  ISocialProvider* social = providers_.Social.get();
  if (!social) return;
  if (social->IsLoggedIn()) {
    // A player who is already logged in gets no second dialog; the current token is sent straight
    // away.
    SignInWithToken();
    return;
  }
  CCommon::Log("Facebook Login");
  social->LogInWithReadPermissions(ReadPermissions(), [this] { AuthCallback(); });
}

void PluginController::AuthCallback() {
  // The end of the dialog does not tell its outcome, so the login state is asked for here.
  if (!providers_.Social || !providers_.Social->IsLoggedIn()) {
    CCommon::Log("Facebook User cancelled login");
    return;
  }
  SignInWithToken();
}

// Both callers have checked that Social is set; a new caller must do the same. Being logged in
// does not guarantee a token, so a missing one ends like a cancelled login.
void PluginController::SignInWithToken() {
  const std::optional<AccessToken> token = providers_.Social->CurrentAccessToken();
  if (!token) {
    CCommon::Log("Facebook User cancelled login");
    return;
  }
  CSocket& socket = CSocket::Instance();
  // On an active connection the login goes out as a packet; otherwise a connection is started with
  // the token as its login data.
  if (socket.Active)
    CPacketHandler::Instance().RequestLoginFB(token->UserId, "", token->TokenString);
  else
    socket.StartSocket(CSocket::CT_LOGIN_FB, "", "", token->TokenString, true);
}

void PluginController::InviteFBFriends() {
  ISocialProvider* social = providers_.Social.get();
  if (!social) return;
  if (!social->IsLoggedIn()) {
    // The player presses invite again once signed in.
    CCommon::Log("Facebook Login");
    // This sign-in ends in AuthCallback like ConnectFB, so it also logs the player in at the game
    // server.
    social->LogInWithReadPermissions(ReadPermissions(), [this] { AuthCallback(); });
    return;
  }
  social->AppRequest(kInviteMessage, [](const std::string& raw) { CCommon::Log(raw); });
}

// ---- Rewarded video and interstitials ----

void PluginController::XemVideo() {
  CCommon::Log("XemVideo");
  // The video service goes first and the rewarded ad is the fallback; if neither is ready nothing
  // is shown. Either way a completed showing claims the same 250 gold, here through
  // HandleShowResult, below through EarnedReward.
  if (providers_.VideoAds && providers_.VideoAds->IsReady(kRewardedPlacement)) {
    providers_.VideoAds->Show(kRewardedPlacement, [this](EShowResult r) { HandleShowResult(r); });
    return;
  }
  if (providers_.MobileAds && providers_.MobileAds->IsRewardedLoaded()) providers_.MobileAds->ShowRewarded();
}

void PluginController::HandleShowResult(EShowResult result) {
  switch (result) {
    case EShowResult::Failed:
      CCommon::Log("The ad failed to be shown.");
      break;
    case EShowResult::Skipped:
      CCommon::Log("The ad was skipped before reaching the end.");
      break;
    // Only a video watched to its end claims gold; the other two results are just logged.
    case EShowResult::Finished:
      CCommon::Log("The ad was successfully shown.");
      CPacketHandler::Instance().RequestUpdateGold(REWARD_VIDEO_GOLD);
      break;
  }
}

void PluginController::ShowInterAds(bool useVideoService) {
  CCommon::Log("Show Inter Ads");
  // With useVideoService false the video service is not even asked. The callback is empty because
  // this placement earns nothing.
  if (useVideoService && providers_.VideoAds && providers_.VideoAds->IsReady(kDefaultPlacement)) {
    providers_.VideoAds->Show(kDefaultPlacement, {});
    return;
  }
  if (providers_.MobileAds && providers_.MobileAds->IsInterstitialLoaded()) providers_.MobileAds->ShowInterstitial();
}

void PluginController::ShowBannerAds() {
  if (providers_.MobileAds) providers_.MobileAds->ShowBanner();
}

void PluginController::HideBannerAds() {
  if (providers_.MobileAds) providers_.MobileAds->HideBanner();
}

// ---- Store, analytics, pages ----

void PluginController::Purchase(int Pack) {
  // purchaser_ is set at the end of Awake, so before that, and in a duplicate, a purchase does
  // nothing.
  if (purchaser_) purchaser_->BuyDiamond(Pack);
}

void PluginController::LogEvent(const std::string& Name, int Value) {
  if (providers_.Analytics) providers_.Analytics->LogEvent(Name, Value);
}

void PluginController::ThuGopY() {
  CCommon::Log("ThuGopY");
  if (providers_.Opener) providers_.Opener->Open("mailto:" + FeedbackEmail);
}

void PluginController::PrivacyPolicy() {
  if (providers_.Opener) providers_.Opener->Open(PrivacyPolicyUrl);
}

void PluginController::Fanpage() {
  if (providers_.Opener) providers_.Opener->Open(FanpageUrl);
}

void PluginController::ChiaSe() { CCommon::Log("ChiaSe"); }

void PluginController::ShareCallback(bool cancelled, const std::string& error, const std::string& postId) {
  // Checked first, so a cancel with no error text still logs "ShareLink Error: " and any post id
  // is ignored.
  if (cancelled || !error.empty())
    CCommon::Log("ShareLink Error: " + error);
  else if (postId.empty())
    CCommon::Log("ShareLink success!");
  else
    CCommon::Log(postId);
}

void PluginController::GetFriends() { CPacketHandler::Instance().RequestGetFriendsByFbId({}); }

}  // namespace platform
