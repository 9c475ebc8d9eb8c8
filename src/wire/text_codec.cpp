/*
 * Decodes, flattens and counts UTF-8 with one shared loop: SequenceAt judges the bytes at i, the
 * caller acts on the result, and i moves on by Consumed. Consumed is at least 1 even for bad
 * input, so the loops end. Empty input skips them.
 */
#include "wire/text_codec.h"

namespace rackmoor::wire {

namespace {

// Length of the well-formed sequence at Bytes[i], or 0 when it is malformed; Consumed then gets the
// length of the maximal subpart to replace by one U+FFFD.
std::size_t SequenceAt(std::span<const std::uint8_t> Bytes, std::size_t i, std::size_t& Consumed) {
  const std::uint8_t b = Bytes[i];
  if (b < 0x80) {
    Consumed = 1;
    return 1;
  }
  std::size_t need = 0;
  // These bounds apply to the first continuation byte only. E0 and F0 raise the lower one to
  // refuse overlong forms, ED lowers the upper one to refuse surrogates, and F4 lowers it to stop
  // at U+10FFFF.
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b == 0xE0) {
    need = 2;
    lo = 0xA0;
  } else if (b >= 0xE1 && b <= 0xEC) {
    need = 2;
  } else if (b == 0xED) {
    need = 2;
    hi = 0x9F;
  } else if (b >= 0xEE && b <= 0xEF) {
    need = 2;
  } else if (b == 0xF0) {
    need = 3;
    lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 3;
  } else if (b == 0xF4) {
    need = 3;
    hi = 0x8F;
  } else {
    Consumed = 1;
    return 0;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k, ++j) {
    const std::uint8_t first = k == 0 ? lo : 0x80;
    const std::uint8_t last = k == 0 ? hi : 0xBF;
    if (j >= Bytes.size() || Bytes[j] < first || Bytes[j] > last) {
      // For E2 82 41 this gives 2, so 41 is read next as 'A'.
      Consumed = j - i;
      return 0;
    }
  }
  Consumed = need + 1;
  return need + 1;
}

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string DecodeUtf8Lossy(std::span<const std::uint8_t> Bytes) {
  std::string out;
  // Only a first estimate: one malformed byte grows to three.
  out.reserve(Bytes.size());
  std::size_t i = 0;
  while (i < Bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t len = SequenceAt(Bytes, i, consumed);
    if (len > 0) {
      out.append(reinterpret_cast<const char*>(Bytes.data() + i), len);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += consumed;
  }
  return out;
}

std::string EncodeAscii(std::string_view Utf8) {
  const auto bytes = AsBytes(Utf8);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t len = SequenceAt(bytes, i, consumed);
    // A length of 1 means ASCII; C3 A9 has length 2 and yields one '?'.
    out.push_back(len == 1 ? static_cast<char>(bytes[i]) : '?');
    i += consumed;
  }
  return out;
}

std::size_t CountCharacters(std::string_view Utf8) {
  const auto bytes = AsBytes(Utf8);
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    SequenceAt(bytes, i, consumed);
    i += consumed;
    ++count;
  }
  return count;
}

}  // namespace rackmoor::wire
