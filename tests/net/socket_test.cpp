// The connection against the scripted loopback server: first requests, framing of what arrives,
// one packet per pump, losses and their popups, close and restart; each case over a plain and over
// a TLS stream (a TLS record can hold more than one read takes, which a plain stream never shows).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/credentials.h"
#include "support/log_capture.h"
#include "host/settings.h"
#include "model/global.h"
#include "net/account_store.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "online/pool_game.h"
#include "support/fake_links.h"
#include "support/scripted_server.h"
#include "support/temp_env.h"
#include "support/test_cert.h"
#include "support/wire_fields.h"

namespace {

using testsupport::Bytes;
using testsupport::Fixed;
using testsupport::Identification;
using testsupport::Int;
using testsupport::Millis;
using testsupport::PumpUntil;
using testsupport::ScriptedServer;

constexpr const char* kInterrupted = "Connection was interrupted. Please try again";
constexpr const char* kCannotConnect = "Cannot connect to server";

struct Dispatched {
  int Id;
  Bytes Payload;
};

// One certificate for the whole run (made at test time, for 127.0.0.1).
struct TestCert {
  TestCert() {
    std::string error;
    Made = Dir.Made() && testsupport::MakeSelfSignedCert(Cert, Key, {{}, {"127.0.0.1"}}, error);
  }
  testsupport::TempDir Dir{"rackmoor-socket-tls"};
  std::string Cert = (Dir.Path() / "cert.pem").string(), Key = (Dir.Path() / "key.pem").string();
  bool Made = false;
};

const TestCert& Certificate() {
  static const TestCert cert;
  return cert;
}

enum class Stream { Plain, Tls };

class SocketTest : public ::testing::TestWithParam<Stream> {
 protected:
  void SetUp() override {
    if (GetParam() == Stream::Tls) {
      ASSERT_TRUE(Certificate().Made);
      Server.UseTls(Certificate().Cert, Certificate().Key);
    }
    Sock().SetTls(GetParam() == Stream::Tls, GetParam() == Stream::Tls ? Certificate().Cert : std::string());
    CGlobal::ResetToDefaults();
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::InstallCredentials(host::MakeMemoryCredentialStore());
    // Ids without a dispatcher handler (3, 700...) reach the match logic: that is where the test sees them.
    Match.OnPacket = [this](CPacket& p) {
      Got.push_back({p.Id, Bytes(p.PacketBuffer.begin(), p.PacketBuffer.begin() + p.BufferLength)});
      if (OnMatchPacket) OnMatchPacket(p);
      return true;
    };
    Sock().Close();
    Sock().SetServer("127.0.0.1", Server.Port());
    Sock().SetConnectTimeoutMs(3000);
  }

  void TearDown() override {
    Sock().Close();
    Sock().SetTls(false);
    CGlobal::ResetToDefaults();
  }

  static CSocket& Sock() { return CSocket::Instance(); }
  void Pump() { Sock().ProcessQueue(); }

  // Connects with the given type and pumps until the connection is reported; the server has the client.
  void Connect(int type = CSocket::CT_NONE, std::string token = "") {
    Sock().StartSocket(type, "", "", std::move(token), true);
    ASSERT_TRUE(Server.WaitForClient());
    ASSERT_TRUE(PumpUntil([] { return Sock().Active.load() && !Sock().IsOnConnect.load(); }, [this] { Pump(); }));
  }

  bool WaitQueued(std::size_t n) {
    return PumpUntil([n] { return Sock().QueueSize() >= n; }, [] {}, Millis(3000));
  }

  bool PumpUntilPopups(std::size_t n) {
    return PumpUntil([this, n] { return Popups.size() >= n; }, [this] { Pump(); }, Millis(3000));
  }

