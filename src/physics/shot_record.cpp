/*
 * Turns the bytes of a recorded shot into ball records and a force, and back again.
 * ParseRecordedShot walks the buffer once through a Reader, whose position also supplies the
 * offsets in the error messages, and stops at the first fault with the records read so far still
 * in the result. EncodeRecordedShot writes the same fields in the same order, so doubles come back
 * bit for bit.
 */
#include "physics/shot_record.h"

#include <cmath>
#include <cstring>

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::size_t Offset() const { return pos_; }
  // I32 and F64 do not check the length, so each read needs a passing Has first. That keeps pos_
  // at or below n_, and the subtraction cannot wrap.
  bool Has(std::size_t k) const { return k <= n_ - pos_; }
  std::int32_t I32() {
    std::uint32_t v = 0;
    // Assembled by shifts, so the host's byte order does not matter: bytes 01 02 00 00 give
    // 0x0201, which is 513.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(d_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(v);
  }
  double F64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(d_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 8;
    double out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void PutF64(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

RecordedShotResult ParseRecordedShot(const std::uint8_t* data, std::size_t size, ERecordCheck check) {
  RecordedShotResult r;
  const bool strict = check == ERecordCheck::Strict;
  Reader in(data, size);
  auto fail = [&](std::size_t offset, const std::string& what) {
    r.ErrorOffset = offset;
    r.Error = "byte offset " + std::to_string(offset) + ": " + what;
    return r;
  };
  auto truncated = [&](const std::string& field) {
    return fail(in.Offset(), "file ends inside " + field + " (file is " + std::to_string(size) + " bytes)");
  };
  if (!in.Has(4)) return truncated("the ball count");
  const std::int32_t count = in.I32();
  // A negative count fails in both modes. Under Layout a large one passes here, and the loop ends
  // at the first record that does not fit; nothing is reserved from the count.
  if (count < 0 || (strict && count > 16))
    return fail(0, "ball count " + std::to_string(count) + " out of range 0..16");
  bool seen[16] = {};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::string rec = "record " + std::to_string(k);
    // Record k starts at 4 + 24k, with x at +4, y at +12 and the flag at +20; the strict errors
    // point at those fields.
    const std::size_t at = in.Offset();
    if (!in.Has(24)) return truncated(rec + " (24 bytes from offset " + std::to_string(at) + ")");
    RecordedShotRecord rr;
    rr.Id = in.I32();
    rr.x = in.F64();
    rr.y = in.F64();
    rr.AliveFlag = in.I32();
    if (strict) {
      if (rr.Id < 0 || rr.Id > 15) return fail(at, rec + ": ball id " + std::to_string(rr.Id) + " out of range 0..15");
      // The range test has to come first, as Id indexes seen.
      if (seen[rr.Id]) return fail(at, rec + ": ball id " + std::to_string(rr.Id) + " given twice");
      seen[rr.Id] = true;
      if (!std::isfinite(rr.x)) return fail(at + 4, rec + ": x is not a finite number");
      if (!std::isfinite(rr.y)) return fail(at + 12, rec + ": y is not a finite number");
      if (rr.AliveFlag != 0 && rr.AliveFlag != 1)
        return fail(at + 20, rec + ": alive flag " + std::to_string(rr.AliveFlag) + " is neither 0 nor 1");
    }
    r.Shot.Records.push_back(rr);
  }
  if (!in.Has(8)) return truncated("fx");
  const std::size_t fxAt = in.Offset();
  r.Shot.fx = in.F64();
  if (!in.Has(8)) return truncated("fy");
  const std::size_t fyAt = in.Offset();
  r.Shot.fy = in.F64();
  // Set before the finite checks, so a strict fault in fx, fy or the trailing bytes still leaves
  // HaveForce true.
  r.HaveForce = true;
  if (strict) {
    if (!std::isfinite(r.Shot.fx)) return fail(fxAt, "fx is not a finite number");
    if (!std::isfinite(r.Shot.fy)) return fail(fyAt, "fy is not a finite number");
    if (in.Offset() != size)
      return fail(in.Offset(), std::to_string(size - in.Offset()) + " unexpected bytes after fy");
  }
  r.Ok = true;
  return r;
}

std::vector<std::uint8_t> EncodeRecordedShot(const RecordedShot& shot) {
  std::vector<std::uint8_t> out;
  PutI32(out, static_cast<std::int32_t>(shot.Records.size()));
  for (const auto& rr : shot.Records) {
    PutI32(out, rr.Id);
    PutF64(out, rr.x);
    PutF64(out, rr.y);
    PutI32(out, rr.AliveFlag);
  }
  PutF64(out, shot.fx);
  PutF64(out, shot.fy);
  return out;
}
