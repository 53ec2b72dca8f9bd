// Files read on POSIX systems, and in the browser's file system the program's data is packaged
// in: whole, in pieces, or their start.
#include "reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/system.h"

namespace kit::system {

namespace {

// The regular file at `path`, opened for reading when it holds at most `limit` bytes (its
// length in `size`); -1 otherwise. Opened without waiting, since a FIFO's open would wait for a
// writer for ever, and told apart by what was opened, not by a look at the path beforehand.
int OpenWithin(const char* path, std::size_t limit, std::size_t& size) {
  if (path == nullptr) return -1;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > limit || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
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

namespace kit::posix {

FileReadResult ReadRegularFileStart(const char* path, unsigned char* buffer, std::size_t capacity) {
  FileReadResult result;
  // Opened without waiting (a FIFO's open would wait for a writer for ever) and refused unless
  // what was opened is a regular file.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.status = errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
    result.reason = std::strerror(errno);
    return result;
  }
  const auto refuse = [&](const std::string& reason) {
    close(fd);
    result.status = FileRead::kUnreadable;
    result.reason = reason;
    return result;
  };
  struct stat status {};
  if (fstat(fd, &status) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return refuse(std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) return refuse(kNotARegularFile);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return refuse(std::strerror(errno));
  }
  result.status = FileRead::kRead;
  while (result.bytes < capacity) {
    const ssize_t got = read(fd, buffer + result.bytes, capacity - result.bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.status = FileRead::kUnreadable;
      result.reason = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    result.bytes += static_cast<std::size_t>(got);
  }
  close(fd);
  return result;
}

}  // namespace kit::posix
