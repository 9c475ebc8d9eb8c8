// The rackmoor executable and the host demo as black boxes: options, a headless run with the UI
// trace, and offscreen screenshots that must not be blank. No display or audio device needed.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/args.h"
#include "support/png_read.h"
#include "host/test_env.h"

namespace {

// A code of -1 stands for a program that did not exit normally, for example one ended by a signal.
struct ProgramRun {
  int code = -1;
  std::string err;
};

// Runs the program through the shell and blocks until it ends, with no time limit, so the
// arguments must make it quit by itself. The shell splits args into words, while program and the
// error file are wrapped in single quotes and must not contain one.
ProgramRun RunProgram(const std::string& program, const std::string& args, const std::filesystem::path& dir) {
  auto errFile = dir / "stderr.txt";
  // The two assignments before the command hold for this one program and leave the test's own
  // environment alone.
  std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + program + "' " + args + " >/dev/null 2>'" +
                    errFile.string() + "'";
  // The result is a wait status, not an exit code, and has to be unpacked below.
  int status = std::system(cmd.c_str());
  ProgramRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = testsupport::ReadFile(errFile);
  return r;
}

// Distinct colours in a sample of the picture; a blank frame has one.
int DistinctColours(const std::filesystem::path& png, int& width, int& height) {
  const testsupport::PngImage image(png);
  // Leaves width and height as the caller set them; 0 colours then fails the callers' check for
  // more than 10.
  if (!image.Loaded()) return 0;
  width = image.Width();
  height = image.Height();
  std::set<std::uint32_t> colours;
  // Every third pixel in both directions is enough: 1280 by 720 gives 427 by 240, or 102480
  // samples.
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) {
      std::uint32_t px;
      // Copying four bytes makes one comparable key per pixel without an aligned read. The byte
      // order is irrelevant, since keys are only compared with each other.
      std::memcpy(&px, image.Pixel(x, y), 4);
      colours.insert(px);
    }
  return static_cast<int>(colours.size());
}

const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";
const std::string kDemo = std::string(RACKMOOR_BINARY_DIR) + "/examples/host_demo";

TEST(AppTest, ScreenshotOfTheGameIsWrittenAndNotBlank) {
  hosttest::TempHome home;
  auto png = home.Dir() / "shot.png";
  // No --quit-after is needed, as the run ends once the picture is taken.
  ProgramRun r = RunProgram(kGame, "--screenshot '" + png.string() + "' --trace-ui", home.Dir());
  // Fatal, because without a clean exit there may be no picture to inspect.
  ASSERT_EQ(r.code, 0) << r.err;
  int w = 0, h = 0;
  EXPECT_GT(DistinctColours(png, w, h), 10);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_NE(r.err.find("UI scene Home"), std::string::npos) << r.err;
  // The log file under the state directory got the same lines.
  const std::string log = testsupport::ReadFile(home.Dir() / "state/rackmoor/rackmoor.log");
  EXPECT_NE(log.find("Screenshot: wrote"), std::string::npos);
}

TEST(AppTest, ScreenshotOfTheDemoIsNotBlank) {
  hosttest::TempHome home;
  auto png = home.Dir() / "demo.png";
  ProgramRun r = RunProgram(kDemo, "--screenshot '" + png.string() + "'", home.Dir());
  ASSERT_EQ(r.code, 0) << r.err;
  int w = 0, h = 0;
  // Only the colours are checked here; the demo's picture size is left open.
  EXPECT_GT(DistinctColours(png, w, h), 10);
}

