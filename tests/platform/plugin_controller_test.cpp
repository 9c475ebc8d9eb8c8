// The facade against the simulated services: rewards claim exactly once per earned video, no ad
// means nothing sent, the interstitial policy after online exits, the gold-pack purchases, the
// social sign-in on and off a connection, and the pages, analytics and push set-up.
#include <gtest/gtest.h>

#include "model/global.h"
#include "model/lobby.h"
#include "net/net_links.h"
#include "net/socket.h"
#include "platform/desktop_providers.h"
#include "platform/fbsdk.h"
#include "platform/purchaser.h"
#include "platform_fixture.h"
#include "support/scripted_server.h"
#include "support/wire_fields.h"

namespace {

using platform::EShowResult;
using platform::ERewardedOutcome;
using platform::EStoreOutcome;
using platformtest::PlatformFixture;

using PluginControllerTest = PlatformFixture;

// Starting the scene is enough to set up the services; no facade method is called before the
// checks.
TEST_F(PluginControllerTest, CreationSetsUpEveryServiceAndRegistersOnce) {
  StartSimulated();
  EXPECT_EQ(net::INetPlatform::Instance, &Facade());
  EXPECT_TRUE(Logged("Successed to Initialize the Facebook SDK"));
  EXPECT_TRUE(Logged("OnInitialized: PASS"));
  // One ad of each kind is fetched ahead of time; later tests count their reloads from this 1.
  EXPECT_EQ(world->InterstitialLoadCalls, 1);
  EXPECT_EQ(world->RewardedLoadCalls, 1);
  EXPECT_FALSE(Facade().Providers().MobileAds->IsBannerVisible());  // hidden as soon as it loads
  EXPECT_EQ(world->PushAppId, Facade().PushAppId);
  EXPECT_TRUE(world->InFocusSystemNotification);
  EXPECT_FALSE(host::ScreenSleepAllowed());
  EXPECT_NE(platform::FBSDK::Instance, nullptr);

  // A second facade (the start scene entered again) destroys its own object; the first stays.
  platform::PluginController* first = &Facade();
  auto& again = engine->ActiveScene()->World().AddChild("Again");
  auto& second = again.AddComponent<platform::PluginController>(platform::MakeSimulatedProviders(world));
  // The reference is used before the next frame, because the duplicate removes its object and the
  // reference would then dangle.
  EXPECT_FALSE(second.IsPrimary());
  engine->Frame(1.0f / 60);
  EXPECT_EQ(platform::PluginController::Instance, first);
  EXPECT_EQ(net::INetPlatform::Instance, first);
}

TEST_F(PluginControllerTest, WithNoAdReadyXemVideoSendsNothing) {
  // Both sources of a rewarded video have to be off. The flags are set before the start because
  // the first rewarded ad is loaded during creation.
  world->RewardedVideoReady = false;
  world->RewardedLoads = false;
  StartSimulated();
  Facade().XemVideo();
  // Shows that the call was made and logged, so the empty lists below are not the result of a call
  // that did nothing at all.
  EXPECT_TRUE(Logged("XemVideo"));
  EXPECT_TRUE(Requests.empty());
  EXPECT_TRUE(world->VideosShown.empty());
  EXPECT_EQ(world->RewardedShown, 0);
}

TEST_F(PluginControllerTest, DesktopHasNoAdsAndSendsNothingForVideoOrInterstitial) {
  StartWith(platform::MakeDesktopProviders("/nonexistent-dir/analytics.log"));
  Facade().XemVideo();
  Facade().ShowInterAds(true);
  Facade().ShowBannerAds();
  EXPECT_TRUE(Requests.empty());
  EXPECT_FALSE(Facade().Providers().MobileAds->IsBannerVisible());
}

// Only the Finished result may lead to a gold claim; the other two must leave a log line and no
// request.
TEST_F(PluginControllerTest, VideoServiceResultsClaimOnlyForAFinishedVideo) {
  struct Case {
    EShowResult result;
    const char* line;
    std::vector<double> claims;
  };
  const Case cases[] = {
      {EShowResult::Finished, "The ad was successfully shown.", {250}},
      {EShowResult::Skipped, "The ad was skipped before reaching the end.", {}},
      {EShowResult::Failed, "The ad failed to be shown.", {}},
  };
  StartSimulated();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Claims are counted per case, so those of the previous case are dropped. The log is kept,
    // which does no harm because the three lines differ.
    Requests.clear();
    world->NextVideoResult = c.result;
    Facade().XemVideo();
    EXPECT_TRUE(Logged(c.line));
    EXPECT_EQ(GoldClaims(), c.claims);
    EXPECT_EQ(world->RewardedShown, 0);  // the video service came first
  }
}

