// The browser's part of the kit's system functions: no installation and no player's folders, the
// game's data read from the files packaged with the program.
#include "system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace kit::system {

// A page is never an installed game: it reads its images from its own package and keeps its
// save in the page's storage, both named from the working folder.
std::string ProgramFile() {
  return {};
}

std::string UserDataRoot() {
  return {};
}

const char* const kDataBesideProgram = ".";

std::string SaveFolderFor(const std::string&, const std::string&) {
  return {};
}

const UnnamedSaveFolder kUnnamedSaveFolder = {"the page's storage",
                                              "a page keeps its save in the browser"};

namespace {

// The packaged file at `path`, opened for reading when it holds at most `limit` bytes (its length
// in `size`); -1 otherwise.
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
  std::vector<unsigned char> buffer;
  bool ok = true;
  try {
    buffer.resize(size + 1);  // a spare byte shows a file longer than it said as too long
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

// The glyphs a code page 932 text can reach, cut from unifont and packed when the site is built.
std::string DefaultFontFile() {
  return "/font/glyphs";
}

}  // namespace kit::system
