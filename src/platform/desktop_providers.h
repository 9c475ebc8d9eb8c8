// The desktop provider set. A desktop has no social network, no ad networks and no store: those
// report themselves unavailable along the same paths a phone takes when a service fails (the SDK
// does not initialise, no ad is ready, the store is not initialised), so the game goes on without
// them. What a desktop can do it does: addresses open with the system's opener, push notifications
// become desktop notifications when the "DesktopNotifications" setting is 1, and analytics events
// are appended to a log file the player can read.
#pragma once
#include <filesystem>

#include "platform/providers.h"

namespace platform {

inline constexpr const char* KEY_DESKTOP_NOTIFICATIONS = "DesktopNotifications";

// analyticsFile empty: DefaultAnalyticsFile().
ProviderSet MakeDesktopProviders(std::filesystem::path analyticsFile = {});

// analytics.log in the host's state directory (beside rackmoor.log); empty when there is none.
std::filesystem::path DefaultAnalyticsFile();

// Appends "<UTC time> <name> <value>" lines. The file is opened without following a link and
// must be a regular file (host::OpenAppendRegular); past MAX_BYTES it is moved to "<file>.1" and
// started afresh.
class FileAnalytics : public IAnalyticsProvider {
 public:
  static constexpr long long MAX_BYTES = 1 << 20;
  explicit FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}
  void LogEvent(const std::string& name, double valueToSum) override;
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  bool warned_ = false;
};

}  // namespace platform
