// What an operator relies on: metrics, slow readers and floods cut off without harming others, idle
// connections timed out.
#include <thread>

#include "server_fixture.h"

namespace servertest {
namespace {

class MetricsTest : public ServerFixture {
  void Adjust(srv::ServerOptions& o) override {
    o.MetricsHost = "127.0.0.1";
    // Port 0 asks the system for a free port, so the test has to read the real one back through
    // MetricsPort().
    o.MetricsPort = 0;
  }
};

// Speaks plain HTTP over a raw WireClient and returns headers and body together, which is why the
// test can look for the status line in the same text. Reading ends at the first RawRead that
// yields nothing, or after three seconds, so a short or empty string is possible.
std::string Scrape(int Port) {
  WireClient c(Port);
  const std::string req = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
  c.SendRaw(std::vector<std::uint8_t>(req.begin(), req.end()));
  // The reply is not framed: collect raw bytes until the server closes.
  std::string all;
  const auto deadline = std::chrono::steady_clock::now() + Millis(3000);
  while (std::chrono::steady_clock::now() < deadline) {
    auto chunk = c.RawRead(Millis(200));
    if (!chunk) break;
    all += *chunk;
  }
  return all;
}

TEST_F(MetricsTest, ReportSignInsRequestsAndErrorsInTheTextFormat) {
  auto c = SignedInClient();
  CPacket unknown(4242);
  ASSERT_TRUE(c->Send(unknown));
  ASSERT_TRUE(c->Send(CPacket(MT_BIA_SHOP)));
  // Waiting for the reply makes sure the shop request was handled before the counters are read.
  ASSERT_TRUE(c->NextWithId(MT_BIA_SHOP));
  const std::string text = Scrape(Srv->MetricsPort());
  EXPECT_NE(text.find("200 OK"), std::string::npos) << text;
  // The newline after the value pins the whole number: without it, a count of 10 or 12 would match
  // too.
  EXPECT_NE(text.find("rackmoor_sign_ins_total 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("rackmoor_registrations_total 1\n"), std::string::npos);
  EXPECT_NE(text.find("rackmoor_requests_total{id=\"302\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("rackmoor_errors_total{kind=\"unknown_message\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("rackmoor_store_latency_seconds_bucket{le=\"+Inf\"}"), std::string::npos);
  EXPECT_NE(text.find("rackmoor_store_retries_total 0\n"), std::string::npos);
  // Client c is still open here and is the one connection expected, so the scrape's own connection
  // must not be counted.
  EXPECT_NE(text.find("rackmoor_connections 1\n"), std::string::npos);
}

class LimitsTest : public ServerFixture {
  void Adjust(srv::ServerOptions& o) override {
    o.Config.Net.SendQueueBytes = 16384;
    o.Config.Net.LoginTimeoutSeconds = 1;
    if (Flood) {
      o.Config.Net.RequestsPerSecond = 40;
      o.Config.Net.RequestBurst = 80;
    } else {
      // Puts the rate limit out of reach, so that a burst of 40000 requests runs into the send
      // queue limit instead.
      o.Config.Net.RequestsPerSecond = 1e9;
      o.Config.Net.RequestBurst = 1e9;
    }
  }

 protected:
  bool Flood = false;
};

TEST_F(LimitsTest, ReaderThatNeverReadsIsDisconnectedAndOthersAreServed) {
  auto slow = SignedInClient();
  auto other = SignedInClient();
  // Each cue list is several hundred bytes; the kernel's buffers take a few megabytes, then the
  // server's queue fills.
  std::vector<std::uint8_t> burst;
  const auto one = CPacket(MT_BIA_SHOP).ToFrame();
  for (int i = 0; i < 40000; ++i) burst.insert(burst.end(), one.begin(), one.end());
  slow->SendRaw(burst);
  const auto deadline = std::chrono::steady_clock::now() + Millis(10000);
  // Nothing reads from the slow client while this polls, so its replies keep piling up.
  while (Srv->Core().Stats.ErrorCount(srv::ErrorKind::SendQueueFull) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Millis(10));
  EXPECT_GE(Srv->Core().Stats.ErrorCount(srv::ErrorKind::SendQueueFull), 1u);
  EXPECT_TRUE(slow->WaitClosed(Millis(10000)));
  ASSERT_TRUE(other->Send(CPacket(MT_BIA_TABLES)));
  EXPECT_TRUE(other->NextWithId(MT_BIA_TABLES));
}

TEST_F(LimitsTest, SilentConnectionIsClosedAfterTheSignInTimeOut) {
  WireClient idle(Port());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(idle.WaitClosed(Millis(5000)));
  // The clock starts only after the client has connected, so the bound sits 100 ms under the
  // one-second limit.
  EXPECT_GE(std::chrono::steady_clock::now() - start, Millis(900));
}

class FloodTest : public LimitsTest {
 public:
  // Set in the constructor, which gtest runs before SetUp, because Adjust reads the flag while the
  // server is being configured; a test body would be too late.
  FloodTest() { Flood = true; }
};

TEST_F(FloodTest, FloodIsCutOffWhileANormalPlayerIsServed) {
  auto flooder = SignedInClient();
  auto player = SignedInClient();
  std::vector<std::uint8_t> burst;
  const auto one = CPacket(MT_FRIEND_LIST).ToFrame();
  // With a burst of 80 and 40 requests a second, the remaining 1920 would need 48 seconds, so one
  // write of 2000 clearly exceeds the limit.
  for (int i = 0; i < 2000; ++i) burst.insert(burst.end(), one.begin(), one.end());
  flooder->SendRaw(burst);
  EXPECT_TRUE(flooder->WaitClosed());
  EXPECT_GE(Srv->Core().Stats.ErrorCount(srv::ErrorKind::RateLimited), 1u);
  ASSERT_TRUE(player->Send(CPacket(MT_FRIEND_LIST)));
  EXPECT_TRUE(player->NextWithId(MT_FRIEND_LIST));
}

}  // namespace
}  // namespace servertest
