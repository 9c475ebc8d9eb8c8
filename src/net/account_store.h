// The stored device account: "UserName" and "FacebookAccount" in the settings store, "Password" in
// the protected credential store only (never in the settings file, never in a log line).
#pragma once
#include <string>

struct CStoredAccount {
  std::string UserName;
  std::string Password;
};

namespace AccountStore {

inline constexpr const char* KEY_USER_NAME = "UserName";
inline constexpr const char* KEY_PASSWORD = "Password";
inline constexpr const char* KEY_FACEBOOK_ACCOUNT = "FacebookAccount";

// The stored account; an empty user name means none is stored.
CStoredAccount Load();
// Stores both values (the password in the credential store).
void Store(const std::string& UserName, const std::string& Password);
void StoreUserName(const std::string& UserName);
int FacebookAccount();
void SetFacebookAccount(int Value);
// "UserName" and "Password" empty, "FacebookAccount" 0: the next start registers a new account.
void RemoveAccountCache();

}  // namespace AccountStore
