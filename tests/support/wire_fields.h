// Field encoders for scripting the server's frames and checking what the client sends: text in a
// fixed-width zero-padded field, 4-byte integers and 8-byte doubles in the wire's byte order, and
// the identification block the client appends to its first requests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "net/common_bytes.h"
#include "support/scripted_server.h"

namespace testsupport {

// The bytes of s, cut to width and zero padded up to it.
inline Bytes Fixed(const std::string& s, std::size_t width) {
  Bytes b(width, 0);
  std::copy_n(s.begin(), std::min(s.size(), width), b.begin());
  return b;
}

inline Bytes Int(std::int32_t v) {
  Bytes b(4);
  CCommon::StoreInt(b.data(), v);
  return b;
}

inline Bytes Double(double v) {
  Bytes b(8);
  CCommon::StoreDouble(b.data(), v);
  return b;
}

// Platform, client kind, version, device id and device name as this client sends them.
inline Bytes Identification() {
  return ScriptedServer::Concat({Fixed("iOS", 10), Int(1), Fixed("1.0", 10), Fixed("0", 50), Fixed("iPhone", 50)});
}

}  // namespace testsupport
