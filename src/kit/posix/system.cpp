// The operating system's part of the kit on Linux: the program's own file, the player's folders,
// files read and where the font is.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "system.h"

namespace kit::system {

std::string ProgramFile() {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : file.string();
}

std::string UserDataRoot() {
  // A relative XDG_DATA_HOME is to be ignored, as the base-directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/share";
}

namespace {

// The regular file at `path`, opened for reading when it holds at most `limit` bytes (its
// length in `size`); -1 otherwise.
int OpenWithin(const char* path, std::size_t limit, std::size_t& size) {
  if (path == nullptr) return -1;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > limit) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::size_t>(status.st_size);
  return fd;
}

}  // namespace

bool ReadWholeFile(const char* path, std::size_t limit, std::vector<unsigned char>& bytes) {
  std::size_t size = 0;
  const int fd = OpenWithin(path, limit, size);
  if (fd < 0) return false;
  // One spare byte lets a file that grew since fstat show up as too long instead of cut short.
  std::vector<unsigned char> buffer;
  bool ok = true;
  try {
    buffer.resize(size + 1);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::size_t filled = 0;
  while (ok && filled < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (!ok || filled == buffer.size()) return false;
  buffer.resize(filled);
  bytes = std::move(buffer);
  return true;
}

std::string DefaultFontFile() {
  return "/usr/share/unifont/unifont_jp.hex";
}

bool ReadFileInPieces(const char* path, std::size_t limit, std::size_t& size,
                      const FilePiece& piece) {
  const int fd = OpenWithin(path, limit, size);
  if (fd < 0) return false;
  std::array<char, kFilePieceBytes> buffer;
  std::size_t total = 0;
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      ok = false;
      break;
    }
    piece(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok;
}

}  // namespace kit::system
