// Little-endian conversions of the wire format. Written with shifts, so the result is the same on
// every host whatever its own byte order.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rackmoor::wire {

inline void StoreInt(std::uint8_t* Out, std::int32_t Value) {
  const auto u = static_cast<std::uint32_t>(Value);
  Out[0] = static_cast<std::uint8_t>(u);
  Out[1] = static_cast<std::uint8_t>(u >> 8);
  Out[2] = static_cast<std::uint8_t>(u >> 16);
  Out[3] = static_cast<std::uint8_t>(u >> 24);
}

inline std::int32_t LoadInt(const std::uint8_t* In) {
  const std::uint32_t u = static_cast<std::uint32_t>(In[0]) | (static_cast<std::uint32_t>(In[1]) << 8) |
                          (static_cast<std::uint32_t>(In[2]) << 16) | (static_cast<std::uint32_t>(In[3]) << 24);
  return static_cast<std::int32_t>(u);  // two's complement conversion (defined since C++20)
}

inline void StoreDouble(std::uint8_t* Out, double Value) {
  const auto u = std::bit_cast<std::uint64_t>(Value);
  for (int i = 0; i < 8; ++i) Out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

inline double LoadDouble(const std::uint8_t* In) {
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(In[i]) << (8 * i);
  return std::bit_cast<double>(u);
}

inline std::array<std::uint8_t, 4> IntToBytes(std::int32_t Value) {
  std::array<std::uint8_t, 4> b{};
  StoreInt(b.data(), Value);
  return b;
}

inline std::array<std::uint8_t, 8> DoubleToBytes(double Value) {
  std::array<std::uint8_t, 8> b{};
  StoreDouble(b.data(), Value);
  return b;
}

// Read from the first bytes of b; bytes that b does not have count as zero.
inline std::int32_t BytesToInt(std::span<const std::uint8_t> b) {
  std::array<std::uint8_t, 4> t{};
  for (std::size_t i = 0; i < t.size() && i < b.size(); ++i) t[i] = b[i];
  return LoadInt(t.data());
}

inline double BytesToDouble(std::span<const std::uint8_t> b) {
  std::array<std::uint8_t, 8> t{};
  for (std::size_t i = 0; i < t.size() && i < b.size(); ++i) t[i] = b[i];
  return LoadDouble(t.data());
}

}  // namespace rackmoor::wire
