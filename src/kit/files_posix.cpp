// Files and the folder lock on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files.h"
#include "folder_lock.h"

namespace kit {
namespace {

// Makes a rename in the folder last: the folder's entry is flushed too.
void SyncFolder(const char* folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// One write may take fewer bytes than asked, so the rest is offered again: if 4 of 10 bytes go,
// the next round writes 6 from four further on. A signal's interruption is retried; any other
// error, or a write that takes nothing, gives false.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Removes the draft after a failed step; `fd` is -1 once the draft has been closed.
bool Abandon(int fd, const std::string& draft) {
  if (fd >= 0) close(fd);
  unlink(draft.c_str());
  return false;
}

// The descriptor that carries the folder's flock, -1 when there is none: the lock lasts while it
// is open.
int folderLock = -1;

}  // namespace

FileReadResult ReadFileStart(const char* path, unsigned char* buffer, std::size_t capacity) {
  FileReadResult result;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.status = errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
    result.reason = std::strerror(errno);
    return result;
  }
  result.status = FileRead::kRead;
  while (result.bytes < capacity) {
    // A read may return less than asked, so reading goes on until the buffer is full or the file
    // ends.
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

bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size,
                 ReplaceStep failAt) {
  const std::string draft = std::string(path) + kDraftSuffix;
  const int fd = failAt == ReplaceStep::kCreate
                     ? -1
                     : open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (failAt == ReplaceStep::kWrite || !WriteAll(fd, bytes, size)) return Abandon(fd, draft);
  // Flushed before the rename, so that `path` does not come to name a file whose bytes are not yet
  // on the disk.
  if (failAt == ReplaceStep::kFlush || fsync(fd) != 0) return Abandon(fd, draft);
  if (close(fd) != 0) return Abandon(-1, draft);
  if (failAt == ReplaceStep::kRename || rename(draft.c_str(), path) != 0) {
    return Abandon(-1, draft);
  }
  SyncFolder(".");
  return true;
}

FolderLock LockWorkingFolder(std::string& reason) {
  // An earlier lock goes first: flock would count it as a rival to the new descriptor, even within
  // one process.
  UnlockWorkingFolder();
  folderLock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderLock < 0) {
    reason = std::strerror(errno);
    return FolderLock::kUnavailable;
  }
  if (flock(folderLock, LOCK_EX | LOCK_NB) == 0) return FolderLock::kHeld;
  // Kept now, since the close in UnlockWorkingFolder may change errno.
  const int error = errno;
  UnlockWorkingFolder();
  if (error == EWOULDBLOCK) return FolderLock::kTaken;
  reason = std::strerror(error);
  return FolderLock::kUnavailable;
}

void UnlockWorkingFolder() {
  if (folderLock >= 0) close(folderLock);
  folderLock = -1;
}

}  // namespace kit
