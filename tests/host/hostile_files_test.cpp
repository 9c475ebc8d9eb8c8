// Files a user, or anyone who can write to the user's folders, controls: what sits at the settings,
// credential and log paths, and what the tools are pointed at. Links, named pipes, directories,
// devices, huge and deeply nested files. Each case plants something, runs the real code and checks
// that nothing hangs, crashes, follows the link or loses what the player had.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "host/credentials.h"
#include "host/log.h"
#include "host/settings.h"
#include "support/run_command.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// Opening with std::ofstream truncates what is there and creates a missing file but no missing
// folder, so the credential cases make the parent folder before planting anything in it.
void Write(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}
// lstat reads the entry itself, not what a link points at, and the mask drops the file type:
// 0100600 becomes 0600. A missing path gives 0, which fails a comparison with 0600.
unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs fn; if it is still blocked after a few seconds (on a pipe), the pipe is opened from here
// so that it returns, and the case fails instead of hanging the suite.
void WithoutBlocking(const fs::path& pipe, const std::function<void()>& fn) {
  // fn runs on its own thread, so this one can time it. In the normal case get() also passes on an
  // exception thrown by fn.
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return done.get();
  ADD_FAILURE() << "blocked on " << pipe;
  // O_RDWR takes both ends of the pipe at once, so an open waiting for the other side can
  // complete. The descriptor is closed after the wait, or that other side could vanish while fn
  // still needs it.
  const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  done.wait();
  if (fd >= 0) ::close(fd);
}

// Both paths come from the build folder macro, not the working directory. The last case changes
// folder before it starts kGame, so that macro has to hold an absolute path.
const std::string kSim = std::string(RACKMOOR_BINARY_DIR) + "/tools/rackmoor-sim";
const std::string kGame = std::string(RACKMOOR_BINARY_DIR) + "/rackmoor";

// The methods just compute paths. Nothing exists at them until a case plants it, including the
// "cred" folder.
struct Env {
  fs::path dir;  // a private folder per case
  fs::path settings() const { return dir / "settings.json"; }
  fs::path credentials() const { return dir / "cred" / "credentials.json"; }
  fs::path log() const { return dir / "rackmoor.log"; }
  fs::path victim() const { return dir / "victim.txt"; }  // someone else's file a link points at
};

// Name becomes the end of the GoogleTest name, so it must be unique and made of letters, digits
// and underscores.
struct HostileCase {
  const char* Name;
  std::function<void(const Env&)> Run;  // plants, runs and checks
};

