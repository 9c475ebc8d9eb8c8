// Arbitrary bytes as a recorded frame and as a store receipt. A frame the reader accepts must encode
// back to the same bytes and play back on a real table (a bounded number of steps) leaving every ball
// at a finite position; a receipt of random bytes never verifies and never crashes the check.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "physics/frame_record.h"
#include "physics/log.h"
#include "physics/pool.h"
#include "physics/table_layout.h"
#include "receipts/receipt.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

const TableLayout& Layout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    if (!r.Ok) Fail("shipped layout: " + r.Error);
    return r.Layout;
  }();
  return layout;
}

const std::vector<receipts::ReceiptPublicKey>& Keys() {
  static const std::vector<receipts::ReceiptPublicKey> keys{receipts::ReceiptSigner::Generate().PublicKey()};
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  physics::SetLogSink([](std::string_view) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  const receipts::ReceiptCheck check = receipts::VerifyReceipt(text, Keys());
  if (check.Ok) Fail("a random receipt verified");
  if (check.Error.empty()) Fail("refused receipt without a reason");

  const physics::FrameRecordResult r = physics::ParseFrameRecord(data, size);
  if (!r.Ok) {
    if (r.Error.find("byte offset ") != 0) Fail("refused frame without its byte offset: " + r.Error);
    if (r.ErrorOffset > size) Fail("byte offset past the end");
    return 0;
  }
  if (physics::EncodeFrameRecord(r.Frame) != std::vector<std::uint8_t>(data, data + size)) Fail("frame does not round-trip");
  CPool pool(Layout());
  physics::FrameReplay replay(pool, r.Frame);
  replay.Run(4000);
  for (const CBall& b : pool.BallList)
    if (!std::isfinite(b.Position.x) || !std::isfinite(b.Position.y)) Fail("ball " + std::to_string(b.Id) + " not finite");
  return 0;
}