  ScriptedServer Server;
  testsupport::FakePopups PopupLink;
  testsupport::FakePlatform Platform;
  testsupport::FakeMatch Match;
  std::vector<std::string>& Popups = PopupLink.Reconnects;
  std::vector<std::string>& Events = Platform.Events;
  std::vector<Dispatched> Got;
  std::function<void(CPacket&)> OnMatchPacket;
};

TEST_P(SocketTest, AutoRegisterWithoutStoredAccountAsksForOne) {
  CGlobal::GameLogic = std::make_shared<CPoolGame>();  // a match of an earlier connection
  Connect(CSocket::CT_AUTO_REGISTER);
  auto f = Server.NextFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 38);
  EXPECT_EQ(f->Length, 8 + 124);
  EXPECT_EQ(f->Payload, Identification());
  EXPECT_EQ(Events, (std::vector<std::string>{"PoolRegister=1"}));
  EXPECT_EQ(CGlobal::GameLogic, nullptr);  // a new connection clears the match logic
  EXPECT_FALSE(Sock().ForceDisconnect.load());
}

TEST_P(SocketTest, AutoRegisterWithStoredAccountLogsInAndNeverLogsThePassword) {
  AccountStore::Store("dev_4711", "s3cr3t-Pa55");
  testsupport::LogCapture capture;
  Connect(CSocket::CT_AUTO_REGISTER);
  auto f = Server.NextFrame();
  // The server answers; the dispatcher logs the message it receives.
  Server.SendFrame(3, Bytes{});
  PumpUntil([this] { return !Got.empty(); }, [this] { Pump(); });
  const std::string log = capture.Text();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 100);
  EXPECT_EQ(f->Length, 8 + 204);
  EXPECT_EQ(f->Payload, ScriptedServer::Concat({Fixed("dev_4711", 30), Fixed("s3cr3t-Pa55", 50), Identification()}));
  EXPECT_NE(log.find("OnConnect"), std::string::npos);
  EXPECT_NE(log.find("Receive 3 - Length = 8"), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

TEST_P(SocketTest, SocialSignInSendsTheTokenCutTo512) {
  const std::string token(600, 'T');
  testsupport::LogCapture capture;
  Connect(CSocket::CT_LOGIN_FB, token);
  auto f = Server.NextFrame();
  const std::string log = capture.Text();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Id, 35);
  EXPECT_EQ(f->Length, 8 + 640);
  EXPECT_EQ(f->Payload, ScriptedServer::Concat({Bytes(512, 'T'), Identification(), Int(9)}));
  EXPECT_EQ(log.find("TTTTTTTT"), std::string::npos);
  EXPECT_TRUE(Events.empty());  // the analytics event belongs to the automatic registration only
}

TEST_P(SocketTest, MergedFramesAreDispatchedOnePerPumpInOrder) {
  Connect();
  const Bytes a = ScriptedServer::MakeFrame(3, Bytes{1, 2});
  const Bytes b = ScriptedServer::MakeFrame(700, Bytes{});
  const Bytes c = ScriptedServer::MakeFrame(701, Bytes{7});
  ASSERT_TRUE(Server.Send(ScriptedServer::Concat({a, b, c})));
  ASSERT_TRUE(WaitQueued(3));
  Pump();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].Id, 3);
  EXPECT_EQ(Got[0].Payload, (Bytes{1, 2}));
  Pump();
  ASSERT_EQ(Got.size(), 2u);
  EXPECT_EQ(Got[1].Id, 700);
  EXPECT_TRUE(Got[1].Payload.empty());  // an 8-byte frame: empty payload
  Pump();
  ASSERT_EQ(Got.size(), 3u);
  EXPECT_EQ(Got[2].Id, 701);
  Pump();
  EXPECT_EQ(Got.size(), 3u);
}

