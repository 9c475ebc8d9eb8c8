// A small portable generator (PCG32) with an exact bounded draw, so that a seeded rack is the same
// on every platform and standard library.
#pragma once
#include <cstdint>
#include <functional>

class CSeededRandom {
 public:
  explicit CSeededRandom(std::uint64_t seed = 0) { Seed(seed); }
  void Seed(std::uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
  }
  std::uint32_t Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + kInc;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  // Uniform in [min, max); min when max <= min.
  int Range(int min, int max) {
    if (max <= min) return min;
    const auto bound = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    const std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
      const std::uint32_t r = Next();
      if (r >= threshold) return static_cast<int>(static_cast<std::int64_t>(min) + (r % bound));
    }
  }

 private:
  static constexpr std::uint64_t kInc = 1442695040888963407ULL;
  std::uint64_t state_ = 0;
};

// The platform's uniform integer source: a value in [min, max).
using RandomIntSource = std::function<int(int min, int max)>;
