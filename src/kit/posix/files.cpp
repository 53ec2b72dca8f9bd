// Files and the folder lock on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "kit/kit.h"
#include "kit/seams.h"
#include "kit/shared_posix/reading.h"
#include "kit/system.h"
#include "links.h"
#include "quit_signals.h"

namespace kit {
namespace {

// Makes a rename in the folder last: the folder's entry is flushed too.
void SyncFolder(const char* folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// 0 once every byte is written, else the error that stopped it.
int WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

void Abandon(int fd, const std::string& draft) {
  if (fd >= 0) close(fd);
  unlink(draft.c_str());
}

int folderLock = -1;

// A new file may be read and written by everyone the umask lets, as the C library makes it.
constexpr mode_t kNewFileMode = 0666;
// Links followed before giving up, as the system itself does.
constexpr int kMostLinks = 40;

std::string FolderOf(const std::string& path);

// The file a path names once every symbolic link on the way is followed; the path itself when it
// names no link (or no file yet). Nothing when a link on the way is one the system would not let
// this process follow (MayFollowLink), or lies in a folder that cannot be looked at.
std::optional<std::string> FollowLinks(const char* path) {
  std::string current = path;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    struct stat folder {};
    if (stat(FolderOf(current).c_str(), &folder) != 0 ||
        !posix::MayFollowLink(folder.st_mode, folder.st_uid, info.st_uid, geteuid())) {
      return std::nullopt;
    }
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

// Whether an error says the disk, or the player's share of it, is full: a new file cannot grow
// there, while the old file's bytes can still be written over where they lie.
bool DiskFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

// Whether an error says the folder takes no new file (nor renames), while its files may still
// be written.
bool NoNewFileHere(int error) {
  return error == EACCES || error == EPERM || error == EROFS || DiskFull(error);
}

// The error a test has the step fail with (see ReplaceStep): a broken disk's, a full disk's or a
// spent quota's; 0 when `failAt` names none of the step's three.
int FailureAskedFor(ReplaceStep failAt, ReplaceStep broken, ReplaceStep full, ReplaceStep quota) {
  return failAt == broken ? EIO : failAt == full ? ENOSPC : failAt == quota ? EDQUOT : 0;
}

// Where no new file can be made the bytes go over the old ones in one write, then the file is
// cut to their length and flushed to the disk.
bool WriteInPlace(int fd, const unsigned char* bytes, std::size_t size) {
  const ssize_t written = pwrite(fd, bytes, size, 0);
  return written == static_cast<ssize_t>(size) && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         fsync(fd) == 0;
}

}  // namespace

bool posix::MayFollowLink(mode_t folderMode, uid_t folderOwner, uid_t linkOwner, uid_t follower) {
  const bool shared = (folderMode & S_ISVTX) != 0 && (folderMode & S_IWOTH) != 0;
  return !shared || linkOwner == follower || linkOwner == folderOwner;
}

FileReadResult system::ReadFileStart(const char* path, unsigned char* buffer,
                                     std::size_t capacity) {
  return posix::ReadRegularFileStart(path, buffer, capacity);
}

namespace {

bool ReplaceFileNow(const char* path, const unsigned char* bytes, std::size_t size) {
  const ReplaceStep failAt = seam::ReplaceFailure();
  // Through a symbolic link the file it names is replaced, beside itself, and the link stays; a
  // link the system would not follow is not followed, and nothing is written.
  const std::optional<std::string> followed = FollowLinks(path);
  if (!followed) return false;
  const std::string& target = *followed;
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
  // Writes over the old file's bytes instead, when `possible`; closes it either way.
  const auto inPlace = [&](bool possible) {
    const bool done = old >= 0 && possible && WriteInPlace(old, bytes, size);
    if (old >= 0) close(old);
    return done;
  };
  const int refused = FailureAskedFor(failAt, ReplaceStep::kCreate, ReplaceStep::kCreateDiskFull,
                                      ReplaceStep::kCreateQuotaSpent);
  const int fd = refused != 0
                     ? -1
                     : open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            kNewFileMode);
  if (fd < 0) return inPlace(NoNewFileHere(refused != 0 ? refused : errno));
  if (old >= 0) {
    // The new file takes the old one's owner and permissions; only its contents change.
    if (fchown(fd, oldStat.st_uid, oldStat.st_gid) != 0) {
      // Only the owner's own process or root may give a file away; the permissions still hold.
    }
    fchmod(fd, oldStat.st_mode & 07777);
  }
  // A new file that cannot be written or flushed is let go, and with it whatever it took of the
  // disk; on a full disk the old file's own blocks still take the bytes.
  const auto giveUp = [&](int open, int error) {
    Abandon(open, draft);
    return inPlace(DiskFull(error));
  };
  int error = FailureAskedFor(failAt, ReplaceStep::kWrite, ReplaceStep::kWriteDiskFull,
                              ReplaceStep::kWriteQuotaSpent);
  if (error == 0) error = WriteAll(fd, bytes, size);
  if (error != 0) return giveUp(fd, error);
  error = FailureAskedFor(failAt, ReplaceStep::kFlush, ReplaceStep::kFlushDiskFull,
                          ReplaceStep::kFlushQuotaSpent);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error != 0) return giveUp(fd, error);
  if (close(fd) != 0) return giveUp(-1, errno);
  if (failAt == ReplaceStep::kRename || rename(draft.c_str(), target.c_str()) != 0) {
    const bool folderRefuses = failAt != ReplaceStep::kRename && NoNewFileHere(errno);
    unlink(draft.c_str());
    return inPlace(folderRefuses);
  }
  if (old >= 0) close(old);
  SyncFolder(FolderOf(target).c_str());
  return true;
}

}  // namespace

bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size) {
  // A quit signal meanwhile ends the game once the file is replaced (or left as it was), never
  // half way; a save that failed is the game's to tell of first.
  posix::SaveUnderway underway;
  const bool replaced = ReplaceFileNow(path, bytes, size);
  if (!replaced) underway.Failed();
  return replaced;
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