TEST(AppTest, HeadlessRunTracesTheStartSceneAndQuits) {
  hosttest::TempHome home;
  // A first run plays the tutorial ("Game") before any sign-in; Home follows a sign-in (tests/app).
  ProgramRun r = RunProgram(kGame, "--headless --trace-ui --quit-after 0.3", home.Dir());
  EXPECT_EQ(r.code, 0) << r.err;
  // Both scenes must show within the 0.3 seconds of the run, so the start scene has to hand over
  // quickly.
  EXPECT_NE(r.err.find("UI scene Start"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("UI scene Game"), std::string::npos) << r.err;
}

TEST(AppTest, LevelOptionSetsTheOpponentForTheRun) {
  hosttest::TempHome home;
  ProgramRun r = RunProgram(kGame, "--headless --mode single1 --level 4 --quit-after 0.3", home.Dir());
  EXPECT_EQ(r.code, 0) << r.err;
  // Level 4 lies inside the accepted range; the usage test below covers 0 and 6, just outside it.
  EXPECT_NE(r.err.find("Opponent level 4 for this run"), std::string::npos) << r.err;
  // For the run only: nothing was stored.
  EXPECT_EQ(testsupport::ReadFile(home.Dir() / "config/rackmoor/settings.json").find("BotLevel"), std::string::npos);
}

TEST(AppTest, BadConfigurationStillStarts) {
  hosttest::TempHome home;
  // A corrupt settings file and an unusable state directory: log lines, no crash.
  std::filesystem::create_directories(home.Dir() / "config/rackmoor");
  { std::ofstream(home.Dir() / "config/rackmoor/settings.json") << "{oops"; }
  { std::ofstream(home.Dir() / "state") << "not a directory"; }
  // Both faults are present in one run, so handling the first must not keep the second from being
  // reported.
  ProgramRun r = RunProgram(kGame, "--headless --quit-after 0.1", home.Dir());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Settings: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Log: "), std::string::npos) << r.err;
}

// Covers an unknown name, a missing value, values out of range or not numeric, and a value given
// to a plain flag. Most entries have no --quit-after, so an option accepted by mistake would leave
// the game running and block the test.
TEST(AppTest, UnknownOptionsAndBadValuesGiveUsageAndCode2) {
  hosttest::TempHome home;
  for (const char* args : {"--bogus", "--mode", "--mode chess", "--server nohost", "--server a:0",
                           "--quit-after -1", "--headless=1", "--level 0", "--level 6", "--level five"}) {
    ProgramRun r = RunProgram(kGame, args, home.Dir());
    // The arguments are printed on failure because they tell which entry of the list went wrong.
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("usage: rackmoor"), std::string::npos) << args;
  }
}

// Calls the parser directly, without starting a program. One parser and one Options object serve
// the three standard parses, so values set by an earlier parse are still there in a later one.
TEST(AppTest, ParserAcceptsTheStandardOptions) {
  app::Options o;
  app::ArgParser p;
  app::AddStandardOptions(p, o);
  const char* argv[] = {"rackmoor", "--mode", "Training", "--server=game.example.org:2025", "--trace-ui",
                        "--headless"};
  // The count must match the array, program name included. Both ways to give a value are covered:
  // a separate word for --mode and an equals sign for --server.
  ASSERT_EQ(p.Parse(6, argv), app::ArgParser::Result::Ok) << p.Error();
  // Mode values are matched without regard to case and stored in lower case.
  EXPECT_EQ(o.Mode, "training");
  EXPECT_EQ(o.ServerHost, "game.example.org");
  EXPECT_EQ(o.ServerPort, 2025);
  EXPECT_TRUE(o.TraceUi && o.Headless);
  // Has to come before the next parse, which turns the same field on.
  EXPECT_FALSE(o.ServerTls);
  const char* tlsArgv[] = {"rackmoor", "--server", "tls://[::1]:2443", "--server-cert", "pin.pem"};
  ASSERT_EQ(p.Parse(5, tlsArgv), app::ArgParser::Result::Ok) << p.Error();
  EXPECT_TRUE(o.ServerTls);
  // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
  // not part of the stored host.
  EXPECT_EQ(o.ServerHost, "::1");
  EXPECT_EQ(o.ServerPort, 2443);
  EXPECT_EQ(o.ServerCert, "pin.pem");
  const char* badTls[] = {"rackmoor", "--server", "tls://"};
  // A scheme with no host after it is an error.
  EXPECT_EQ(p.Parse(3, badTls), app::ArgParser::Result::Error);
  std::string host;
  int port = 0;
  EXPECT_TRUE(app::ParseServer("[::1]:2025", host, port));
  EXPECT_EQ(host, "::1");
  // A host starting with a dash is refused, although its port is valid.
  EXPECT_FALSE(app::ParseServer("-oProxyCommand=x:22", host, port));
  // One above 65535, the highest port.
  EXPECT_FALSE(app::ParseServer("host:65536", host, port));
  // Digits followed by other characters are refused as a whole, not read as 20.
  EXPECT_FALSE(app::ParseServer("host:20x5", host, port));
  // Later layers add their own options.
  bool extra = false;
  app::ArgParser q;
  // The callback holds a reference to extra, which must outlive the parse.
  q.AddFlag("--extra", "test", [&] { extra = true; });
  const char* argv2[] = {"rackmoor", "--extra"};
  EXPECT_EQ(q.Parse(2, argv2), app::ArgParser::Result::Ok);
  EXPECT_TRUE(extra);
}

}  // namespace
