#include "server/passwords.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "server/store.h"

namespace rackmoor::server {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Uniform characters from one buffer of random bytes (one system call, not one per character): bytes
// at or above the largest multiple of the alphabet's size are skipped, so no character is favoured.
std::string RandomText(std::string_view Alphabet, int Length) {
  const unsigned limit = 256 - 256 % static_cast<unsigned>(Alphabet.size());
  std::string out;
  out.reserve(static_cast<std::size_t>(Length));
  unsigned char buf[96];
  while (static_cast<int>(out.size()) < Length) {
    randombytes_buf(buf, sizeof buf);
    for (unsigned char b : buf) {
      if (b >= limit) continue;
      out.push_back(Alphabet[b % Alphabet.size()]);
      if (static_cast<int>(out.size()) == Length) break;
    }
  }
  return out;
}

std::string Hash(std::string_view Password, std::string_view Salt) {
  std::string out(kHashBytes, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                     reinterpret_cast<const unsigned char*>(Password.data()), Password.size(),
                     reinterpret_cast<const unsigned char*>(Salt.data()), Salt.size());
  return out;
}

}  // namespace

bool InitCrypto() { return sodium_init() >= 0; }

std::string GeneratePassword() {
  return RandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 24);
}

std::string GenerateUserName() {
  // Milliseconds since 2026 in eight base-36 digits (enough for 89 years), then six random ones:
  // names made one after another sort one after another, so a batch of registrations adds to the
  // end of the name indexes instead of touching a random index page per account.
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const auto since = std::chrono::system_clock::now() - std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
  auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
  std::string name(9, 'p');
  for (int i = 8; i >= 1; --i) {
    name[static_cast<std::size_t>(i)] = kDigits[ms % 36];
    ms /= 36;
  }
  return name + RandomText(kDigits, 6);
}

void HashPassword(std::string_view Password, StoredSecret& Out) {
  Out.Salt.assign(kSaltBytes, '\0');
  randombytes_buf(Out.Salt.data(), Out.Salt.size());
  Out.Hash = Hash(Password, Out.Salt);
}

bool VerifyPassword(std::string_view Password, const StoredSecret& Secret) {
  if (Secret.Hash.size() != kHashBytes || Secret.Salt.size() != kSaltBytes) return false;
  const std::string h = Hash(Password, Secret.Salt);
  return sodium_memcmp(h.data(), Secret.Hash.data(), kHashBytes) == 0;
}

}  // namespace rackmoor::server