TEST_F(PluginControllerTest, MobileRewardedAdClaimsOncePerEarnedRewardAndReloadsAfterRewardOrClose) {
  world->RewardedVideoReady = false;  // falls through to the mobile ads SDK
  StartSimulated();
  Facade().XemVideo();
  EXPECT_EQ(GoldClaims(), (std::vector<double>{250}));
  EXPECT_EQ(world->RewardedLoadCalls, 3);  // at creation, after the reward, after the close

  Requests.clear();
  world->NextRewarded = ERewardedOutcome::ClosedEarly;
  Facade().XemVideo();
  EXPECT_TRUE(GoldClaims().empty());
  // An ad closed early earns nothing but is used up, so the close alone triggers one reload: 3
  // becomes 4.
  EXPECT_EQ(world->RewardedLoadCalls, 4);

  world->NextRewarded = ERewardedOutcome::FailsToShow;
  Facade().XemVideo();
  EXPECT_TRUE(GoldClaims().empty());
  EXPECT_EQ(world->RewardedLoadCalls, 4);  // a failure to show is not reloaded
}

// The own player leaving an online match, as the server reports it.
struct LeavingMatch final : net::IMatchLink {
  // Registers this object as the match link, through which the packet handler learns whose seat
  // was left.
  core::Registration<net::IMatchLink> registration{this};
  bool Receive(CPacket&) override { return false; }
  // The same id that the test writes into its client-left packet.
  std::optional<int> OwnClientId() override { return 7; }
  bool StartMatch(const net::CJoinGameInfo&) override { return false; }
  void SeatJoin(const net::CSeatJoinInfo&) override {}
  // Answers Own for any id, which makes each client-left packet count as the player's own exit.
  ELeft SeatLeft(int) override { return ELeft::Own; }
  bool SetGameStage(int, int) override { return false; }
  std::optional<int> SeatPosition(int) override { return 0; }
  bool SetPlayerCue(int, const CCueInfo&) override { return false; }
};

// Drives the exits through the packet handler as a server message would, so the route from the
// packet to the ad policy is covered as well.
TEST_F(PluginControllerTest, FirstOnlineExitShowsNoInterstitialAndTheSecondDoes) {
  StartSimulated();
  LeavingMatch match;
  auto leave = [] {
    CPacket p(CCommon::MT_GAME_CLIENT_LEFT);
    p.WriteInt(7);
    // Writing moved the position to the end; it goes back to 0 so that the handler reads the id
    // from the start.
    p.Pos = 0;
    CPacketHandler::Instance().OnReceive(p);
  };
  leave();
  EXPECT_EQ(world->InterstitialsShown, 0);
  // The first exit leaves this mark in the settings instead of showing an ad. The fixture installs
  // a fresh settings store, so it cannot come from an earlier test.
  EXPECT_EQ(host::Settings().GetInt("IsShowRating", 0), 1);
  leave();
  EXPECT_EQ(world->InterstitialsShown, 1);
  // One load at creation and one after the ad closed.
  EXPECT_EQ(world->InterstitialLoadCalls, 2);  // the closed one is replaced
  EXPECT_TRUE(Logged("Show Inter Ads"));

  // No interstitial loaded: the exit shows nothing.
  world->InterstitialLoads = false;
  // Loading is now off, so this call shows the last ready ad, bringing the count to 2, and nothing
  // replaces it. The exit that follows must leave the count at 2.
  Facade().ShowInterAds(false);  // consumes the replacement
  leave();
  EXPECT_EQ(world->InterstitialsShown, 2);
  // The exits go through process-wide game state, which has to be restored for the tests that
  // follow.
  CGlobal::ResetToDefaults();
}

TEST_F(PluginControllerTest, PurchasesOfPacksOneToFiveSendTheReceiptThenTheClaim) {
  // The receipt names the buyer's account, so it must be known before a purchase; the check on
  // AccountId below looks for this number.
  CLobby::Instance().Me.AccountId = 4711;
  StartSimulated();
  for (const platform::GoldPack& pack : platform::kGoldPacks) {
    SCOPED_TRACE(pack.ProductId);
    Requests.clear();
    Facade().Purchase(pack.Pack);
    // Fatal, because the lines below index both requests. The receipt has to come first so that
    // the server holds the proof when the claim arrives.
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].Id, CCommon::MT_STORE_RECEIPT);
    EXPECT_EQ(Requests[1].Id, CCommon::MT_UPDATE_GOLD);
    EXPECT_EQ(Requests[1].Gold, pack.Gold);
    // Verifies the captured text against the public key of the simulated store's own signer, so a
    // receipt cut short or altered on its way into the packet would fail here.
    const receipts::ReceiptCheck check = receipts::VerifyReceipt(Requests[0].Text, {world->Signer->PublicKey()});
    EXPECT_TRUE(check.Ok) << check.Error;
    EXPECT_EQ(check.Fields.ProductId, pack.ProductId);
    EXPECT_EQ(check.Fields.AccountId, 4711);
    EXPECT_TRUE(Logged(std::string("Purchasing product asychronously: '") + pack.ProductId + "'"));
    EXPECT_TRUE(Logged(std::string("ProcessPurchase: PASS. Product: '") + pack.ProductId + "'"));
  }
  EXPECT_EQ(world->Consumed.size(), 5u);
  // The lobby is a singleton, so the account number would otherwise leak into later tests.
  CLobby::Instance() = CLobby();
}

