// Files and the folder lock on POSIX systems.
#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "folder_lock.h"
#include "system.h"

namespace kit {
namespace {

// Makes a rename in the folder last: the folder's entry is flushed too.
void SyncFolder(const char* folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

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

bool Abandon(int fd, const std::string& draft) {
  if (fd >= 0) close(fd);
  unlink(draft.c_str());
  return false;
}

int folderLock = -1;

// A new file may be read and written by everyone the umask lets, as the C library makes it.
constexpr mode_t kNewFileMode = 0666;
// Links followed before giving up, as the system itself does.
constexpr int kMostLinks = 40;

// The file a path names once every symbolic link on the way is followed; the path itself when it
// names no link (or no file yet).
std::string FollowLinks(const char* path) {
  std::string current = path;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length <= 0) break;
    target.resize(static_cast<std::size_t>(length));
    if (target[0] != '/') {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = target;
  }
  return current;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether an error says the folder takes no new file (nor renames), while its files may still
// be written.
bool NoNewFileHere(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

// Where no new file can be made the bytes go over the old ones in one write, then the file is
// cut to their length and flushed to the disk.
bool WriteInPlace(int fd, const unsigned char* bytes, std::size_t size) {
  const ssize_t written = pwrite(fd, bytes, size, 0);
  return written == static_cast<ssize_t>(size) && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         fsync(fd) == 0;
}

}  // namespace

FileReadResult system::ReadFileStart(const char* path, unsigned char* buffer,
                                     std::size_t capacity) {
  FileReadResult result;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.status = errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
    result.reason = std::strerror(errno);
    return result;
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

bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size,
                 ReplaceStep failAt) {
  // Through a symbolic link the file it names is replaced, beside itself, and the link stays.
  const std::string target = FollowLinks(path);
  // The old file must be one the player may write: renaming over it would replace a file the
  // player may only read.
  const int old = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (old < 0 && errno != ENOENT) return false;
  struct stat oldStat {};
  if (old >= 0 && (fstat(old, &oldStat) != 0 || !S_ISREG(oldStat.st_mode))) {
    close(old);
    return false;
  }
  const std::string draft = target + kDraftSuffix;
  const int fd = failAt == ReplaceStep::kCreate
                     ? -1
                     : open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            kNewFileMode);
  if (fd < 0) {
    const bool folderRefuses = failAt != ReplaceStep::kCreate && NoNewFileHere(errno);
    const bool done = old >= 0 && folderRefuses && WriteInPlace(old, bytes, size);
    if (old >= 0) close(old);
    return done;
  }
  if (old >= 0) {
    // The new file takes the old one's owner and permissions; only its contents change.
    if (fchown(fd, oldStat.st_uid, oldStat.st_gid) != 0) {
      // Only the owner's own process or root may give a file away; the permissions still hold.
    }
    fchmod(fd, oldStat.st_mode & 07777);
  }
  const auto abandon = [&](int open) {
    if (old >= 0) close(old);
    return Abandon(open, draft);
  };
  if (failAt == ReplaceStep::kWrite || !WriteAll(fd, bytes, size)) return abandon(fd);
  if (failAt == ReplaceStep::kFlush || fsync(fd) != 0) return abandon(fd);
  if (close(fd) != 0) return abandon(-1);
  if (failAt == ReplaceStep::kRename || rename(draft.c_str(), target.c_str()) != 0) {
    const bool folderRefuses = failAt != ReplaceStep::kRename && NoNewFileHere(errno);
    unlink(draft.c_str());
    const bool done = old >= 0 && folderRefuses && WriteInPlace(old, bytes, size);
    if (old >= 0) close(old);
    return done;
  }
  if (old >= 0) close(old);
  SyncFolder(FolderOf(target).c_str());
  return true;
}

FolderLock LockWorkingFolder(std::string& reason) {
  UnlockWorkingFolder();
  folderLock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderLock < 0) {
    reason = std::strerror(errno);
    return FolderLock::kUnavailable;
  }
  if (flock(folderLock, LOCK_EX | LOCK_NB) == 0) return FolderLock::kHeld;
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
