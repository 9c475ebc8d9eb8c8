/*
 * Turns ratings and experience into ranks and levels, and amounts and times into screen text. The
 * formatters first replace unusable values with zero, then do their arithmetic in double and print
 * through WholeToString, so large values never pass through an int. Only remainders below 60 are
 * cast to int.
 */
#include "model/common.h"

#include <charconv>
#include <cmath>

#include "host/log.h"

namespace CCommon {

namespace {

constexpr std::array<const char*, NUM_ELO_TIERS> kTierNames = {
    "Iron", "Bronze", "Silver", "Gold", "Platinum", "Diamond", "Master", "Grandmaster", "Challenger"};

// Decimal digits of a whole double, exactly (a double holds at most 309 integer digits).
std::string WholeToString(double Whole) {
  if (Whole == 0) return "0";  // also turns -0 into "0"
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, Whole, std::chars_format::fixed, 0);
  if (res.ec != std::errc()) return "0";
  return std::string(buf, res.ptr);
}

// A comma goes in wherever the digits left are a multiple of three: "1234567" gets one with 6 left
// and one with 3 left, giving "1,234,567".
std::string GroupThousands(const std::string& Digits) {
  std::size_t start = (!Digits.empty() && Digits[0] == '-') ? 1 : 0;
  std::size_t n = Digits.size() - start;
  std::string out(Digits, 0, start);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += Digits[start + i];
  }
  return out;
}

std::string PadTwo(std::string s) {
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

// Times are never negative on screen; a bad value from outside shows as zero.
double SaneTime(double t) { return (std::isfinite(t) && t > 0) ? t : 0.0; }

}  // namespace

int GetLevelByElo(int Elo) {
  // The first bound not below Elo wins, so the bounds must ascend: 1000 gives tier 0, 1001 gives
  // tier 1.
  for (int i = 0; i < NUM_ELO_TIERS - 1; ++i) {
    if (Elo <= ELO_TIER_MAX[static_cast<std::size_t>(i)]) return i;
  }
  return NUM_ELO_TIERS - 1;
}

std::string GetLevelName(int Level) {
  if (Level < 0 || Level >= NUM_ELO_TIERS) return "";
  return kTierNames[static_cast<std::size_t>(Level)];
}

int GetLevelByExp(int Exp) {
  if (Exp > LEVEL_EXP.back()) return MAX_LEVEL;
  for (std::size_t i = 1; i < LEVEL_EXP.size(); ++i) {
    // The lower bound is exclusive and the upper inclusive: 100 is still level 1, 101 is level 2.
    if (LEVEL_EXP[i - 1] < Exp && Exp <= LEVEL_EXP[i]) return static_cast<int>(i);
  }
  return 1;  // 1 or less
}

std::string MoneyFormat(double Money) {
  if (!std::isfinite(Money)) return "0";
  double a = std::floor(Money);
  const char* suffix = "";
  // Millions are tested first, since 2000000 is also a multiple of a thousand and would otherwise
  // show as "2,000K".
  if (a > 0 && std::fmod(a, 1000000.0) == 0) {
    a /= 1000000.0;
    suffix = "M";
  } else if (a > 0 && std::fmod(a, 1000.0) == 0) {
    a /= 1000.0;
    suffix = "K";
  }
  return GroupThousands(WholeToString(a)) + suffix;
}

std::string TimeFormatShort(double deltaTime) {
  double t = SaneTime(deltaTime);
  double rest = std::fmod(t, 60.0);
  // Taking rest off first leaves whole minutes; 119 / 60 would be rounded up to 2 by
  // WholeToString.
  double minutes = (t - rest) / 60.0;
  int seconds = static_cast<int>(rest);  // rest is in [0, 60)
  return PadTwo(WholeToString(minutes)) + ":" + PadTwo(std::to_string(seconds));
}

std::string TimeFormat(double deltaTime) {
  double t = SaneTime(deltaTime);
  // For 3725 seconds b is 125, which gives 1 hour, 2 minutes and 5 seconds.
  double b = std::fmod(t, 3600.0);
  double hours = (t - b) / 3600.0;
  double rest = std::fmod(b, 60.0);
  int minutes = static_cast<int>((b - rest) / 60.0);
  int seconds = static_cast<int>(rest);
  return WholeToString(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
}

void Log(std::string_view Text) { host::LogDebug(Text); }

}  // namespace CCommon
