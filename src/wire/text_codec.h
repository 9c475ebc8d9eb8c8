// Text conversions used by the packet's string fields. Input texts are UTF-8 std::strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rackmoor::wire {

// Decodes bytes as UTF-8; every malformed sequence (maximal subpart) becomes U+FFFD. Always valid UTF-8.
std::string DecodeUtf8Lossy(std::span<const std::uint8_t> Bytes);
inline std::string DecodeUtf8Lossy(std::string_view Text) {
  return DecodeUtf8Lossy(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

// One byte per character: ASCII stays, every other character (or malformed byte sequence) becomes '?'.
std::string EncodeAscii(std::string_view Utf8);

// Number of characters (code points; a malformed sequence counts as one).
std::size_t CountCharacters(std::string_view Utf8);

}  // namespace rackmoor::wire
