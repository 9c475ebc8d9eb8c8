// TLS between the real game and rackmoor-server, both started as programs: sign-in over TLS with a
// pinned certificate, refused certificates (no silent plain fall-back), the wrong protocol on either
// port, the handshake time-out, and the server's checks of its certificate and key files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "child_process.h"
#include "support/temp_env.h"
#include "support/test_cert.h"
#include "wire_client.h"

namespace servertest {
namespace {

// RACKMOOR_BINARY_DIR is a string fixed at compile time, so the tests start the programs from that
// build tree and not whatever the search path finds.
const std::string kServer = std::string(RACKMOOR_BINARY_DIR) + "/src/server/rackmoor-server";
const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";
const std::string kLoad = std::string(RACKMOOR_BINARY_DIR) + "/tools/rackmoor-load";

int TlsPort(const std::string& Out) {
  const std::string key = "rackmoor-server listening with TLS on ";
  const auto at = Out.find(key);
  if (at == std::string::npos) return 0;
  const auto colon = Out.find(':', at + key.size());
  const auto end = Out.find('\n', colon);
  if (colon == std::string::npos || end == std::string::npos) return 0;
  return std::stoi(Out.substr(colon + 1, end - colon - 1));
}

// Speaks HTTP by hand over the raw socket and returns the whole reply, status line and headers
// included, so callers search it for text. Reading ends at the first read that yields nothing, or
// at the latest once the three seconds are found to have passed between two reads.
std::string Scrape(int Port) {
  WireClient c(Port);
  const std::string req = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
  c.SendRaw(std::vector<std::uint8_t>(req.begin(), req.end()));
  std::string all;
  const auto deadline = std::chrono::steady_clock::now() + Millis(3000);
  while (std::chrono::steady_clock::now() < deadline) {
    auto chunk = c.RawRead(Millis(200));
    if (!chunk) break;
    all += *chunk;
  }
  return all;
}

class TlsProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.Made());
    std::string error;
    // The server's certificate names only the address the games dial, so a game that dials it by
    // another name must refuse it.
    ASSERT_TRUE(testsupport::MakeSelfSignedCert(Cert, Key, {{}, {"127.0.0.1"}}, error)) << error;
    // Same names, another key: a pin that does not match the server.
    ASSERT_TRUE(testsupport::MakeSelfSignedCert(OtherCert, OtherKey, {{"localhost"}, {"127.0.0.1"}}, error)) << error;
  }
  // Call this before StartGame and GameLog, since both work on the Home set here. A new directory
  // for each game keeps an earlier game's settings and log from satisfying a later check.
  void FreshHome(const std::string& Name) {
    Home = Tmp.Path() / Name;
    std::filesystem::create_directories(Home / "config/rackmoor");
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // game finds a complete file.
    std::ofstream(Home / "config/rackmoor/settings.json") << "{\"TutorialCompeleted\": 1}";
  }
  // Extra goes after the defaults. The wait is an EXPECT because a gtest ASSERT cannot be used in
  // a function that returns a value; a server that failed to start is therefore still returned,
  // and TlsPort then gives 0.
  std::unique_ptr<ChildProcess> StartServer(std::vector<std::string> Extra) {
    std::vector<std::string> args = {kServer, "--db", "sqlite:" + (Tmp.Path() / "s.db").string(), "--log-level", "debug",
                                     "--tls-listen", "127.0.0.1:0", "--tls-cert", Cert.string(), "--tls-key", Key.string()};
    args.insert(args.end(), Extra.begin(), Extra.end());
    auto s = std::make_unique<ChildProcess>(args, testsupport::EnvVars{}, Tmp.Path(), "server");
    EXPECT_TRUE(s->WaitFor("rackmoor-server listening with TLS on")) << s->Err();  // stdout, not the log line
    return s;
  }
  // Unlike StartServer this does not wait for anything: the caller waits for the "UI ..." text
  // that fits its case.
  std::unique_ptr<ChildProcess> StartGame(std::vector<std::string> Args, const std::string& Tag) {
    testsupport::EnvVars vars = testsupport::XdgHome(Home);
    vars.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
    std::vector<std::string> args = {kGame, "--headless", "--trace-ui"};
    args.insert(args.end(), Args.begin(), Args.end());
    return std::make_unique<ChildProcess>(args, vars, Tmp.Path(), Tag);
  }
  // Reads the log of the latest FreshHome only. The tests call it after the game has stopped, so
  // that the log is final.
  std::string GameLog() const { return testsupport::ReadFile(Home / "state/rackmoor/rackmoor.log"); }

  // Must stay the first member: members are initialised in declaration order, and the paths below
  // are built from Tmp.Path().
  testsupport::TempDir Tmp{"rackmoor-tls"};
  const std::filesystem::path Cert = Tmp.Path() / "cert.pem", Key = Tmp.Path() / "key.pem";
  const std::filesystem::path OtherCert = Tmp.Path() / "other.pem", OtherKey = Tmp.Path() / "other-key.pem";
  std::filesystem::path Home;
};

