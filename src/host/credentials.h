// The protected credential store for the password: the Secret Service (libsecret) where one
// answers, else a file only the user can read (mode 0600) under $XDG_DATA_HOME/rackmoor (else
// ~/.local/share/rackmoor); tests use the in-memory store. Values are never logged.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // nullopt when nothing is stored under the key.
  virtual std::optional<std::string> Get(std::string_view key) = 0;
  virtual bool Set(std::string_view key, std::string_view secret) = 0;
  virtual bool Remove(std::string_view key) = 0;
  virtual const char* Kind() const = 0;  // "memory", "file", "secret-service"
};

std::unique_ptr<CredentialStore> MakeMemoryCredentialStore();
// A JSON object in one file, created with mode 0600 and rewritten atomically.
std::unique_ptr<CredentialStore> MakeFileCredentialStore(std::filesystem::path file);
// The Secret Service if it answers within a short time, else the file store at
// DefaultCredentialFile(), else memory (one log line says which).
std::unique_ptr<CredentialStore> MakeDefaultCredentialStore();
std::filesystem::path DefaultCredentialFile();

// The process-wide store (in memory until one is installed).
CredentialStore& Credentials();
void InstallCredentials(std::unique_ptr<CredentialStore> store);

}  // namespace host
