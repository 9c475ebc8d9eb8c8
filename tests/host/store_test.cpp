// The settings store and the credential store's file back end, against real files in a
// private temporary home.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/credentials.h"
#include "host/log.h"
#include "host/paths.h"
#include "host/settings.h"
#include "test_env.h"

namespace {

// Runs the settings store, the credential stores and the log file against real files in a
// temporary home. The fixture sets the environment before a test body starts, so the default paths
// resolve inside that home, and it records log lines in memory. Persistence is checked by opening
// a second store on the same path, while Slurp and Siblings look at the raw bytes and the
// directory behind the store's back. Installed stores and log switches are process-wide, so tests
// that change the log switches put them back before they end.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Passing an error code makes a directory that cannot be opened give an empty list instead of an
// exception.
std::vector<std::filesystem::path> Siblings(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

// GoogleTest builds a new fixture for each test, so a variable that one test overwrites is set
// afresh for the next. The home is declared first, so it is in place before capture starts and is
// removed after capture ends.
class StoreTest : public ::testing::Test {
 protected:
  hosttest::TempHome home;
  hosttest::LogCapture log;
};

TEST_F(StoreTest, PathsComeFromAbsoluteXdgVariablesOnly) {
  EXPECT_EQ(host::DefaultSettingsFile(), home.Dir() / "config/rackmoor/settings.json");
  EXPECT_EQ(host::DefaultCredentialFile(), home.Dir() / "data/rackmoor/credentials.json");
  EXPECT_EQ(host::DefaultLogFile(), home.Dir() / "state/rackmoor/rackmoor.log");
  ::setenv("XDG_CONFIG_HOME", "relative/../../etc", 1);  // not absolute: ignored
  EXPECT_EQ(host::ConfigDir(), home.Dir() / ".config/rackmoor");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty variable counts as unset, so the result is the same fallback under HOME as for a
  // relative path.
  EXPECT_EQ(host::ConfigDir(), home.Dir() / ".config/rackmoor");
}

TEST_F(StoreTest, ValuesSurviveARestartWithTypesAndDefaults) {
  auto file = host::DefaultSettingsFile();
  {
    // The inner scope ends this store before the second one opens the file, so the later reads can
    // come only from disk.
    host::SettingsStore s(file);
    EXPECT_EQ(s.GetInt("TutorialCompeleted"), 0);  // missing: default
    EXPECT_FLOAT_EQ(s.GetFloat("VolumeMusic", 0.5f), 0.5f);
    EXPECT_EQ(s.GetString("UserName"), "");
    s.SetInt("TutorialCompeleted", 1);
    s.SetFloat("VolumeMusic", 0.25f);
    // The quotes must be escaped on writing and unescaped on reading, or the value would not come
    // back equal.
    s.SetString("UserName", "guest \"42\"");
    s.SetInt("FacebookAccount", 0);
    // The key is set first and then deleted, so its absence after the reload shows that the
    // deletion was saved too.
    s.DeleteKey("FacebookAccount");
    EXPECT_TRUE(s.LastWriteOk());
  }
  host::SettingsStore again(file);
  EXPECT_EQ(again.GetInt("TutorialCompeleted"), 1);
  // The fallback differs from the stored 0.25, so a lost value would show up as 0.5.
  EXPECT_FLOAT_EQ(again.GetFloat("VolumeMusic", 0.5f), 0.25f);
  EXPECT_EQ(again.GetString("UserName"), "guest \"42\"");
  EXPECT_FALSE(again.HasKey("FacebookAccount"));
  EXPECT_EQ(again.GetInt("tutorialcompeleted", 7), 7);  // keys are case-sensitive
  // A value of another type reads as the default; an integer reads as a float.
  EXPECT_EQ(again.GetInt("UserName", 3), 3);
  EXPECT_FLOAT_EQ(again.GetFloat("TutorialCompeleted"), 1.0f);
  // The file is the plain JSON object the format promises.
  auto text = Slurp(file);
  EXPECT_NE(text.find("\"TutorialCompeleted\": 1"), std::string::npos) << text;
  // Written atomically: no temporary file is left beside it.
  EXPECT_EQ(Siblings(file.parent_path()).size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, CorruptFileGivesDefaultsIsKeptAsideAndLoggedOnce) {
  auto file = host::DefaultSettingsFile();
  // An output stream does not create directories, so the parent must exist before the bad files
  // are written.
  ASSERT_TRUE(host::EnsureDir(file.parent_path()));
  // Three ways to be unusable: a truncated object, valid JSON that is not an object, and bytes
  // that are not valid UTF-8.
  for (const char* bad : {"{\"TutorialCompeleted\": 1", "[1, 2]", "\xff\xfe garbage"}) {
    { std::ofstream(file) << bad; }
    // The capture keeps its lines across the loop, so each round compares with the count it
    // started from.
    int before = static_cast<int>(log.Lines().size());
    host::SettingsStore s(file);
    EXPECT_EQ(s.GetInt("TutorialCompeleted"), 0) << bad;
    EXPECT_EQ(static_cast<int>(log.Lines().size()), before + 1) << bad;
    s.SetInt("VolumeSound", 1);  // writing must not destroy the kept copy
    bool kept = false;
    // The kept copy is known by its name prefix and must hold the bad bytes unchanged, even after
    // the store has written a new settings file.
    for (auto& p : Siblings(file.parent_path()))
      if (p.filename().string().find("settings.json.corrupt-") == 0 && Slurp(p) == bad) kept = true;
    EXPECT_TRUE(kept) << bad;
    std::filesystem::remove(file);
    // Clears the kept copies as well, so the next round cannot find one left by this round.
    for (auto& p : Siblings(file.parent_path())) std::filesystem::remove(p);
  }
}

TEST_F(StoreTest, UnwritableDirectoryKeepsValuesInMemoryWithOneLogLine) {
  // A plain file where the directory should be: fails even for root.
  auto blocker = home.Dir() / "notadir";
  { std::ofstream(blocker) << "x"; }
  host::SettingsStore s(blocker / "rackmoor" / "settings.json");
  s.SetInt("Vibrate", 0);
  s.SetInt("Vibrate", 1);
  // The fallback of 5 differs from both written values, so reading 1 shows that the latest value
  // is held in memory.
  EXPECT_EQ(s.GetInt("Vibrate", 5), 1);
  EXPECT_FALSE(s.LastWriteOk());
  int lines = 0;
  // Each comparison adds 0 or 1. Two failed writes must add up to one line, so repeated saves do
  // not flood the log.
  for (auto& l : log.Lines()) lines += l.find("Settings: cannot write") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(StoreTest, InstalledStoreIsProcessWide) {
  host::InstallSettings(std::make_unique<host::SettingsStore>());
  host::Settings().SetInt("IsShowRating", 1);
  EXPECT_EQ(host::Settings().GetInt("IsShowRating"), 1);
  host::InstallSettings(nullptr);  // back to a fresh memory store
  // The 0 shows that the earlier value went away with the replaced store.
  EXPECT_EQ(host::Settings().GetInt("IsShowRating"), 0);
}

TEST_F(StoreTest, CredentialFileIsPrivateAndSecretsNeverLogged) {
  const std::string secret = "s3cr3t-pa55";
  auto file = host::DefaultCredentialFile();
  {
    auto store = host::MakeFileCredentialStore(file);
    EXPECT_STREQ(store->Kind(), "file");
    EXPECT_FALSE(store->Get("Password").has_value());
    ASSERT_TRUE(store->Set("Password", secret));
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  // The mask 0077 picks the group and other bits, so the directory must give neither any access.
  EXPECT_EQ(st.st_mode & 0077, 0u);

  // Widened by hand: tightened again on the next start.
  ::chmod(file.c_str(), 0644);
  // Opening the store is what restores the mode; the file is not written again before the check
  // below.
  auto store = host::MakeFileCredentialStore(file);
  EXPECT_EQ(store->Get("Password").value_or(""), secret);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(store->Remove("Password"));
  // A new store has to read the file, so this shows that the removal reached the disk and not just
  // the memory of the old store.
  EXPECT_FALSE(host::MakeFileCredentialStore(file)->Get("Password").has_value());

  // A corrupt file: kept aside, and the log names the file, never its content.
  { std::ofstream(file) << "{\"Password\": \"" << secret << "\""; }
  // The text lacks its closing brace but still contains the secret, so a parse error that quoted
  // its input would be caught by the loop below.
  auto fresh = host::MakeFileCredentialStore(file);
  EXPECT_FALSE(fresh->Get("Password").has_value());
  for (auto& l : log.Lines()) EXPECT_EQ(l.find(secret), std::string::npos) << l;
  // The settings file never holds it either.
  EXPECT_FALSE(std::filesystem::exists(host::DefaultSettingsFile()));
}

TEST_F(StoreTest, MemoryCredentialStoreForTests) {
  host::InstallCredentials(host::MakeMemoryCredentialStore());
  host::Credentials().Set("Password", "x");
  EXPECT_EQ(host::Credentials().Get("Password").value_or(""), "x");
  EXPECT_STREQ(host::Credentials().Kind(), "memory");
}

TEST_F(StoreTest, LogLinesAreStampedSingleLinesAndReachTheFile) {
  auto file = host::DefaultLogFile();
  ASSERT_TRUE(host::OpenLogFile());
  // The line break must come out as a space; otherwise text from a caller could pass for a
  // separate log entry.
  host::Log("Receive 12\nforged line");
  host::CloseLogFile();
  auto text = Slurp(file);
  EXPECT_NE(text.find("Receive 12 forged line\n"), std::string::npos) << text;
  ASSERT_FALSE(log.Lines().empty());
  const std::string line = log.Lines().back();
  // Guards the fixed positions read next. With a stamp that starts like YYYY-MM-DD HH:MM, index 4
  // is the first dash and index 13 the colon after the hour.
  ASSERT_GE(line.size(), 24u);
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[13], ':');
  host::SetTraceUi(true);
  host::TraceSound("SfxButton", 0.5f);
  host::TracePopup("PopupOk", "Connection interrupted, please try again");
  host::SetTraceUi(false);
  host::TraceScene("Home");  // off: nothing
  auto lines = log.Lines();
  // The sound and popup traces must be the last two lines. A scene trace logged while tracing is
  // off would push them back and fail both checks.
  EXPECT_NE(lines[lines.size() - 2].find("UI sound SfxButton volume 0.500"), std::string::npos);
  EXPECT_NE(lines.back().find("UI popup PopupOk: Connection interrupted, please try again"),
            std::string::npos);
}

// Debug lines reach the file and the sinks; the terminal only with --verbose.
TEST_F(StoreTest, DebugLinesStayOffTheTerminalUnlessAskedFor) {
  auto file = host::DefaultLogFile();
  ASSERT_TRUE(host::OpenLogFile());
  // The fixture's log capture turned terminal output off, so it has to be on here for the absence
  // of the debug line to mean anything.
  host::SetLogToStderr(true);
  ::testing::internal::CaptureStderr();
  host::LogDebug("MaxForce = 60");
  host::Log("Sound: no audio device; sound is off");
  std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal.find("MaxForce"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("Sound: no audio device"), std::string::npos) << terminal;
  host::SetDebugToStderr(true);
  ::testing::internal::CaptureStderr();
  host::LogDebug("==> Shoot randomly");
  terminal = ::testing::internal::GetCapturedStderr();
  host::SetDebugToStderr(false);
  host::SetLogToStderr(false);
  host::CloseLogFile();
  EXPECT_NE(terminal.find("==> Shoot randomly"), std::string::npos) << terminal;
  const auto text = Slurp(file);
  EXPECT_NE(text.find("MaxForce = 60\n"), std::string::npos) << text;
  EXPECT_NE(text.find("==> Shoot randomly\n"), std::string::npos) << text;
  const auto lines = log.Lines();
  ASSERT_GE(lines.size(), 3u);
  // Three lines were logged in this test, so the first debug line is third from the end.
  EXPECT_NE(lines[lines.size() - 3].find("MaxForce = 60"), std::string::npos);
}

}  // namespace