TEST_P(SocketTest, SplitFrameIsQueuedWhenItsLastByteArrives) {
  Connect();
  Bytes payload(8184);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes frame = ScriptedServer::MakeFrame(3, payload);  // the largest frame, 8192 bytes
  ASSERT_TRUE(Server.Send(std::span(frame).first(3)));
  ASSERT_FALSE(PumpUntil([] { return Sock().QueueSize() > 0; }, [] {}, Millis(60)));
  ASSERT_TRUE(Server.Send(std::span(frame).subspan(3, 1)));
  ASSERT_FALSE(PumpUntil([] { return Sock().QueueSize() > 0; }, [] {}, Millis(60)));
  ASSERT_TRUE(Server.Send(std::span(frame).subspan(4, 5000)));
  ASSERT_FALSE(PumpUntil([] { return Sock().QueueSize() > 0; }, [] {}, Millis(60)));
  ASSERT_TRUE(Server.Send(std::span(frame).subspan(5004)));
  ASSERT_TRUE(WaitQueued(1));
  Pump();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].Payload, payload);
}

TEST_P(SocketTest, ChunksAcrossFrameBoundaries) {
  Connect();
  Bytes stream;
  for (int i = 0; i < 5; ++i) stream = ScriptedServer::Concat({stream, ScriptedServer::MakeFrame(800 + i, Bytes(10 + i, 0x41))});
  ASSERT_TRUE(Server.SendChunks(stream, {5, 13, 2, 40, 1}, Millis(10)));
  ASSERT_TRUE(PumpUntil([this] { return Got.size() == 5; }, [this] { Pump(); }));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Got[i].Id, 800 + i);
    EXPECT_EQ(Got[i].Payload, Bytes(10 + i, 0x41));
  }
}

TEST_P(SocketTest, BadLengthFieldCountsAsLostConnection) {
  for (const std::int32_t bad : {7, 0, -20, 8193, 1 << 30}) {
    Popups.clear();
    Got.clear();
    Connect();
    ASSERT_TRUE(Server.Send(ScriptedServer::Concat(
        {ScriptedServer::MakeFrame(3, Bytes{5}), ScriptedServer::MakeFrame(bad, 4, Bytes{}), ScriptedServer::MakeFrame(700, Bytes{})})));
    ASSERT_TRUE(PumpUntilPopups(1)) << bad;
    PumpUntil([this] { return !Got.empty(); }, [this] { Pump(); }, Millis(500));
    EXPECT_EQ(Popups, (std::vector<std::string>{kInterrupted})) << bad;
    ASSERT_EQ(Got.size(), 1u) << bad;  // the good frame before the bad one still arrives
    EXPECT_EQ(Got[0].Id, 3);
    EXPECT_FALSE(Sock().Active.load());
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_EQ(Popups.size(), 1u) << bad;
    Sock().Close();
  }
}

TEST_P(SocketTest, ServerClosingShowsExactlyOnePopup) {
  Connect();
  Server.CloseClient();
  ASSERT_TRUE(PumpUntilPopups(1));
  for (int i = 0; i < 50; ++i) Pump();
  EXPECT_EQ(Popups, (std::vector<std::string>{kInterrupted}));
  EXPECT_FALSE(Sock().Active.load());
  EXPECT_FALSE(CGlobal::IsFirstLogin);
}

TEST_P(SocketTest, ConnectFailureShowsCannotConnectAndCloses) {
  ScriptedServer closed;
  const int port = closed.Port();
  closed.StopListening();  // nobody listens there any more: refused
  Sock().SetServer("127.0.0.1", port);
  CGlobal::ClientStage = CCommon::CS_LOBBY;
  Sock().StartSocket(CSocket::CT_AUTO_REGISTER, "", "", "", true);
  ASSERT_TRUE(PumpUntilPopups(1));
  EXPECT_EQ(Popups, (std::vector<std::string>{kCannotConnect}));
  EXPECT_TRUE(CGlobal::IsFirstLogin);  // the session is back to before-login
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_BEFORE_LOGIN);
  EXPECT_FALSE(Sock().Active.load());
  EXPECT_TRUE(Sock().ForceDisconnect.load());  // closed by the pump
  EXPECT_FALSE(Sock().IsConnectFail.load());
  EXPECT_TRUE(Events.empty());
}