TEST_F(PluginControllerTest, PacksOutsideOneToFiveAndFailedPurchasesSendNothing) {
  StartSimulated();
  // 0 and 6 are the nearest values outside the range; the empty Purchases list shows that the
  // store was not even asked.
  for (int pack : {0, 6, -1, 1000}) Facade().Purchase(pack);
  EXPECT_TRUE(world->Purchases.empty());
  EXPECT_TRUE(Requests.empty());

  world->NextPurchase = EStoreOutcome::Cancelled;
  Facade().Purchase(2);
  world->NextPurchase = EStoreOutcome::Failed;
  Facade().Purchase(3);
  EXPECT_TRUE(Requests.empty());
  // The simulated outcome decides the reason in the log: Cancelled gives UserCancelled, Failed
  // gives PaymentDeclined.
  EXPECT_TRUE(Logged("OnPurchaseFailed: FAIL. Product: 'pinwell.game.rackmoor.iap2', PurchaseFailureReason: UserCancelled"));
  EXPECT_TRUE(Logged("OnPurchaseFailed: FAIL. Product: 'pinwell.game.rackmoor.iap3', PurchaseFailureReason: PaymentDeclined"));

  world->NextPurchase = EStoreOutcome::Success;
  // Changed after the store has initialised, so the purchase must look up availability when it is
  // made and not rely on what it saw at the start.
  world->UnavailableProducts = {"pinwell.game.rackmoor.iap4"};
  Facade().Purchase(4);
  EXPECT_TRUE(Requests.empty());
  EXPECT_TRUE(Logged("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase"));

  // An id the store hands over that is not one of the packs: consumed, nothing claimed.
  Facade().GetPurchaser()->ProcessPurchase({"diamond6", ""});
  // The purchaser is called directly above because no pack number leads to this product id.
  EXPECT_TRUE(Requests.empty());
  EXPECT_TRUE(Logged("ProcessPurchase: FAIL. Unrecognized product: 'diamond6'"));
}

TEST_F(PluginControllerTest, StoreThatDoesNotInitialiseStartsNoPurchase) {
  // Must be set before the start, since the store initialises while the facade is created.
  world->StoreInitialises = false;
  StartSimulated();
  EXPECT_TRUE(Logged("OnInitializeFailed InitializationFailureReason:PurchasingUnavailable"));
  Facade().Purchase(1);
  EXPECT_TRUE(Logged("BuyProductID FAIL. Not initialized."));
  EXPECT_TRUE(world->Purchases.empty());
  EXPECT_TRUE(Requests.empty());
}

TEST_F(PluginControllerTest, SocialSignInWhileConnectedUsesTheOpenConnection) {
  StartSimulated();
  // Marks the socket as connected without a real connection; the token packet ends in the
  // fixture's sink.
  CSocket::Instance().Active = true;
  Facade().ConnectFB();  // no user yet: the login dialog, then the token
  // Reset before the checks, so that a fatal failure among them cannot leave the singleton marked
  // as connected for later tests.
  CSocket::Instance().Active = false;
  EXPECT_TRUE(Logged("LienKetFB"));
  EXPECT_TRUE(Logged("Facebook Login"));
  EXPECT_EQ(world->LoginDialogs, 1);
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Id, CCommon::MT_LOGIN_FB2);
  EXPECT_EQ(Requests[0].Text, "sim-token-100001");
  // Still CT_NONE: the open connection was used and no social one was started.
  EXPECT_EQ(CSocket::Instance().ConnectType, CSocket::CT_NONE);
  // Searches for the common prefix, so a token of any simulated user in the log would be caught.
  for (const auto& l : Log) EXPECT_EQ(l.find("sim-token"), std::string::npos) << l;  // never logged
}

