// The file access the game's standard library gives it, made durable: whole small files read
// and replaced, the same on every system.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

enum class FileRead {
  kRead,        // `bytes` bytes were read
  kMissing,     // there is no such file
  kUnreadable,  // it exists but cannot be read, or is no regular file; `reason` says why
};

// The reason given for a file that is there but is no regular file (a FIFO, a device), where the
// system's own words do not say so.
inline constexpr const char* kNotARegularFile = "not a regular file";

struct FileReadResult {
  FileRead status = FileRead::kMissing;
  std::size_t bytes = 0;
  std::string reason;
};

// Reads up to `capacity` bytes from the start of the regular file at `path`, never waiting for
// a writer: anything else that has the name is unreadable.
FileReadResult ReadFileStart(const char* path, unsigned char* buffer, std::size_t capacity);

// The steps of replacing a file, for tests that make one of them fail: as a broken disk fails,
// as a full disk does (the DiskFull ones), or as the player's spent quota does (QuotaSpent).
enum class ReplaceStep {
  kNone,
  kCreate,
  kWrite,
  kFlush,
  kRename,
  kWriteDiskFull,
  kFlushDiskFull,
  kCreateDiskFull,
  kCreateQuotaSpent,
  kWriteQuotaSpent,
  kFlushQuotaSpent,
};

// Makes the file at `path` hold exactly these bytes, whole or not at all, and lasting once this
// returns true: a new file beside it (its path with kDraftSuffix added) is written, flushed to
// the disk and renamed over it. Where that new file cannot be made (a folder that takes no new
// file) or cannot grow (a full disk, a spent quota), the bytes are written over the old file's
// where they are, which needs neither. False, with the old file untouched, when neither can be
// done.
bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size,
                 ReplaceStep failAt = ReplaceStep::kNone);

inline constexpr const char* kDraftSuffix = ".tmp";

}  // namespace kit
