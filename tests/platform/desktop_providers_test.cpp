// The desktop provider set: social, ads and store report themselves unavailable along the failure
// paths (nothing sent, only log lines), addresses go to the host's opener, analytics events go to
// a readable local file that is never followed through a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop_providers.h"
#include "platform/purchaser.h"
#include "platform_fixture.h"
#include "support/temp_env.h"

namespace {

using platformtest::PlatformFixture;

// Gives each test its own temporary directory for log files. The base SetUp runs first so that log
// lines and requests are already being captured.
class DesktopProvidersTest : public PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    // A fatal failure here makes gtest skip the test body, so no test runs without its directory.
    ASSERT_TRUE(tmp.Made());
  }
  testsupport::TempDir tmp{"rackmoor-platform"};
};

// The start-up failures are logged while the facade is created; the calls after it must then end
// in log lines without reaching the packet handler.
TEST_F(DesktopProvidersTest, UnavailableServicesFollowTheirFailurePaths) {
  StartWith(platform::MakeDesktopProviders(tmp.File("analytics.log")));
  EXPECT_TRUE(Logged("Failed to Initialize the Facebook SDK"));
  EXPECT_TRUE(Logged("OnInitializeFailed InitializationFailureReason:PurchasingUnavailable"));
  EXPECT_FALSE(Facade().IsFbAvailable());
  EXPECT_FALSE(Facade().IsFbInitialized());

  Facade().ConnectFB();
  EXPECT_TRUE(Logged("Facebook Login"));
  EXPECT_TRUE(Logged("Facebook User cancelled login"));
  Facade().Purchase(1);
  EXPECT_TRUE(Logged("BuyProductID FAIL. Not initialized."));
  Facade().XemVideo();
  Facade().InviteFBFriends();
  EXPECT_TRUE(Requests.empty());
}

TEST_F(DesktopProvidersTest, AddressesGoToTheHostsOpener) {
  StartWith(platform::MakeDesktopProviders(tmp.File("analytics.log")));
  Facade().PrivacyPolicy();
  Facade().ThuGopY();
  auto* backend = dynamic_cast<host::HeadlessBackend*>(&engine->GetBackend());
  ASSERT_NE(backend, nullptr);
  // The headless backend records addresses instead of opening them, in call order, so the page
  // comes before the mail address.
  EXPECT_EQ(backend->OpenedUrls, (std::vector<std::string>{Facade().PrivacyPolicyUrl, "mailto:" + Facade().FeedbackEmail}));
}

TEST_F(DesktopProvidersTest, AnalyticsEventsAreLinesOfAReadableFile) {
  const auto file = tmp.File("state") / "analytics.log";
  platform::FileAnalytics analytics(file);
  analytics.LogEvent("PoolRegister", 1);
  // The break is replaced by a space, giving "PoolMatch End", so two events make exactly two lines
  // in the count below.
  analytics.LogEvent("PoolMatch\nEnd", 1);  // a line break cannot forge a second line
  const std::string text = testsupport::ReadFile(file);
  EXPECT_NE(text.find(" PoolRegister 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" PoolMatch End 1\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// Two separate refusals to write blindly: a link is not followed, and a file past MAX_BYTES is set
// aside before the next event.
TEST_F(DesktopProvidersTest, AnalyticsRefusesALinkAndRotatesAtItsLimit) {
  const auto target = tmp.File("elsewhere.txt");
  { std::ofstream(target) << "keep\n"; }
  const auto link = tmp.File("analytics.log");
  std::filesystem::create_symlink(target, link);
  platform::FileAnalytics viaLink(link);
  viaLink.LogEvent("PoolRegister", 1);
  viaLink.LogEvent("PoolRegister", 1);
  EXPECT_EQ(testsupport::ReadFile(target), "keep\n");
  // Two events were logged but one complaint is expected, so a refused file does not fill the log.
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& l) { return l.find("Analytics:") != std::string::npos; }), 1);

  const auto big = tmp.File("big.log");
  { std::ofstream(big) << std::string(platform::FileAnalytics::MAX_BYTES + 10, 'x'); }
  // The file starts 10 bytes over the limit. It moves to the name with ".1" added, and the fresh
  // file holds little more than the new event, hence under 100 bytes.
  platform::FileAnalytics rotating(big);
  rotating.LogEvent("PoolMatchFound", 1);
  EXPECT_TRUE(std::filesystem::exists(big.string() + ".1"));
  EXPECT_LT(std::filesystem::file_size(big), 100u);
}

}  // namespace
