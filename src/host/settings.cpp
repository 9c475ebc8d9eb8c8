#include "host/settings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <nlohmann/json.hpp>

#include "host/file_util.h"
#include "host/log.h"
#include "host/paths.h"

namespace host {

using nlohmann::json;

// A settings file holds a few dozen flat values; anything much bigger or deeper was not written by
// this program. The writer keeps to the same bounds, so it never writes what the reader refuses.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;
constexpr int kMaxSettingsDepth = 16;

// One top-level key per line for a person reading it, each value compact: a file never grows
// much beyond what was read (indenting nested values once turned 6 MB into 21 MB).
std::string Compact(const json& values) {
  auto dump = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  if (!values.is_object() || values.empty()) return dump(values) + "\n";
  std::string out = "{";
  bool first = true;
  for (auto it = values.begin(); it != values.end(); ++it) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += dump(json(it.key())) + ": " + dump(it.value());
  }
  return out + "\n}\n";
}

struct SettingsStore::Impl {
  mutable std::mutex mutex;
  std::filesystem::path file;  // empty: memory only
  json values = json::object();
  bool writeOk = true;
  bool writable = true;  // false while a bad file could not be kept aside: never overwrite it

  void Load() {
    std::string text, error;
    auto r = ReadRegularFile(file, kMaxSettingsBytes, text, error);
    if (r == ReadResult::Missing) return;
    if (r == ReadResult::Ok) {
      if (JsonNestingDepth(text, kMaxSettingsDepth) > kMaxSettingsDepth) {
        error = "nested deeper than " + std::to_string(kMaxSettingsDepth) + " levels";
      } else {
        json parsed = json::parse(text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object() && Compact(parsed).size() <= kMaxSettingsBytes) {
          values = std::move(parsed);
          return;
        }
        error = parsed.is_discarded() ? "not valid JSON" : !parsed.is_object() ? "not a JSON object" : "too large";
      }
    }
    // Keep the bad file for the player (or a developer) to look at; start from the defaults.
    auto aside = KeepAside(file);
    if (aside) {
      Log("Settings: " + file.string() + " is unreadable (" + error + "); kept as " +
          aside->string() + ", using defaults");
    } else {
      writable = false;
      Log("Settings: " + file.string() + " is unreadable (" + error +
          ") and cannot be kept aside; using defaults in memory, the file is left as it is");
    }
  }

  void Save() {
    if (file.empty() || !writable) return;
    std::string error;
    const std::string text = Compact(values);
    bool ok = false;
    if (text.size() > kMaxSettingsBytes) error = "the values would make the file too large to read back";
    else ok = WriteFileAtomic(file, text, 0600, error);
    if (!ok && writeOk) Log("Settings: cannot write " + file.string() + " (" + error +
                            "); values are kept in memory for this run");
    writeOk = ok;
  }

  const json* Find(std::string_view key) const {
    auto it = values.find(std::string(key));
    return it == values.end() ? nullptr : &*it;
  }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::SettingsStore(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  if (!impl_->file.empty()) impl_->Load();
}

SettingsStore::~SettingsStore() = default;

int SettingsStore::GetInt(std::string_view key, int def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const json* v = impl_->Find(key);
  if (!v || !v->is_number_integer()) return def;
  auto n = v->get<long long>();
  if (n < INT32_MIN || n > INT32_MAX) return def;
  return static_cast<int>(n);
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const json* v = impl_->Find(key);
  if (!v || !v->is_number()) return def;
  double d = v->get<double>();
  if (!std::isfinite(d)) return def;
  // Narrowing a double beyond the float range is undefined (1e39 came back as silence).
  return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const json* v = impl_->Find(key);
  if (!v || !v->is_string()) return std::string(def);
  return v->get<std::string>();
}

bool SettingsStore::HasKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Find(key) != nullptr;
}

void SettingsStore::SetInt(std::string_view key, int value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->values[std::string(key)] = value;
  impl_->Save();
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    Log("Settings: refused a non-finite value for " + std::string(key));
    return;
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->values[std::string(key)] = static_cast<double>(value);
  impl_->Save();
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::string v(value);
  impl_->values[std::string(key)] = v;
  impl_->Save();
}

void SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->values.erase(std::string(key)) > 0) impl_->Save();
}

bool SettingsStore::LastWriteOk() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->writeOk && impl_->writable;
}

const std::filesystem::path& SettingsStore::File() const { return impl_->file; }

std::filesystem::path DefaultSettingsFile() {
  auto dir = ConfigDir();
  return dir.empty() ? dir : dir / "settings.json";
}

namespace {
std::unique_ptr<SettingsStore>& Installed() {
  static std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>();
  return store;
}
}  // namespace

SettingsStore& Settings() { return *Installed(); }

void InstallSettings(std::unique_ptr<SettingsStore> store) {
  Installed() = store ? std::move(store) : std::make_unique<SettingsStore>();
}

}  // namespace host
