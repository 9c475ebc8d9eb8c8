// Internal: whole-file reads and atomic replacement, shared by the settings and credential stores.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace host::detail {

enum class ReadResult { Ok, Missing, Failed };
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string& out, std::string& error);

// Writes a temporary file beside `file` (mode `mode`), flushes it to disk and renames it over
// `file`, so a crash leaves either the old or the new content. false with error on failure.
bool WriteFileAtomic(const std::filesystem::path& file, const std::string& content, unsigned mode,
                     std::string& error);

// Renames a bad file to "<name>.corrupt-<time>" beside it; the new path, or nullopt.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file);

}  // namespace host::detail
