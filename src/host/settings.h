// The key/value settings store: typed values with defaults, case-sensitive keys. The file store
// keeps one JSON object ({"TutorialCompeleted": 1, "VolumeMusic": 0.5}) and rewrites it
// atomically (temporary file, flush, rename) on every change, so values survive restarts.
// A corrupt or unreadable file gives the defaults and one log line, and is kept beside it as
// settings.json.corrupt-<time> before anything is written. The password never goes here.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace host {

class SettingsStore {
 public:
  // A store only in memory (tests, or when no config directory can be used).
  SettingsStore();
  // A store backed by a JSON file; reads it now.
  explicit SettingsStore(std::filesystem::path file);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A missing key, or a value of another type, reads as the default.
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0) const;  // integers read as floats too
  std::string GetString(std::string_view key, std::string_view def = {}) const;
  bool HasKey(std::string_view key) const;

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);

  // False after a write failed (unwritable directory: the value is kept in memory, one log line).
  bool LastWriteOk() const;
  const std::filesystem::path& File() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// $XDG_CONFIG_HOME/rackmoor/settings.json, else ~/.config/rackmoor/settings.json; empty when
// neither variable gives an absolute path.
std::filesystem::path DefaultSettingsFile();

// The process-wide store (in memory until one is installed).
SettingsStore& Settings();
void InstallSettings(std::unique_ptr<SettingsStore> store);

}  // namespace host