TEST_F(TlsProcessTest, GameRegistersAndSignsInOverTlsWithThePinnedCertificate) {
  auto server = StartServer({"--listen", "off"});
  const int port = TlsPort(server->Out());
  ASSERT_GT(port, 0) << server->Out();
  EXPECT_EQ(ListeningPort(server->Out()), 0) << "--listen off must open no plain port";
  FreshHome("home");
  auto game = StartGame({"--server", "tls://127.0.0.1:" + std::to_string(port), "--server-cert", Cert.string()}, "game");
  ASSERT_TRUE(game->Ok());
  EXPECT_TRUE(game->WaitFor("UI scene Home")) << game->Err() << server->Err();
  EXPECT_TRUE(server->WaitFor("featured tables")) << server->Err();
  // The game is stopped before its log and settings are read, so what it writes on the way out is
  // there too.
  EXPECT_EQ(game->Stop(), 0) << game->Err();
  const std::string log = GameLog();
  EXPECT_NE(log.find("certificate of 127.0.0.1 verified against the pinned one"), std::string::npos) << log;
  const std::string settings = testsupport::ReadFile(Home / "config/rackmoor/settings.json");
  EXPECT_NE(settings.find("\"UserName\""), std::string::npos) << settings;
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  // The key never reaches the server's output.
  const std::string key = testsupport::ReadFile(Key);
  // Skips the first PEM line, the BEGIN marker, which is the same for every key of its kind and
  // would prove nothing. With a 28-character first line including its newline, body is 28 and the
  // search uses characters 28 to 67. The size check below guarantees a full 40 characters to
  // search for.
  const auto body = key.find('\n') + 1;
  ASSERT_GT(key.size(), body + 40);
  EXPECT_EQ((server->Out() + server->Err()).find(key.substr(body, 40)), std::string::npos);
}

TEST_F(TlsProcessTest, RefusedCertificatesEndTheConnectWithAMessageAndNoSignIn) {
  // A plain port as well: a refused TLS connect must not end up there.
  auto server = StartServer({"--listen", "127.0.0.1:0"});
  const std::string tls = "tls://127.0.0.1:" + std::to_string(TlsPort(server->Out()));
  // The same port dialled by another name. With the matching pin, the host name is the only thing
  // left to refuse.
  const std::string byName = "tls://localhost:" + std::to_string(TlsPort(server->Out()));
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    // Text expected in the game's log right after "Connect failed: ". The popup is the same for
    // all cases, so this is what tells the reasons apart.
    const char* Logged;
  } cases[] = {
      {"system store", {"--server", tls}, "certificate refused: self-signed certificate"},
      {"wrong pin", {"--server", tls, "--server-cert", OtherCert.string()}, "certificate refused"},
      {"wrong host name", {"--server", byName, "--server-cert", Cert.string()}, "certificate refused: hostname mismatch"},
      {"pin not readable", {"--server", tls, "--server-cert", (Tmp.Path() / "missing.pem").string()},
       "the pinned certificate"},
      {"pin without certificate", {"--server", tls, "--server-cert", Key.string()}, "no PEM certificate"},
  };
  int run = 0;
  for (const Case& c : cases) {
    FreshHome("home" + std::to_string(run));
    // The increment comes after FreshHome has used run, so home and tag share a number: home0 with
    // game0, then home1 with game1.
    auto game = StartGame(c.Args, "game" + std::to_string(run++));
    EXPECT_TRUE(game->WaitFor("UI popup PopupReconnect: Cannot connect to server: its certificate is not trusted"))
        << c.Name << ": " << game->Err();
    EXPECT_EQ(game->Stop(), 0) << c.Name << ": " << game->Err();
    EXPECT_EQ(game->Err().find("UI scene Home"), std::string::npos) << c.Name;
    const std::string log = GameLog();
    EXPECT_NE(log.find(std::string("Connect failed: ") + c.Logged), std::string::npos) << c.Name << ": " << log;
  }
  // One server takes all the cases, so this single check after the loop covers every game,
  // whichever of the two ports it reached.
  EXPECT_EQ(server->Err().find("featured tables"), std::string::npos) << "a refused game signed in: " << server->Err();
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

