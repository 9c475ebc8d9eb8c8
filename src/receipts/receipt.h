// Signed store receipts: what a store hands over with a completed purchase and what the game server
// checks before it credits a gold pack. Standard library and libsodium only, so the server links it
// without any display or engine code.
//
// Text form (ASCII, at most MAX_RECEIPT_LENGTH bytes):
//   "RKR1|" transaction "|" product "|" account "|" issued "|" signature
// transaction and product: 1-64 characters of [A-Za-z0-9._-]; account: decimal 1..2^31-1 (the
// buyer's account id); issued: decimal Unix seconds; signature: 128 lower-case hex digits, an
// Ed25519 signature over every byte before the last '|'.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace receipts {

inline constexpr std::size_t MAX_RECEIPT_LENGTH = 400;

struct ReceiptFields {
  std::string TransactionId;
  std::string ProductId;
  std::int64_t AccountId = 0;
  std::int64_t IssuedAt = 0;
};

using ReceiptPublicKey = std::array<std::uint8_t, 32>;

// A store's signing key. The seed is a secret: it is kept in the credential store or generated for
// the run, never built in and never logged.
class ReceiptSigner {
 public:
  // A fresh random key.
  static ReceiptSigner Generate();
  // From a 64-hex-digit seed; nullopt when the text is not one.
  static std::optional<ReceiptSigner> FromSeedHex(std::string_view seedHex);

  std::string Sign(const ReceiptFields& fields) const;  // empty when a field breaks the format
  const ReceiptPublicKey& PublicKey() const { return publicKey_; }
  std::string PublicKeyHex() const;
  std::string SeedHex() const;  // secret

 private:
  std::array<std::uint8_t, 32> seed_{};
  std::array<std::uint8_t, 64> secretKey_{};
  ReceiptPublicKey publicKey_{};
};

struct ReceiptCheck {
  bool Ok = false;
  ReceiptFields Fields;  // filled when the layout was readable
  std::string Error;     // why it was refused (safe to log: never contains the signature)
};

// Layout and signature; the signature must verify under one of the trusted keys.
ReceiptCheck VerifyReceipt(std::string_view text, const std::vector<ReceiptPublicKey>& trusted);

// 64 hex digits to a key; nullopt otherwise.
std::optional<ReceiptPublicKey> ParsePublicKeyHex(std::string_view hex);
// A comma-separated list of hex keys; refuses the whole list if one entry is bad.
std::optional<std::vector<ReceiptPublicKey>> ParsePublicKeyList(std::string_view list);

}  // namespace receipts
