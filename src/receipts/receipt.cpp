/*
 * Turns the fields of a purchase into one signed line of text and checks such a line again. Sign
 * and VerifyReceipt apply the same field limits, so what one writes the other can read.
 * Verification runs over the bytes as received instead of a payload rebuilt from the parsed
 * fields. Generate, FromSeedHex and VerifyReceipt initialise libsodium first; Sign relies on the
 * factory that made the signer having done so.
 */
#include "receipts/receipt.h"

#include <sodium.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace receipts {

namespace {

constexpr std::string_view kTag = "RKR1";

bool EnsureSodium() {
  // sodium_init returns 1 when the library was initialised before, hence >= 0. The static runs it
  // once and keeps a failure for the rest of the process.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

// The separator '|' is not in the set, so an id can never shift the field boundaries.
bool IsIdText(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
      return false;
  return true;
}

// Plain decimal digits only: no sign, no spaces, no leading zeros beyond "0".
std::optional<std::int64_t> ParseDecimal(std::string_view s, std::int64_t max) {
  // INT64_MAX has 19 digits. Refusing "007" leaves each number a single spelling.
  if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Nineteen nines pass the length test but overflow, which from_chars reports through ec.
  if (ec != std::errc() || end != s.data() + s.size() || v > max) return std::nullopt;
  return v;
}

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters, and pop_back
  // leaves 64.
  std::string out(N * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), N);
  out.pop_back();
  return out;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FromHex(std::string_view hex) {
  if (hex.size() != N * 2) return std::nullopt;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  std::array<std::uint8_t, N> out{};
  std::size_t len = 0;
  if (sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &len, nullptr) != 0 || len != N)
    return std::nullopt;
  return out;
}

std::string Payload(const ReceiptFields& f) {
  // Transaction t1, product gold5, account 7 and time 100 give "RKR1|t1|gold5|7|100"; the tag is
  // part of the signed bytes.
  return std::string(kTag) + "|" + f.TransactionId + "|" + f.ProductId + "|" + std::to_string(f.AccountId) + "|" +
         std::to_string(f.IssuedAt);
}

}  // namespace

ReceiptSigner ReceiptSigner::Generate() {
  // Throws where FromSeedHex returns nullopt, because this return type has no empty value.
  if (!EnsureSodium()) throw std::runtime_error("libsodium cannot be initialised");
  ReceiptSigner s;
  randombytes_buf(s.seed_.data(), s.seed_.size());
  // The pair follows from the seed alone, so SeedHex fed to FromSeedHex yields the same signer.
  crypto_sign_seed_keypair(s.publicKey_.data(), s.secretKey_.data(), s.seed_.data());
  return s;
}

std::optional<ReceiptSigner> ReceiptSigner::FromSeedHex(std::string_view seedHex) {
  if (!EnsureSodium()) return std::nullopt;
  auto seed = FromHex<32>(seedHex);
  if (!seed) return std::nullopt;
  ReceiptSigner s;
  s.seed_ = *seed;
  crypto_sign_seed_keypair(s.publicKey_.data(), s.secretKey_.data(), s.seed_.data());
  return s;
}

std::string ReceiptSigner::Sign(const ReceiptFields& f) const {
  // With these limits the longest result is 294 bytes, within MAX_RECEIPT_LENGTH.
  if (!IsIdText(f.TransactionId) || !IsIdText(f.ProductId) || f.AccountId < 1 || f.AccountId > 0x7fffffff ||
      f.IssuedAt < 0)
    return {};
  const std::string payload = Payload(f);
  std::array<std::uint8_t, crypto_sign_BYTES> sig{};
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                       secretKey_.data());
  return payload + "|" + Hex(sig);
}

std::string ReceiptSigner::PublicKeyHex() const { return Hex(publicKey_); }
std::string ReceiptSigner::SeedHex() const { return Hex(seed_); }

ReceiptCheck VerifyReceipt(std::string_view text, const std::vector<ReceiptPublicKey>& trusted) {
  ReceiptCheck r;
  if (!EnsureSodium()) {
    r.Error = "signature library unavailable";
    return r;
  }
  if (text.empty() || text.size() > MAX_RECEIPT_LENGTH) {
    r.Error = "receipt length " + std::to_string(text.size()) + " outside 1.." + std::to_string(MAX_RECEIPT_LENGTH);
    return r;
  }
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
    // A seventh part already proves the layout wrong, so a text full of bars is not split to its
    // end.
    if (parts.size() > 6) break;
  }
  if (parts.size() != 6 || parts[0] != kTag) {
    r.Error = "not a receipt of this store format";
    return r;
  }
  if (!IsIdText(parts[1]) || !IsIdText(parts[2])) {
    r.Error = "transaction or product field malformed";
    return r;
  }
  const auto account = ParseDecimal(parts[3], 0x7fffffff);
  const auto issued = ParseDecimal(parts[4], INT64_MAX);
  if (!account || *account < 1 || !issued) {
    r.Error = "account or time field malformed";
    return r;
  }
  const auto sig = FromHex<crypto_sign_BYTES>(parts[5]);
  if (!sig) {
    r.Error = "signature field malformed";
    return r;
  }
  // Filled before the signature is checked, so a refused receipt can carry fields too: test Ok
  // before using them.
  r.Fields = {std::string(parts[1]), std::string(parts[2]), *account, *issued};
  // Cuts the signature and its bar: the 19-byte payload of the example above makes a 148-byte
  // receipt, and 148 - 128 - 1 is 19 again.
  const std::string_view payload = text.substr(0, text.size() - parts[5].size() - 1);
  // One matching key is enough, so several store keys can be valid side by side; the result does
  // not tell which one matched.
  for (const ReceiptPublicKey& key : trusted) {
    if (crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                                    key.data()) == 0) {
      r.Ok = true;
      return r;
    }
  }
  r.Error = trusted.empty() ? "no trusted store key configured" : "signature does not verify";
  return r;
}

std::optional<ReceiptPublicKey> ParsePublicKeyHex(std::string_view hex) { return FromHex<32>(hex); }

std::optional<std::vector<ReceiptPublicKey>> ParsePublicKeyList(std::string_view list) {
  std::vector<ReceiptPublicKey> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = list.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // Blank entries are skipped, not refused: "k1, ,k2," gives two keys, and an empty list gives
    // an empty vector, under which VerifyReceipt accepts nothing.
    if (!item.empty()) {
      auto k = ParsePublicKeyHex(item);
      if (!k) return std::nullopt;
      out.push_back(*k);
    }
    start = comma + 1;
  }
  return out;
}

}  // namespace receipts