// Covers the other branch: without a connection the facade opens one of type CT_LOGIN_FB, and the
// token follows once it is up.
TEST_F(PluginControllerTest, SocialSignInWhileNotConnectedOpensASocialConnection) {
  testsupport::ScriptedServer server;
  CSocket& socket = CSocket::Instance();
  socket.SetServer("127.0.0.1", server.Port());
  // The value selects a simulated user and is not a flag: 1 yields the token ending in 100002, and
  // 0 also counts as signed in.
  world->LoggedIn = 1;  // already signed in: no dialog
  StartSimulated();
  CPacketHandler::Instance().SetSendSink({});  // this one goes over the wire
  Facade().ConnectFB();
  EXPECT_EQ(world->LoginDialogs, 0);
  EXPECT_EQ(socket.ConnectType, CSocket::CT_LOGIN_FB);
  ASSERT_TRUE(server.WaitForClient());
  std::optional<testsupport::RecordedFrame> f;
  // The client has to be pumped by hand: ProcessQueue runs between short waits for a frame,
  // otherwise the login might not be processed.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return (f = server.NextFrame(testsupport::Millis(1))).has_value(); },
                                     [&] { socket.ProcessQueue(); }));
  EXPECT_EQ(f->Id, CCommon::MT_LOGIN_FB2);
  // The token travels in a field of fixed width, so the expected bytes are padded to
  // MAX_TOKEN_LENGTH before they are compared.
  const testsupport::Bytes token = testsupport::Fixed("sim-token-100002", CCommon::MAX_TOKEN_LENGTH);
  EXPECT_TRUE(std::equal(token.begin(), token.end(), f->Payload.begin()));
  // Closes the shared socket and restores its type, which the connected sign-in test expects to be
  // CT_NONE.
  socket.Close();
  socket.ConnectType = CSocket::CT_NONE;
}

TEST_F(PluginControllerTest, CancelledSocialLoginSendsNothingAndInviteAsksForLoginFirst) {
  world->LoginCancels = true;
  StartSimulated();
  CSocket::Instance().Active = true;
  Facade().ConnectFB();
  Facade().InviteFBFriends();
  CSocket::Instance().Active = false;
  EXPECT_TRUE(Logged("Facebook User cancelled login"));
  EXPECT_TRUE(Requests.empty());
  // One dialog from ConnectFB and one from the invitation. The cancelled sign-in is not
  // remembered, so the second call asks again.
  EXPECT_EQ(world->LoginDialogs, 2);
  EXPECT_TRUE(world->AppRequests.empty());

  // With a user signed in, the invitation goes out directly.
  world->LoggedIn = 0;
  Facade().InviteFBFriends();
  EXPECT_EQ(world->AppRequests, (std::vector<std::string>{"Rackmoor - Play 8 Ball Pool Online"}));
}

TEST_F(PluginControllerTest, PagesEventsPushAndFriends) {
  // The address in the settings is the one that the feedback mail must use, as the expected mailto
  // entry shows.
  host::Settings().SetString("FeedbackEmail", "help@example.org");
  StartSimulated();
  Facade().ThuGopY();
  Facade().PrivacyPolicy();
  Facade().Fanpage();
  EXPECT_EQ(world->OpenedAddresses,
            (std::vector<std::string>{"mailto:help@example.org", Facade().PrivacyPolicyUrl, Facade().FanpageUrl}));
  EXPECT_TRUE(Logged("ThuGopY"));

  // Goes through the static network hook rather than the facade, which proves that creation
  // connected the two.
  NetLinks::LogEvent("PoolMatchFound", 1);
  ASSERT_EQ(world->Events.size(), 1u);
  EXPECT_EQ(world->Events[0], (std::pair<std::string, double>{"PoolMatchFound", 1}));

  Facade().RegisterPushUser(4711);
  EXPECT_EQ(world->ExternalUserId, "4711");

  Facade().GetFriends();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Id, 306);

  // Covers the three outcomes in turn: cancelled with an error text, success without a post id,
  // and success with an id, which is logged.
  Facade().ShareCallback(true, "cancelled", "");
  Facade().ShareCallback(false, "", "");
  Facade().ShareCallback(false, "", "post-9");
  EXPECT_TRUE(Logged("ShareLink Error: cancelled"));
  EXPECT_TRUE(Logged("ShareLink success!"));
  EXPECT_TRUE(Logged("post-9"));

  Facade().ShowBannerAds();
  EXPECT_TRUE(Facade().Providers().MobileAds->IsBannerVisible());
  Facade().HideBannerAds();
  EXPECT_FALSE(Facade().Providers().MobileAds->IsBannerVisible());
}

// The first call opens the dialog and then asks for the name fields. The second finds the user
// signed in and stops at a log line, so the dialog count stays at 1.
TEST_F(PluginControllerTest, FbLoginQueriesTheProfileOnceSignedIn) {
  StartSimulated();
  platform::FBSDK& sdk = *platform::FBSDK::Instance;
  sdk.FBLogin();
  EXPECT_FALSE(sdk.IsShowing);
  EXPECT_EQ(world->GraphQueries, (std::vector<std::string>{"/me?fields=first_name,last_name"}));
  sdk.FBLogin();
  EXPECT_TRUE(Logged("User has already logged in with FB"));
  EXPECT_EQ(world->LoginDialogs, 1);
}

}  // namespace