TEST_P(SocketTest, NameLookupFailureShowsCannotConnect) {
  Sock().SetServer("no-such-host.invalid", 2025);
  Sock().StartSocket(CSocket::CT_NONE, "", "", "", true);
  ASSERT_TRUE(PumpUntil([this] { return !Popups.empty(); }, [this] { Pump(); }, Millis(10000)));
  EXPECT_EQ(Popups, (std::vector<std::string>{kCannotConnect}));
}

TEST_P(SocketTest, OwnCloseShowsNoPopupAndAReconnectClearsForceDisconnect) {
  Connect();
  Sock().Close();
  EXPECT_TRUE(Sock().ForceDisconnect.load());
  Server.CloseClient();  // the pending read of the closed connection ends now
  for (int i = 0; i < 30; ++i) {
    Pump();
    std::this_thread::sleep_for(Millis(2));
  }
  EXPECT_TRUE(Popups.empty());

  Connect();
  EXPECT_FALSE(Sock().ForceDisconnect.load());
  Server.CloseClient();
  ASSERT_TRUE(PumpUntilPopups(1));
  EXPECT_EQ(Popups, (std::vector<std::string>{kInterrupted}));
}

TEST_P(SocketTest, HandlerClosingTheConnectionDiscardsQueuedPackets) {
  Connect();
  OnMatchPacket = [](CPacket&) { Sock().Close(); };
  ASSERT_TRUE(Server.Send(ScriptedServer::Concat({ScriptedServer::MakeFrame(3, Bytes{}), ScriptedServer::MakeFrame(4, Bytes{}),
                                                  ScriptedServer::MakeFrame(5, Bytes{})})));
  ASSERT_TRUE(WaitQueued(3));
  for (int i = 0; i < 5; ++i) Pump();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].Id, 3);
  EXPECT_EQ(Sock().QueueSize(), 0u);
  EXPECT_TRUE(Popups.empty());
}

// A burst far larger than the queue: reading pauses while the queue is full (each queued packet
// holds a whole buffer, so an unbounded queue lets a stream of tiny frames exhaust memory), and
// every frame is still dispatched, in order, without a loss being reported.
TEST_P(SocketTest, BurstIsReadAsTheQueueDrainsNothingLost) {
  Connect();
  constexpr int kFrames = 1000;  // 12 bytes each: one read takes at most 8192 / 12 of them
  Bytes burst;
  for (int i = 0; i < kFrames; ++i) {
    const Bytes f = ScriptedServer::MakeFrame(700, Int(i));
    burst.insert(burst.end(), f.begin(), f.end());
  }
  ASSERT_TRUE(Server.Send(burst));
  ASSERT_TRUE(WaitQueued(CSocket::MAX_PACKET));
  std::this_thread::sleep_for(Millis(100));
  const std::size_t bound = CSocket::MAX_PACKET + CCommon::MAX_BUFFER_LENGTH / 12;
  EXPECT_LE(Sock().QueueSize(), bound);
  ::testing::internal::CaptureStderr();  // one "Receive" line per frame
  const bool all = PumpUntil([this] { return Got.size() >= static_cast<std::size_t>(kFrames); },
                             [this, bound] {
                               for (int k = 0; k < 50; ++k) Pump();
                               EXPECT_LE(Sock().QueueSize(), bound);
                             });
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(all) << Got.size();
  ASSERT_EQ(Got.size(), static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) ASSERT_EQ(Got[static_cast<std::size_t>(i)].Payload, Int(i)) << i;
  EXPECT_TRUE(Popups.empty());
  EXPECT_TRUE(Sock().Active.load());
}

