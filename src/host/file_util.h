// Files at paths a user (or anyone who can write to the user's folders) controls: the stores, the
// log, the tools' inputs. Every read goes through ReadRegularFile, which never follows a symbolic
// link at the path, never blocks on a named pipe or device and never reads more than it was told;
// every write through WriteFileAtomic or OpenAppendRegular.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace host {

enum class ReadResult { Ok, Missing, Failed };

// The whole of `file` if it is a regular file of at most maxBytes. A link, pipe, socket, device or
// directory at the path is Failed ("not a regular file") without blocking; Missing only when
// nothing is there. onOpen sees the open descriptor and its status before the read (the credential
// store tightens the mode through it, never through the path).
ReadResult ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                           std::string& error,
                           const std::function<void(int fd, const struct stat& st)>& onOpen = {});

// Writes a fresh temporary file beside `file` (mode `mode`, never through a link or into a pipe
// someone left there), flushes it to disk and renames it over `file`, so a crash leaves either the
// old or the new content. false with error on failure (nothing half-written remains).
bool WriteFileAtomic(const std::filesystem::path& file, const std::string& content, unsigned mode,
                     std::string& error);

// Renames a bad file (or whatever is at the path) to "<name>.corrupt-<time>" beside it; the new
// path, or nullopt.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file);

// Opens `file` for appending, creating it with `mode`. Refuses a link, pipe or device at the path
// without blocking, and narrows a wider mode of an existing file to `mode`. The descriptor (close
// on exec), or -1 with error.
int OpenAppendRegular(const std::filesystem::path& file, unsigned mode, std::string& error);

// Deepest nesting of JSON arrays and objects in text, counted without parsing (stops counting
// once it passes stopAbove). A file nested 100,000 levels deep parses, but writing it back
// recurses once per level and overflows the stack.
int JsonNestingDepth(const std::string& text, int stopAbove);

// Sets the mode of a directory without following a link at its path; false when it is not a
// directory or the mode cannot be set.
bool TightenDir(const std::filesystem::path& dir, unsigned mode);

}  // namespace host
