/*
 * Turns version text into three numbers, all or nothing: the parts go into a local array first, so
 * x, y and z never hold a partial result.
 */
#include "model/app_version.h"

#include <charconv>

namespace {

bool ParsePart(std::string_view part, int& out) {
  if (part.empty()) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  auto res = std::from_chars(part.data(), part.data() + part.size(), out);
  return res.ec == std::errc() && res.ptr == part.data() + part.size();
}

}  // namespace

void AppVersion::Parse(std::string_view version) {
  int parts[3] = {-1, -1, -1};
  int n = 0;
  bool ok = true;
  std::size_t start = 0;
  while (ok) {
    std::size_t dot = version.find('.', start);
    std::string_view part = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The count is tested first, so a fourth part is rejected before parts[3] could be written.
    if (n >= 3 || !ParsePart(part, parts[n])) ok = false;
    ++n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (!ok || n != 3) {
    x = y = z = -1;
    return;
  }
  x = parts[0];
  y = parts[1];
  z = parts[2];
}
