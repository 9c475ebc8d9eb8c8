// The user's directories from the XDG variables. A variable counts only when it holds an absolute
// path; relative or empty values fall back to the home directory's defaults, and an unusable
// HOME gives an empty path (callers then keep things in memory).
#pragma once
#include <filesystem>
#include <string_view>

namespace host {

std::filesystem::path ConfigDir();  // $XDG_CONFIG_HOME/rackmoor or ~/.config/rackmoor
std::filesystem::path DataDir();    // $XDG_DATA_HOME/rackmoor or ~/.local/share/rackmoor
std::filesystem::path StateDir();   // $XDG_STATE_HOME/rackmoor or ~/.local/state/rackmoor

// Creates the directory (and parents) with mode 0700 for new parts; false on failure.
bool EnsureDir(const std::filesystem::path& dir);

}  // namespace host