TEST_P(SocketTest, CompletionsOfAClosedConnectionChangeNothing) {
  Connect(CSocket::CT_AUTO_REGISTER);
  ASSERT_TRUE(Server.NextFrame());
  // The old connection is closed while the server still writes to it and then drops it.
  Sock().Restart();
  ASSERT_TRUE(Server.Send(ScriptedServer::MakeFrame(3, Bytes{0xEE})));  // to the old client
  // The server's old client goes away when it accepts the new one.
  ASSERT_TRUE(Server.WaitForClient());
  ASSERT_TRUE(PumpUntil([] { return Sock().Active.load() && !Sock().IsOnConnect.load(); }, [this] { Pump(); }));
  auto again = Server.NextFrame();  // Restart reuses the connect type
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Id, 38);
  ASSERT_TRUE(Server.Send(ScriptedServer::MakeFrame(4, Bytes{0x44})));
  ASSERT_TRUE(PumpUntil([this] { return !Got.empty(); }, [this] { Pump(); }));
  for (int i = 0; i < 20; ++i) {
    Pump();
    std::this_thread::sleep_for(Millis(2));
  }
  ASSERT_EQ(Got.size(), 1u);  // only the new connection's packet
  EXPECT_EQ(Got[0].Id, 4);
  EXPECT_TRUE(Popups.empty());  // the old connection's end is not a loss of the new one
  EXPECT_TRUE(Sock().Active.load());
  EXPECT_EQ(Events.size(), 2u);
}

TEST_P(SocketTest, CloseWhileConnectingCancelsTheAttempt) {
  Sock().StartSocket(CSocket::CT_AUTO_REGISTER, "", "", "", true);
  Sock().Close();
  // Whether or not the TCP handshake completed, the closed attempt reports nothing and sends nothing.
  for (int i = 0; i < 30; ++i) {
    Pump();
    std::this_thread::sleep_for(Millis(2));
  }
  EXPECT_FALSE(Sock().Active.load());
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(Popups.empty());
  if (Server.WaitForClient(Millis(100))) {
    EXPECT_TRUE(Server.WaitForClientClose(Millis(2000)));
    EXPECT_TRUE(Server.ReceivedBytes().empty());
  }
}

TEST_P(SocketTest, SendIsByteExactAndRefusesOverflowedPackets) {
  Connect();
  CPacket good(1234);
  good.WriteInt(-1);
  good.WriteDouble(-100.0);
  Sock().Send(good);
  auto f = Server.NextFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Raw, (Bytes{20, 0, 0, 0, 0xD2, 0x04, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x59, 0xC0}));

  CPacket bad(99);
  bad.WriteString("", CCommon::MAX_PAYLOAD_LENGTH);
  bad.WriteInt(1);
  ASSERT_TRUE(bad.Overflow);
  Sock().Send(bad);
  EXPECT_TRUE(Server.ExpectSilence(Millis(80)));
  Pump();
  EXPECT_TRUE(Sock().Active.load());
  EXPECT_TRUE(Popups.empty());
}

TEST_P(SocketTest, SendWithoutConnectionMarksItLost) {
  // Never connected since the last own Close: the loss is recorded but no popup (ForceDisconnect).
  Sock().Send(CPacket(13));
  EXPECT_TRUE(Sock().IsDisconnect.load());
  Pump();
  EXPECT_FALSE(Sock().IsDisconnect.load());
  EXPECT_TRUE(Popups.empty());
}

INSTANTIATE_TEST_SUITE_P(Streams, SocketTest, ::testing::Values(Stream::Plain, Stream::Tls),
                         [](const ::testing::TestParamInfo<Stream>& i) { return i.param == Stream::Tls ? "Tls" : "Plain"; });

TEST(SocketLifetimeTest, DestroyingAConnectionStopsItsThreadsPromptly) {
  // Connected, with a read pending.
  ScriptedServer server;
  const auto start = std::chrono::steady_clock::now();
  {
    CSocket sock;
    sock.SetServer("127.0.0.1", server.Port());
    sock.StartSocket(CSocket::CT_NONE, "", "", "", true);
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_TRUE(PumpUntil([&] { return sock.Active.load(); }, [] {}));
  }
  EXPECT_TRUE(server.WaitForClientClose(Millis(2000)));
  // Still connecting (an address that usually never answers; refused or unreachable is fine too).
  {
    CSocket sock;
    sock.SetServer("10.255.255.1", 2025);
    sock.StartSocket(CSocket::CT_NONE, "", "", "", true);
    std::this_thread::sleep_for(Millis(20));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
