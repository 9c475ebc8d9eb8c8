// Device-account secrets. The server makes every password itself (random, 142 bits), so it cannot be
// guessed from a dictionary: a fast keyed hash (BLAKE2b keyed with a per-account random salt) is as
// strong as a slow password hash here, and keeps a login cheap. Only salt and hash are stored.
#pragma once
#include <string>
#include <string_view>

namespace rackmoor::server {

struct StoredSecret;

// Initialises libsodium; false when the system's random source is unusable.
bool InitCrypto();
// 24 characters of [A-Za-z0-9]: printable ASCII, fits the 50-byte password field.
std::string GeneratePassword();
// "p", eight digits of the time and six random ones (lower-case letters and digits): unique in
// practice (a taken name is retried), fits the 30-byte field.
std::string GenerateUserName();
// A fresh salt and the hash of Password under it.
void HashPassword(std::string_view Password, StoredSecret& Out);
// Constant-time comparison with the stored hash.
bool VerifyPassword(std::string_view Password, const StoredSecret& Secret);

}  // namespace rackmoor::server
