// A "x.y.z" version number.
#pragma once

#include <string_view>

struct AppVersion {
  int x = 0;
  int y = 0;
  int z = 0;

  // Three "."-separated decimal numbers give x, y, z. Anything else (another number of parts, or
  // a part that is not a plain decimal number fitting an int) gives -1, -1, -1.
  void Parse(std::string_view version);
};
