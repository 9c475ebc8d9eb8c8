#include "model/lobby_client.h"

#include "model/global.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string EncodePathSegment(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    // "." and ".." alone would walk the path; encode dots so the id stays one plain segment.
    if (IsUnreserved(c) && c != '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

void CLobbyClient::SetAvatarByFbId(const std::string& Id) {
  if (Id.empty()) return;
  Avatar = CGlobal::FbGraphUrl + "/" + EncodePathSegment(Id) + "/picture?type=large";
}