// A new case needs just another entry here. An ASSERT_ macro inside a lambda leaves that lambda
// alone: in a nested one, the outer case carries on.
const HostileCase kCases[] = {
    {"SettingsNestedDeepIsCorruptAndTheAccountIsKept",
     [](const Env& e) {
       // About 200 kB of well-formed JSON, so it is the nesting depth that is put to the test, not
       // the syntax or the size.
       Write(e.settings(), "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
       {
         // The inner scope ends this store before the next one opens the same path, so the checks
         // below see what reached the disk and not a value in memory.
         host::SettingsStore s(e.settings());
         s.SetString("UserName", "dev_1");  // used to overflow the stack writing the nesting back
         EXPECT_TRUE(s.LastWriteOk());
       }
       host::SettingsStore again(e.settings());
       EXPECT_EQ(again.GetString("UserName"), "dev_1");
       EXPECT_FALSE(again.HasKey("a"));
     }},
    {"SettingsHugeFlatFileNeverComesBackTooLarge",
     [](const Env& e) {
       // Grows by two bytes a turn up to 6 MiB (6291456 bytes). The "0]" added afterwards gives
       // the last comma its element and keeps the JSON valid.
       std::string big = "{\"pad\":[";
       while (big.size() < 6u << 20) big += "0,";
       big += "0],\"TutorialCompeleted\":1}";
       Write(e.settings(), big);
       {
         host::SettingsStore s(e.settings());
         s.SetString("UserName", "dev_2");
       }
       // The limit is 1048576 bytes, so the 6 MiB of padding cannot have been written back along
       // with the new name.
       EXPECT_LT(fs::file_size(e.settings()), 1u << 20);
       host::SettingsStore again(e.settings());  // the next start reads what was written
       EXPECT_EQ(again.GetString("UserName"), "dev_2");
     }},
    {"SettingsVolumeBeyondFloatRangeIsLoudNotSilent",
     [](const Env& e) {
       // 1e39 fits a double but exceeds the largest float, about 3.4e38. The store must clamp it
       // to FLT_MAX with its sign kept, not return infinity or zero.
       Write(e.settings(), "{\"VolumeMusic\": 1e39, \"VolumeSound\": -1e39}");
       host::SettingsStore s(e.settings());
       EXPECT_EQ(s.GetFloat("VolumeMusic"), FLT_MAX);
       EXPECT_EQ(s.GetFloat("VolumeSound"), -FLT_MAX);
     }},
    {"SettingsNamedPipeIsRefusedWithoutBlocking",
     [](const Env& e) {
       // A plain open of a pipe for reading waits until somebody opens it for writing, and nobody
       // does here.
       ASSERT_EQ(::mkfifo(e.settings().c_str(), 0600), 0);
       WithoutBlocking(e.settings(), [&] {
         host::SettingsStore s(e.settings());
         s.SetInt("TutorialCompeleted", 1);
       });
       // A pipe cannot keep the value once it is closed, so reading 1 back shows that a regular
       // file has taken its place.
       EXPECT_EQ(host::SettingsStore(e.settings()).GetInt("TutorialCompeleted"), 1);
     }},
    {"SettingsLinkIsNotFollowed",
     [](const Env& e) {
       // The target is valid settings JSON with a name in it. Had the link been followed, the name
       // would show up in the read below, and the write would change this text.
       Write(e.victim(), "{\"UserName\": \"someone else\"}");
       fs::create_symlink(e.victim(), e.settings());
       host::SettingsStore s(e.settings());
       EXPECT_EQ(s.GetString("UserName"), "");
       s.SetInt("TutorialCompeleted", 1);
       EXPECT_EQ(ReadFile(e.victim()), "{\"UserName\": \"someone else\"}");
     }},
    {"CredentialLinkLeavesTheTargetsModeAlone",
     [](const Env& e) {
       Write(e.victim(), "{\"Password\": \"x\"}");
       // A mode other than 0600 is set on purpose, so that a chmod passing through the link would
       // be noticed.
       fs::permissions(e.victim(), fs::perms(0644));
       fs::create_directories(e.credentials().parent_path());
       fs::create_symlink(e.victim(), e.credentials());
       auto store = host::MakeFileCredentialStore(e.credentials());
       EXPECT_EQ(Mode(e.victim()), 0644u);  // stat/chmod on the path used to make it 0600
       EXPECT_FALSE(store->Get("Password").has_value());
       EXPECT_TRUE(store->Set("Password", "pw"));
       EXPECT_EQ(ReadFile(e.victim()), "{\"Password\": \"x\"}");
       // Mode does not follow links, and on Linux a link itself reports 0777. 0600 therefore means
       // that Set put a real file where the link was.
       EXPECT_EQ(Mode(e.credentials()), 0600u);
     }},
    {"CredentialFileAndFolderAreTightened",
     [](const Env& e) {
       fs::create_directories(e.credentials().parent_path());
       Write(e.credentials(), "{\"Password\": \"pw\"}");
       // The loose modes are set explicitly because those of freshly created entries depend on the
       // umask. Tightening them must not cost the stored password.
       fs::permissions(e.credentials(), fs::perms(0644));
       fs::permissions(e.credentials().parent_path(), fs::perms(0755));
       auto store = host::MakeFileCredentialStore(e.credentials());
       EXPECT_EQ(store->Get("Password").value_or(""), "pw");
       EXPECT_EQ(Mode(e.credentials()), 0600u);
       EXPECT_EQ(Mode(e.credentials().parent_path()), 0700u);
     }},
    {"CredentialNamedPipeIsRefusedWithoutBlocking",
     [](const Env& e) {
       fs::create_directories(e.credentials().parent_path());
       ASSERT_EQ(::mkfifo(e.credentials().c_str(), 0600), 0);
       WithoutBlocking(e.credentials(), [&] {
         auto store = host::MakeFileCredentialStore(e.credentials());
         EXPECT_TRUE(store->Set("Password", "pw"));
       });
     }},
    {"LogLinkIsNotFollowed",
     [](const Env& e) {
       Write(e.victim(), "precious\n");
       fs::create_symlink(e.victim(), e.log());
       // After the refused open, Log and CloseLogFile still have to work without a log file, and
       // the line must not end up in the target.
       EXPECT_FALSE(host::OpenLogFile(e.log()));
       host::Log("line");
       host::CloseLogFile();
       EXPECT_EQ(ReadFile(e.victim()), "precious\n");
     }},
    {"LogNamedPipeIsRefusedWithoutBlocking",
     [](const Env& e) {
       ASSERT_EQ(::mkfifo(e.log().c_str(), 0600), 0);
       WithoutBlocking(e.log(), [&] { EXPECT_FALSE(host::OpenLogFile(e.log())); });
       host::CloseLogFile();
     }},
    {"LogIsTheUsersOnlyAndRotates",
     [](const Env& e) {
       // The log already exists with a wider mode, so opening has to tighten an old file and not
       // merely create new ones with 0600.
       Write(e.log(), "old\n");
       fs::permissions(e.log(), fs::perms(0644));
       ASSERT_TRUE(host::OpenLogFile(e.log()));
       EXPECT_EQ(Mode(e.log()), 0600u);
       const std::string chunk(1000, 'x');
       for (int i = 0; i < 9000; ++i) host::Log(chunk);  // about 9 MB: a server flooding the client
       host::CloseLogFile();
       // Two files of at most 4194304 bytes hold 8388608 together, less than the 9000000 logged,
       // so the oldest lines must have been dropped.
       EXPECT_LE(fs::file_size(e.log()), 4u << 20);
       fs::path older = e.log();
       // += appends to the file name and gives "rackmoor.log.1", whereas /= would name an entry
       // inside a folder.
       older += ".1";
       ASSERT_TRUE(fs::exists(older));
       EXPECT_LE(fs::file_size(older), 4u << 20);
       EXPECT_EQ(Mode(e.log()), 0600u);
     }},
    {"LogEscapesControlCharacters",
     [](const Env& e) {
       ASSERT_TRUE(host::OpenLogFile(e.log()));
       // The literal is split before "1m" because a hex escape takes in as many hex digits as
       // follow, and the 1 would become part of \x9b.
       host::Log("Name \x1b]0;owned\x07 and \x1b[2J\tend \xc2\x9b" "1m");
       host::CloseLogFile();
       const std::string text = ReadFile(e.log());
       EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
       EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
       EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
       // The tab is escaped too, and the two UTF-8 bytes c2 9b, one control character, come out as
       // the single escape \x9b.
       EXPECT_NE(text.find("Name \\x1b]0;owned\\x07 and \\x1b[2J\\x09end \\x9b1m"), std::string::npos) << text;
     }},
    {"SimShotDirectoryIsReported",
     [](const Env& e) {
       const auto r = RunCommand(ShellQuote(kSim) + " --shot " + ShellQuote(e.dir.string()) + " 2>&1");
       EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
       EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
     }},
    {"SimShotDeviceIsReported",
     [](const Env&) {
       // /dev/zero has no end, so the tool must refuse it by file type before trying to read it
       // whole.
       const auto r = RunCommand(ShellQuote(kSim) + " --shot /dev/zero 2>&1");
       EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
       EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
     }},
    {"SimShotNamedPipeIsReportedWithoutBlocking",
     [](const Env& e) {
       const fs::path pipe = e.dir / "shot.pipe";
       ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
       // The blocked party here would be the child process, but opening the pipe from this process
       // releases it just the same.
       WithoutBlocking(pipe, [&] {
         const auto r = RunCommand(ShellQuote(kSim) + " --shot " + ShellQuote(pipe.string()) + " 2>&1");
         EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
       });
     }},
    {"SimLayoutDeviceIsReported",
     [](const Env&) {
       const auto r = RunCommand(ShellQuote(kSim) + " --layout /dev/zero --seed 1 2>&1");
       EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
       EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
     }},
    {"SimOptionIsNeverTakenAsAValue",
     [](const Env&) {
       // "--seed" stands where the file name belongs. It must count as a missing value, not as a
       // file called "--seed".
       const auto r = RunCommand(ShellQuote(kSim) + " --shot --seed 3 2>&1");
       EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
       EXPECT_NE(r.out.find("--shot needs a file"), std::string::npos) << r.out;
     }},
    {"ScreenshotOnAFullDeviceFails",
     [](const Env& e) {
       // /dev/full opens normally and fails on writing with "no space left", so success may be
       // reported only once the data is written.
       const auto r = testsupport::RunGame(e.dir, "--mode training --screenshot /dev/full");
       EXPECT_NE(WEXITSTATUS(r.status), 0) << r.out;
       EXPECT_EQ(r.out.find("Screenshot: wrote"), std::string::npos) << r.out;
     }},
    {"ScreenshotNeverTakesTheNextOptionAsItsFile",
     [](const Env& e) {
       // Running inside the case's folder means a file wrongly named "--headless" would appear
       // there, where the last check looks.
       const auto r = RunCommand("cd " + ShellQuote(e.dir.string()) + " && " + ShellQuote(kGame) +
                                 " --screenshot --headless 2>&1");
       EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
       EXPECT_FALSE(fs::exists(e.dir / "--headless"));
     }},
};

// Logging is shared by the whole process, so the fixture mutes stderr and puts it back. TearDown
// also closes the log for cases that stopped early at an ASSERT_.
class HostileFileTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.Made());
    host::SetLogToStderr(false);
  }
  void TearDown() override {
    host::CloseLogFile();
    host::SetLogToStderr(true);
  }
  testsupport::TempDir tmp{"rackmoor-hostile"};
};

// GoogleTest builds a new fixture for each case, so tmp is a new folder every time and nothing
// planted carries over.
TEST_P(HostileFileTest, IsHandledSafely) { GetParam().Run(Env{tmp.Path()}); }

// Without this function the cases would be numbered. With it one can be picked by name, as in
// Files/HostileFileTest.IsHandledSafely/LogLinkIsNotFollowed.
INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.Name); });

}  // namespace