TEST_F(TlsProcessTest, TheWrongProtocolOnEitherPortFailsCleanly) {
  auto server = StartServer({"--listen", "127.0.0.1:0"});
  const int plain = ListeningPort(server->Out());
  const int tls = TlsPort(server->Out());
  ASSERT_GT(plain, 0);
  ASSERT_GT(tls, 0);

  FreshHome("plain-on-tls");
  auto plainGame = StartGame({"--server", "127.0.0.1:" + std::to_string(tls)}, "plain-game");
  EXPECT_TRUE(plainGame->WaitFor("UI popup PopupReconnect")) << plainGame->Err();
  EXPECT_EQ(plainGame->Stop(), 0) << plainGame->Err();
  // The plain game's popup is matched without its reason, so the server's own message is what
  // shows that the TLS port turned the bytes down.
  EXPECT_TRUE(server->WaitFor("TLS handshake failed")) << server->Err();

  FreshHome("tls-on-plain");
  auto tlsGame = StartGame({"--server", "tls://127.0.0.1:" + std::to_string(plain), "--server-cert", Cert.string()},
                           "tls-game");
  EXPECT_TRUE(tlsGame->WaitFor("UI popup PopupReconnect: Cannot connect securely to server")) << tlsGame->Err();
  EXPECT_EQ(tlsGame->Stop(), 0) << tlsGame->Err();
  EXPECT_NE(GameLog().find("Connect failed: TLS handshake failed"), std::string::npos) << GameLog();

  // The server is still serving both ports.
  FreshHome("good");
  // Uses the port of the failed handshake again: one bad peer must not stop the listener.
  auto good = StartGame({"--server", "tls://127.0.0.1:" + std::to_string(tls), "--server-cert", Cert.string()}, "good");
  EXPECT_TRUE(good->WaitFor("UI scene Home")) << good->Err() << server->Err();
  EXPECT_EQ(good->Stop(), 0) << good->Err();
  WireClient probe(plain);
  EXPECT_TRUE(probe.Ok());
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// The load tool over TLS: every request family passes its check with the pin, and a wrong pin is a
// connection error on every player, not a plain fall-back.
TEST_F(TlsProcessTest, LoadToolSpeaksTlsAndChecksTheCertificate) {
  // With no plain port open, a run without errors can only have gone over TLS.
  auto server = StartServer({"--listen", "off"});
  const std::string tls = "tls://127.0.0.1:" + std::to_string(TlsPort(server->Out()));
  struct Case {
    std::string Pin;
    int Code;
    const char* Expect;
  } cases[] = {{Cert.string(), 0, "\"errors\": {}"}, {OtherCert.string(), 1, "certificate verify failed"}};
  for (const Case& c : cases) {
    ChildProcess load({kLoad, "--server", tls, "--server-cert", c.Pin, "--clients", "4", "--check"}, {}, Tmp.Path(), "load");
    // Lets the tool finish by itself before Stop, so that the code compared is the tool's own
    // result. The limit keeps a hung tool from blocking the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!load.Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(Millis(20));
    EXPECT_EQ(load.Stop(), c.Code) << load.Out() << load.Err();
    EXPECT_NE(load.Out().find(c.Expect), std::string::npos) << load.Out();
  }
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

TEST_F(TlsProcessTest, APeerThatNeverFinishesTheHandshakeIsDroppedAndCounted) {
  auto server = StartServer({"--listen", "off", "--tls-handshake-time", "0.5", "--metrics", "127.0.0.1:0"});
  WireClient silent(TlsPort(server->Out()));
  ASSERT_TRUE(silent.Ok());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(silent.Next(Millis(8000)));
  // Next also returns nothing when its own 8 seconds run out. Less than 5 seconds therefore means
  // that the server closed the connection, well after its limit of 0.5 seconds but before the
  // client gave up.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "not dropped: " << server->Err();
  EXPECT_TRUE(server->WaitFor("TLS handshake not finished in time")) << server->Err();
  const std::string out = server->Out();
  const auto at = out.find("metrics on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string metrics = Scrape(std::stoi(out.substr(at + 21)));
  // The newline is part of the match so that the value is exactly 1; without it, 10 or 12 would
  // pass as well.
  EXPECT_NE(metrics.find("rackmoor_errors_total{kind=\"tls_handshake\"} 1\n"), std::string::npos) << metrics;
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

TEST_F(TlsProcessTest, BadTlsFilesAndOptionsStopTheServerWithAReason) {
  // A copy gets the open mode, because the other cases need Key with its permissions unchanged.
  const auto openKey = Tmp.Path() / "open-key.pem";
  std::filesystem::copy_file(Key, openKey);
  ::chmod(openKey.c_str(), 0644);
  std::ofstream(Tmp.Path() / "junk.pem") << "not a certificate\n";
  ::chmod((Tmp.Path() / "junk.pem").c_str(), 0600);
  const std::string cert = Cert.string(), key = Key.string();
  struct Case {
    std::vector<std::string> Args;
    const char* Expect;
  } cases[] = {
      {{"--tls-cert", cert, "--tls-key", openKey.string()}, "other users can read or change it (mode 0644)"},
      {{"--tls-cert", cert, "--tls-key", (Tmp.Path() / "none.pem").string()}, "cannot open the key file"},
      {{"--tls-cert", cert, "--tls-key", OtherKey.string()}, "does not belong to the certificate"},
      {{"--tls-cert", (Tmp.Path() / "junk.pem").string(), "--tls-key", key}, "no usable PEM certificate"},
      {{"--tls-cert", cert, "--tls-key", (Tmp.Path() / "junk.pem").string()}, "no usable PEM private key"},
      {{"--tls-cert", cert, "--tls-key", Tmp.Path().string()}, "not a regular file"},
      {{"--tls-cert", cert}, "--tls-listen needs --tls-cert FILE and --tls-key FILE"},
  };
  for (const Case& c : cases) {
    // Built here and not with StartServer, which always passes a good certificate and key and
    // expects the server to come up.
    std::vector<std::string> args = {kServer, "--db", "sqlite:" + (Tmp.Path() / "x.db").string(), "--listen", "127.0.0.1:0",
                                     "--tls-listen", "127.0.0.1:0"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ChildProcess p(args, {}, Tmp.Path(), "bad");
    EXPECT_TRUE(p.WaitFor(c.Expect)) << c.Expect << ": " << p.Err();
    EXPECT_NE(p.Stop(), 0) << c.Expect;
    // The match is case-sensitive: the expected message "no usable PEM private key" passes, while
    // a PEM marker copied from a key file does not.
    EXPECT_EQ(p.Err().find("PRIVATE KEY"), std::string::npos) << p.Err();
  }
  // Two incomplete command lines: no port at all, and a key file without a TLS port to use it on.
  // Both must be answered by naming the option that is needed.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--listen", "off"}, {"--tls-key", key}}) {
    std::vector<std::string> full = {kServer, "--db", "sqlite:" + (Tmp.Path() / "x.db").string()};
    full.insert(full.end(), args.begin(), args.end());
    ChildProcess p(full, {}, Tmp.Path(), "bad");
    EXPECT_TRUE(p.WaitFor("--tls-listen HOST:PORT")) << p.Err();
    // The server has to leave by itself here, since the exact exit code 2 is checked and not just
    // a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p.Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(Millis(10));
    EXPECT_EQ(p.Stop(), 2);
  }
}

}  // namespace
}  // namespace servertest
