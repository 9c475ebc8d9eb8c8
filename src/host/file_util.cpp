/*
 * Reads, replaces, appends to and sets aside files through POSIX calls, and measures JSON nesting
 * in text already in memory. Reading, appending and tightening a directory open the path once and
 * then check and change only the descriptor, so the path cannot be swapped between check and use.
 * Replacing builds the content in a temporary sibling and renames it into place. The functions
 * share no state.
 */
#include "host/file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "host/paths.h"

namespace host {

namespace {

// O_NONBLOCK: opening a named pipe must not wait for a writer; the descriptor is checked to be a
// regular file before anything reads from it (regular files ignore the flag).
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// Reads errno, so it must run before close or unlink, which may overwrite it.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

ReadResult ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                           std::string& error, const std::function<void(int, const struct stat&)>& onOpen) {
  // Cleared first, so Missing and Failed leave out empty.
  out.clear();
  int fd = ::open(file.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) {
    // ENOTDIR means a parent in the path is not a directory, so nothing can exist there. Missing
    // leaves error untouched.
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    error = errno == ELOOP ? "a symbolic link, not a regular file" : std::strerror(errno);
    return ReadResult::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "a directory, not a regular file" : "not a regular file";
    ::close(fd);
    return ReadResult::Failed;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return ReadResult::Failed;
  }
  // The callback only borrows the descriptor: the read below still needs it open and at offset 0.
  if (onOpen) onOpen(fd, st);
  char buf[65536];
  for (;;) {
    // With maxBytes 100000, a first full read of 65536 bytes fits; a second would make 131072 and
    // fails with out emptied.
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      out.clear();
      return ReadResult::Failed;
    }
    if (n == 0) break;
    // The file may grow while it is read: the bound holds for what is read, not what stat said.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      error = "larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      out.clear();
      return ReadResult::Failed;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool WriteFileAtomic(const std::filesystem::path& file, const std::string& content, unsigned mode,
                     std::string& error) {
  // A bare file name lives in the working directory, which exists.
  if (!file.parent_path().empty() && !EnsureDir(file.parent_path())) {
    error = "cannot create directory " + file.parent_path().string();
    return false;
  }
  // The temporary file shares the target's directory because rename cannot cross file systems. The
  // process id keeps processes apart, but threads writing the same file would share the name.
  std::filesystem::path tmp = file;
  tmp += ".tmp-" + std::to_string(::getpid());
  // O_EXCL: a leftover (or planted) file, link or pipe of that name is removed, never written into.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, static_cast<mode_t>(mode));
  if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0)
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, static_cast<mode_t>(mode));
  if (fd < 0) {
    error = Errno(("cannot create " + tmp.string()).c_str());
    return false;
  }
  ::fchmod(fd, static_cast<mode_t>(mode));  // whatever the umask says
  const char* p = content.data();
  std::size_t left = content.size();
  // write may take fewer bytes than asked: if 4 of 10 go out, p moves on 4 and 6 are left. Empty
  // content skips the loop and gives an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Errno("write failed");
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Must come before the rename, or a crash could leave the new name on content that never reached
  // the disk.
  if (::fsync(fd) != 0) {
    error = Errno("flush failed");
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    error = Errno("flush failed");
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    error = Errno("rename failed");
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file) {
  char stamp[32];
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // rename would replace an existing file, so a free name is sought first: the second file within
  // one second gets "-1", and after "-99" it gives up.
  for (int i = 0; i < 100; ++i) {
    std::filesystem::path aside = file;
    aside += std::string(".corrupt-") + stamp + (i ? "-" + std::to_string(i) : "");
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    return std::nullopt;
  }
  return std::nullopt;
}

int OpenAppendRegular(const std::filesystem::path& file, unsigned mode, std::string& error) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, static_cast<mode_t>(mode));
  if (fd < 0) {
    // ENXIO: a named pipe nobody reads; ELOOP: a symbolic link.
    error = errno == ELOOP ? "a symbolic link, not a regular file"
            : errno == ENXIO ? "not a regular file"
                             : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return -1;
  }
  // Only extra bits trigger the change: 0644 against 0600 leaves 0044, so it is narrowed, while
  // 0400 stays.
  if ((st.st_mode & 07777 & ~static_cast<mode_t>(mode)) != 0) ::fchmod(fd, static_cast<mode_t>(mode));
  // Writes should wait for the disk as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int JsonNestingDepth(const std::string& text, int stopAbove) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string and brackets inside strings are
      // not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // With stopAbove 2, "[[[[" returns 3 at the third bracket, so a result above stopAbove means
      // "too deep", not the true depth.
      if (deepest > stopAbove) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool TightenDir(const std::filesystem::path& dir, unsigned mode) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  // Compares for equality, so missing bits are added too: 0500 becomes 0700 when mode is 0700.
  if (ok && (st.st_mode & 07777) != mode) ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  ::close(fd);
  return ok;
}

}  // namespace host
