// Store receipts: a signed receipt verifies under its store's key only, and any change to it, a
// foreign key or a broken layout is refused with a reason.
#include <gtest/gtest.h>

#include "receipts/receipt.h"

namespace {

using receipts::ReceiptFields;
using receipts::ReceiptSigner;
using receipts::VerifyReceipt;

// Signs one fixed set of fields with freshly generated keys and gives the resulting text to the
// verifier. The first test follows the accepted path from fields to text and back. The second
// edits one good receipt in a different way per table row and expects a refusal with a reason each
// time, and the third feeds the signer and the key parsers input they must turn down. Sign reports
// a refusal as an empty string, which the first test rules out before it verifies.
ReceiptFields Sample() { return {"sim-00ff", "pinwell.game.rackmoor.iap3", 4711, 1766500000}; }

TEST(ReceiptTest, SignedReceiptVerifiesAndNamesItsFields) {
  const ReceiptSigner store = ReceiptSigner::Generate();
  const std::string r = store.Sign(Sample());
  ASSERT_FALSE(r.empty());
  // The signing key stands second, behind an unrelated one, so a verifier that tried only the
  // first trusted key would fail here.
  const auto check = VerifyReceipt(r, {ReceiptSigner::Generate().PublicKey(), store.PublicKey()});
  ASSERT_TRUE(check.Ok) << check.Error;
  EXPECT_EQ(check.Fields.TransactionId, "sim-00ff");
  EXPECT_EQ(check.Fields.ProductId, "pinwell.game.rackmoor.iap3");
  EXPECT_EQ(check.Fields.AccountId, 4711);

  // The same seed gives the same key (a stored key survives restarts).
  auto again = ReceiptSigner::FromSeedHex(store.SeedHex());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->PublicKeyHex(), store.PublicKeyHex());
  EXPECT_TRUE(receipts::ParsePublicKeyHex(store.PublicKeyHex()));
}

TEST(ReceiptTest, AlteredForeignOrMalformedReceiptsAreRefused) {
  const ReceiptSigner store = ReceiptSigner::Generate();
  const std::string good = store.Sign(Sample());
  // Works on a copy, so the rows stay independent. The text in from must occur in the receipt:
  // otherwise find gives npos and std::string::replace throws.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  std::string flipped = good;
  // The last character is sure to change: a '0' becomes '1', anything else becomes '0'.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"other account", replace("|4711|", "|4712|")},
      {"other pack", replace("iap3", "iap5")},
      {"signature bit", flipped},
      {"foreign store", ReceiptSigner::Generate().Sign(Sample())},
      {"empty", ""},
      {"huge", std::string(5000, 'A')},
      {"no signature", good.substr(0, good.rfind('|'))},
      {"extra field", good + "|x"},
      {"signed account with sign", replace("|4711|", "|+4711|")},
      {"bad tag", replace("RKR1", "RKR2")},
      {"product with a bar", replace("pinwell", "pin|well")},
  };
  for (const auto& c : cases) {
    const auto check = VerifyReceipt(c.text, {store.PublicKey()});
    EXPECT_FALSE(check.Ok) << c.name;
    EXPECT_FALSE(check.Error.empty()) << c.name;
  }
  EXPECT_FALSE(VerifyReceipt(good, {}).Ok);  // no trusted key: nothing verifies
}

TEST(ReceiptTest, SignerRefusesFieldsTheFormatCannotCarry) {
  const ReceiptSigner store = ReceiptSigner::Generate();
  // The bar separates the fields, so one inside a transaction id would add a field to the text.
  EXPECT_TRUE(store.Sign({"t|x", "p", 1, 0}).empty());
  EXPECT_TRUE(store.Sign({"t", "p", 0, 0}).empty());  // nobody signed in
  EXPECT_TRUE(store.Sign({"", "p", 1, 0}).empty());
  EXPECT_FALSE(ReceiptSigner::FromSeedHex("zz"));
  EXPECT_FALSE(receipts::ParsePublicKeyList("00,zz"));
  // The blank entry after the trailing comma is skipped rather than counted or refused.
  EXPECT_EQ(receipts::ParsePublicKeyList(" " + store.PublicKeyHex() + " ,")->size(), 1u);
}

}  // namespace
