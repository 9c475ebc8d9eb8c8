/*
 * Keeps the device account in two places: the settings store holds the user name and
 * FacebookAccount, the credential store the password. The user name decides whether an account
 * exists, so Load does not ask for a password when the name is empty.
 */
#include "net/account_store.h"

#include "host/credentials.h"
#include "host/log.h"
#include "host/settings.h"

namespace AccountStore {

CStoredAccount Load() {
  CStoredAccount a;
  a.UserName = host::Settings().GetString(KEY_USER_NAME);
  if (!a.UserName.empty()) a.Password = host::Credentials().Get(KEY_PASSWORD).value_or(std::string());
  return a;
}

void Store(const std::string& UserName, const std::string& Password) {
  StoreUserName(UserName);
  // A failure is only logged, without the password; the user name is already stored by then.
  if (!host::Credentials().Set(KEY_PASSWORD, Password)) host::Log("Account: the password could not be stored");
}

void StoreUserName(const std::string& UserName) { host::Settings().SetString(KEY_USER_NAME, UserName); }

int FacebookAccount() { return host::Settings().GetInt(KEY_FACEBOOK_ACCOUNT, 0); }

void SetFacebookAccount(int Value) { host::Settings().SetInt(KEY_FACEBOOK_ACCOUNT, Value); }

void RemoveAccountCache() {
  host::Settings().SetString(KEY_USER_NAME, "");
  host::Credentials().Remove(KEY_PASSWORD);
  host::Settings().SetInt(KEY_FACEBOOK_ACCOUNT, 0);
}

}  // namespace AccountStore
