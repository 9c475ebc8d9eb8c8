/*
 * Supplies the desktop implementations of the platform services and bundles them in
 * MakeDesktopProviders. Social, advertising and store services report themselves unavailable,
 * while notifications, address opening and analytics do real work. Where an unavailable service
 * reports an outcome, it does so inside the call itself, so callers must be ready for a callback
 * before the call returns. Failures in notifications and analytics are logged once per object and
 * never returned to the caller.
 */
#include "platform/desktop_providers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "host/file_util.h"
#include "host/log.h"
#include "host/paths.h"
#include "host/settings.h"
#include "host/system.h"

// POSIX leaves this declaration to the program; it hands our environment to the child process.
extern char** environ;

namespace platform {

namespace {

constexpr const char* kNoSocial = "social network not available on this device";

class DesktopSocial : public ISocialProvider {
 public:
  bool IsAvailable() const override { return false; }
  bool IsInitialized() const override { return false; }
  // Only the first callback is used; the second is dropped and never runs.
  void Init(std::function<void(bool)> done, std::function<void(bool)>) override {
    if (done) done(false);
  }
  void ActivateApp() override {}
  bool IsLoggedIn() const override { return false; }
  std::optional<AccessToken> CurrentAccessToken() const override { return std::nullopt; }
  // No dialog can open: the login ends at once without a user, as a cancelled one does.
  void LogInWithReadPermissions(const std::vector<std::string>&, std::function<void()> done) override {
    if (done) done();
  }
  void AppRequest(const std::string&, std::function<void(const std::string&)> done) override {
    if (done) done(kNoSocial);
  }
  void GraphQuery(const std::string&, std::function<void(const std::string&)> done) override {
    if (done) done(kNoSocial);
  }
};

// Show reports Failed at once, so code waiting for the end of a video can carry on.
class DesktopVideoAds : public IVideoAdProvider {
 public:
  bool IsSupported() const override { return false; }
  void Initialize(const std::string&) override {}
  bool IsReady(const std::string&) const override { return false; }
  void Show(const std::string&, std::function<void(EShowResult)> done) override {
    if (done) done(EShowResult::Failed);
  }
};

// Nothing ever loads, so nothing is ever shown.
class DesktopMobileAds : public IMobileAdsProvider {
 public:
  void Initialize(const std::string&) override {}
  // The callback is discarded, as are those of the rewarded ad and the banner, so no game flow may
  // wait for them.
  void CreateInterstitial(const std::string&, std::function<void()>) override {}
  void LoadInterstitial() override {}
  bool IsInterstitialLoaded() const override { return false; }
  void ShowInterstitial() override {}
  void CreateRewarded(const std::string&, RewardedAdEvents) override {}
  void LoadRewarded() override {}
  bool IsRewardedLoaded() const override { return false; }
  void ShowRewarded() override {}
  void CreateBanner(const std::string&, std::function<void()>) override {}
  void LoadBanner() override {}
  void ShowBanner() override {}
  void HideBanner() override {}
  bool IsBannerVisible() const override { return false; }
};

// notify-send started without a shell (the texts are arguments, never parsed); reaped in the
// background like the address opener.
bool SpawnNotifier(const std::string& title, const std::string& text) {
  // argv needs writable char pointers, hence the local strings, which must outlive the spawn call.
  // The "--" ends the options, so a title starting with a dash is still read as text.
  std::string prog = "notify-send", app = "--app-name=Rackmoor", sep = "--";
  std::string t = title, b = text;
  char* argv[] = {prog.data(), app.data(), sep.data(), t.data(), b.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns an error number, with 0 for success. True therefore means the process was
  // started, not that a notification appeared.
  if (posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv, environ) != 0) return false;
  // Waiting on a detached thread keeps the game from blocking and the finished child from staying
  // a zombie. The pid is captured by value because this function returns first.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// Turns control characters into spaces and keeps at most max bytes. The unsigned cast matters:
// where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
// characters. In the analytics log this keeps a name with a line break on one line.
std::string Clean(const std::string& s, std::size_t max) {
  std::string out;
  for (char c : s) {
    if (out.size() >= max) break;
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  }
  return out;
}

class DesktopPush : public IPushProvider {
 public:
  void Init(const std::string&, std::function<void(const std::string&)>) override {
    // Read only here, so a changed setting takes effect at the next Init. Only the value 1 enables
    // delivery; a missing setting means off.
    enabled_ = host::Settings().GetInt(KEY_DESKTOP_NOTIFICATIONS, 0) == 1;
    host::LogDebug(enabled_ ? "Push: desktop notifications on" : "Push: desktop notifications off");
  }
  void SetInFocusDisplayNotification() override {}
  void SetExternalUserId(const std::string&) override {}
  void Deliver(const std::string& title, const std::string& text) override {
    if (!enabled_) return;
    // warned_ silences repeated log lines only; each later message still tries to start the
    // notifier.
    if (!SpawnNotifier(Clean(title, 100), Clean(text, 500)) && !warned_) {
      warned_ = true;
      host::Log("Push: cannot start notify-send; desktop notifications are not shown");
    }
  }

 private:
  bool enabled_ = false;
  bool warned_ = false;
};

class DesktopStore : public IStoreProvider {
 public:
  void Initialize(const std::vector<std::string>&, IStoreListener* listener) override {
    // The listener hears of the failure before Initialize returns.
    if (listener) listener->OnInitializeFailed("PurchasingUnavailable");
  }
  bool IsInitialized() const override { return false; }
  std::optional<StoreProduct> FindProduct(const std::string&) const override { return std::nullopt; }
  void InitiatePurchase(const std::string&, const std::string&) override {}
  void ConfirmPendingPurchase(const std::string&) override {}
};

class DesktopOpener : public IAddressOpener {
 public:
  bool Open(const std::string& address) override { return host::OpenUrl(address); }
};

}  // namespace

// An empty path means there is no state directory, which LogEvent reports instead of writing.
std::filesystem::path DefaultAnalyticsFile() {
  const std::filesystem::path dir = host::StateDir();
  return dir.empty() ? std::filesystem::path() : dir / "analytics.log";
}

// Opens and closes the file for each event, so nothing is buffered between calls.
void FileAnalytics::LogEvent(const std::string& name, double valueToSum) {
  auto warn = [this](const std::string& why) {
    // Only the message is limited to once; the next event tries to record again.
    if (warned_) return;
    warned_ = true;
    host::Log("Analytics: " + why + "; events are not recorded");
  };
  if (file_.empty()) return warn("no state directory");
  if (!host::EnsureDir(file_.parent_path())) return warn("cannot create " + file_.parent_path().string());
  struct stat st {};
  // lstat looks at the path itself, so a symbolic link is not rotated. Size is checked before
  // appending, so the file can pass MAX_BYTES by one line.
  if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > MAX_BYTES) {
    std::error_code ec;
    // Replaces any earlier ".1" file, so one old log is kept. With ec a failed rename does not
    // throw, and the event goes on to the current file.
    std::filesystem::rename(file_, file_.string() + ".1", ec);
  }
  std::string error;
  const int fd = host::OpenAppendRegular(file_, 0600, error);
  if (fd < 0) return warn(error);
  char when[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // UTC, as the Z in the format says; gmtime_r fills our own struct instead of a shared one.
  gmtime_r(&now, &tm);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
  char value[32] = {};
  // %g keeps six significant digits: 1234567 is written as 1.23457e+06.
  std::snprintf(value, sizeof value, "%g", valueToSum);
  const std::string line = std::string(when) + " " + Clean(name, 100) + " " + value + "\n";
  // The whole line goes out in one write; a partial write counts as failure and is not continued.
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) warn("cannot write " + file_.string());
  ::close(fd);
}

ProviderSet MakeDesktopProviders(std::filesystem::path analyticsFile) {
  ProviderSet s;
  s.Kind = "desktop";
  s.Social = std::make_unique<DesktopSocial>();
  s.VideoAds = std::make_unique<DesktopVideoAds>();
  s.MobileAds = std::make_unique<DesktopMobileAds>();
  s.Push = std::make_unique<DesktopPush>();
  s.Store = std::make_unique<DesktopStore>();
  s.Opener = std::make_unique<DesktopOpener>();
  // An empty argument selects the default file, which may itself be empty.
  s.Analytics = std::make_unique<FileAnalytics>(analyticsFile.empty() ? DefaultAnalyticsFile() : std::move(analyticsFile));
  return s;
}

}  // namespace platform
