/*
 * Keeps short secrets by key behind one interface with three implementations: a mutex-guarded map,
 * a JSON file held whole in memory, and libsecret calls. The default factory probes the Secret
 * Service first, then tries the file, then settles for memory. The chosen store takes effect once
 * it is handed to InstallCredentials; until then Credentials() reaches a memory store created on
 * first use. Installing destroys the previous store, so a reference from Credentials() must not be
 * held across it.
 */
#include "host/credentials.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include "host/file_util.h"
#include "host/log.h"
#include "host/paths.h"

namespace host {

namespace {

using nlohmann::json;

// A few short secrets; nothing bigger is ours.
constexpr std::size_t kMaxCredentialBytes = 64 * 1024;

// Values live as long as the object. Get returns a copy, so the result stays valid after the lock
// is released and another thread changes the map.
class MemoryStore : public CredentialStore {
 public:
  std::optional<std::string> Get(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  bool Set(std::string_view key, std::string_view secret) override {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[std::string(key)] = std::string(secret);
    return true;
  }
  bool Remove(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.erase(std::string(key));
    return true;
  }
  const char* Kind() const override { return "memory"; }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

// One JSON object in a file readable only by the user. Log lines name the file and the key,
// never a value.
class FileStore : public CredentialStore {
 public:
  explicit FileStore(std::filesystem::path file) : file_(std::move(file)) {
    // The folder too: a readable folder lets others watch the file come and go.
    if (!file_.parent_path().empty()) TightenDir(file_.parent_path(), 0700);
    // Runs without the mutex, since no other thread can hold the object during construction.
    Load();
  }

  // Answers from values_ without touching the disk, so edits made to the file after construction
  // go unseen. An entry that is not a JSON string counts as absent.
  std::optional<std::string> Get(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(std::string(key));
    if (it == values_.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  }
  // The value enters values_ before the write, so after a false return Get still finds it until
  // the process ends.
  bool Set(std::string_view key, std::string_view secret) override {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[std::string(key)] = std::string(secret);
    return Save();
  }
  bool Remove(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing an absent key succeeds without rewriting the file.
    if (values_.erase(std::string(key)) == 0) return true;
    return Save();
  }
  const char* Kind() const override { return "file"; }

 private:
  void Load() {
    std::string text, error;
    bool widened = false;
    // Tighten a file whose mode was widened by hand, through the descriptor: the path may be
    // swapped for a link to someone else's file between a check and a chmod.
    auto r = ReadRegularFile(file_, kMaxCredentialBytes, text, error, [&widened](int fd, const struct stat& st) {
      // The mask picks the group and other bits: 0644 & 077 is 044, so the file is tightened; 0600
      // & 077 is 0, so it is left alone.
      if ((st.st_mode & 077) != 0) widened = ::fchmod(fd, 0600) == 0;
    });
    // No file yet is the normal first run: values_ stays an empty object and the first Save
    // creates the file.
    if (r == ReadResult::Missing) return;
    if (r == ReadResult::Ok) {
      if (widened) Log("Credentials: " + file_.string() + " was readable by others; mode set to 0600");
      // The depth is checked before parsing, so text nested 9 deep never reaches the parser and
      // becomes a null value instead. Passing false makes a syntax error return a discarded value
      // rather than throw. Both fail the object test below.
      json parsed = JsonNestingDepth(text, 8) > 8 ? json() : json::parse(text, nullptr, false);
      if (!parsed.is_discarded() && parsed.is_object()) {
        values_ = std::move(parsed);
        return;
      }
      error = "not a JSON object";
    }
    // The unreadable file is set aside because the next Save would otherwise replace it with the
    // few keys known to this run.
    auto aside = KeepAside(file_);
    if (aside) {
      Log("Credentials: " + file_.string() + " is unreadable (" + error + "); kept as " +
          aside->string());
    } else {
      // Blocks every later Save, so the file that could not be set aside is not overwritten.
      writable_ = false;
      Log("Credentials: " + file_.string() + " is unreadable (" + error +
          ") and cannot be kept aside; credentials stay in memory");
    }
  }

  bool Save() {
    if (!writable_) return false;
    std::string error;
    // The replace handler substitutes invalid UTF-8 in a value; the default one would throw from
    // dump.
    bool ok = WriteFileAtomic(
        file_, values_.dump(-1, ' ', false, json::error_handler_t::replace), 0600, error);
    if (!ok) Log("Credentials: cannot write " + file_.string() + " (" + error + ")");
    return ok;
  }

  std::filesystem::path file_;
  std::mutex mutex_;
  json values_ = json::object();
  bool writable_ = true;
};

// The static outlives each call that is given its address, including one still running on the
// probe thread. The null name ends the attribute list.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.rackmoor.Credential",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

class SecretServiceStore : public CredentialStore {
 public:
  std::optional<std::string> Get(std::string_view key) override {
    GError* err = nullptr;
    std::string k(key);
    // A null result without an error means nothing is stored under the key; a failure sets err.
    // Both give nullopt, but the failure is logged. The trailing nullptr ends the variadic
    // attribute list.
    gchar* v = secret_password_lookup_sync(Schema(), nullptr, &err, "key", k.c_str(), nullptr);
    if (err) {
      Log("Credentials: Secret Service lookup of " + k + " failed: " + err->message);
      g_error_free(err);
      return std::nullopt;
    }
    if (!v) return std::nullopt;
    std::string out(v);
    // The string was allocated by libsecret and must go back through its own free function, after
    // the copy.
    secret_password_free(v);
    return out;
  }
  bool Set(std::string_view key, std::string_view secret) override {
    GError* err = nullptr;
    std::string k(key), s(secret), label = "Rackmoor " + k;
    gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             s.c_str(), nullptr, &err, "key", k.c_str(), nullptr);
    if (err) {
      Log("Credentials: Secret Service store of " + k + " failed: " + err->message);
      g_error_free(err);
      return false;
    }
    return ok;
  }
  bool Remove(std::string_view key) override {
    GError* err = nullptr;
    std::string k(key);
    // The return value is ignored because it is also false when nothing matched; err alone marks a
    // failure, so removing an absent key succeeds here too.
    secret_password_clear_sync(Schema(), nullptr, &err, "key", k.c_str(), nullptr);
    if (err) {
      g_error_free(err);
      return false;
    }
    return true;
  }
  const char* Kind() const override { return "secret-service"; }
};

// The Secret Service counts only if it answers a lookup quickly; a session bus without one (or
// with a service that hangs) must not stall start-up.
bool SecretServiceAnswers() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;
  // Shared with the thread by value: after a timeout this function returns while the lookup may
  // still be running, and the promise must outlive it.
  auto state = std::make_shared<std::promise<bool>>();
  auto answer = state->get_future();
  std::thread([state] {
    GError* err = nullptr;
    gchar* v = secret_password_lookup_sync(Schema(), nullptr, &err, "key", "__probe__", nullptr);
    // Finding no such key still counts as an answer; an error does not.
    bool ok = err == nullptr;
    if (err) g_error_free(err);
    if (v) secret_password_free(v);
    state->set_value(ok);
  }).detach();
  // The thread is detached because joining it would wait for a hung service after all.
  if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return false;
  return answer.get();
}

// Returns the owning pointer by reference so that InstallCredentials can replace it. It never
// holds null, which Credentials() relies on when it dereferences.
std::unique_ptr<CredentialStore>& Installed() {
  static std::unique_ptr<CredentialStore> store = MakeMemoryCredentialStore();
  return store;
}

}  // namespace

std::unique_ptr<CredentialStore> MakeMemoryCredentialStore() {
  return std::make_unique<MemoryStore>();
}

std::unique_ptr<CredentialStore> MakeFileCredentialStore(std::filesystem::path file) {
  return std::make_unique<FileStore>(std::move(file));
}

// Empty when there is no data directory; callers must test for that before using the path.
std::filesystem::path DefaultCredentialFile() {
  auto dir = DataDir();
  return dir.empty() ? dir : dir / "credentials.json";
}

std::unique_ptr<CredentialStore> MakeDefaultCredentialStore() {
  if (SecretServiceAnswers()) {
    Log("Credentials: using the Secret Service");
    return std::make_unique<SecretServiceStore>();
  }
  auto file = DefaultCredentialFile();
  // The folder must exist before the FileStore constructor tightens its mode and reads the file.
  if (!file.empty() && EnsureDir(file.parent_path())) {
    Log("Credentials: no Secret Service; using " + file.string() + " (mode 0600)");
    return MakeFileCredentialStore(file);
  }
  Log("Credentials: no Secret Service and no data directory; credentials kept in memory");
  return MakeMemoryCredentialStore();
}

CredentialStore& Credentials() { return *Installed(); }

void InstallCredentials(std::unique_ptr<CredentialStore> store) {
  Installed() = store ? std::move(store) : MakeMemoryCredentialStore();
}

}  // namespace host
