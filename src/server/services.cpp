/*
 * Maps signed-in accounts to their sessions, and issues and checks HMAC-signed sign-in tokens.
 * Bind and Unbind change the map under its mutex and call Changed after releasing it, so the
 * callback may use the registry without deadlock. The map holds weak pointers, so it keeps no
 * connection alive and lookups must cope with an expired entry. Issue and Verify share Mac and one
 * key, so a token must come back to the provider object that issued it.
 */
#include "server/services.h"

#include <sodium.h>

#include "server/session.h"

namespace rackmoor::server {

std::shared_ptr<Session> SessionRegistry::Bind(AccountId Id, const std::shared_ptr<Session>& S) {
  std::shared_ptr<Session> previous;
  {
    std::lock_guard lock(M);
    auto& slot = Map[Id];
    previous = slot.lock();
    slot = S;
  }
  if (Changed) Changed(Id, S->ClientId(), true);
  return previous;
}

void SessionRegistry::Unbind(AccountId Id, const Session* S) {
  {
    std::lock_guard lock(M);
    const auto it = Map.find(Id);
    if (it == Map.end()) return;
    const auto current = it->second.lock();
    // An expired entry is erased too, because a session's destructor calls this when its weak
    // pointer can no longer be locked. A different live session means the account has been bound
    // again, and the late close of the old connection must leave that binding alone.
    if (current && current.get() != S) return;
    Map.erase(it);
  }
  if (Changed) Changed(Id, S->ClientId(), false);
}

std::shared_ptr<Session> SessionRegistry::Find(AccountId Id) const {
  std::lock_guard lock(M);
  const auto it = Map.find(Id);
  return it == Map.end() ? nullptr : it->second.lock();
}

int SessionRegistry::Count() const {
  std::lock_guard lock(M);
  return static_cast<int>(Map.size());
}

std::vector<std::shared_ptr<Session>> SessionRegistry::All() const {
  std::lock_guard lock(M);
  std::vector<std::shared_ptr<Session>> out;
  out.reserve(Map.size());
  for (const auto& [id, weak] : Map)
    if (auto s = weak.lock()) out.push_back(std::move(s));
  return out;
}

namespace {

std::string Mac(const std::string& Key, std::string_view Text) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(Key.data()), Key.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(Text.data()), Text.size());
  crypto_auth_hmacsha256_final(&st, out);
  char hex[sizeof out * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

}  // namespace

SimulatedSocialProvider::SimulatedSocialProvider() : Key(32, '\0') { randombytes_buf(Key.data(), Key.size()); }

// "sim." + id + "." + name + "." + mac; id and name must not contain '.'.
std::string SimulatedSocialProvider::Issue(std::string_view SocialId, std::string_view Name) const {
  const std::string body = "sim." + std::string(SocialId) + "." + std::string(Name);
  return body + "." + Mac(Key, body);
}

std::optional<SocialProvider::Identity> SimulatedSocialProvider::Verify(std::string_view Token) {
  const auto last = Token.rfind('.');
  if (Token.rfind("sim.", 0) != 0 || last == std::string_view::npos || last < 4) return std::nullopt;
  const std::string_view body = Token.substr(0, last);
  const std::string expected = Mac(Key, body);
  const std::string_view mac = Token.substr(last + 1);
  // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
  // sides.
  if (mac.size() != expected.size() || sodium_memcmp(mac.data(), expected.data(), mac.size()) != 0) return std::nullopt;
  // For "sim.42.Ann." plus the MAC, last is 10, body is "sim.42.Ann" and rest is "42.Ann", which
  // splits at 2 into id 42 and name Ann.
  const std::string_view rest = body.substr(4);
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return Identity{std::string(rest.substr(0, dot)), std::string(rest.substr(dot + 1))};
}

}  // namespace rackmoor::server
