// The file access the game's standard library gives it, made durable: whole small files read
// and replaced, the same on every system.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

enum class FileRead {
  kRead,        // `bytes` bytes were read
  kMissing,     // there is no such file
  kUnreadable,  // it exists but cannot be read; `reason` says why, in the system's words
};

struct FileReadResult {
  FileRead status = FileRead::kMissing;
  std::size_t bytes = 0;
  std::string reason;
};

// Reads up to `capacity` bytes from the start of the file at `path`.
FileReadResult ReadFileStart(const char* path, unsigned char* buffer, std::size_t capacity);

// The steps of replacing a file, for tests that make one of them fail.
enum class ReplaceStep { kNone, kCreate, kWrite, kFlush, kRename };

// Makes the file at `path` hold exactly these bytes, whole or not at all, and lasting once this
// returns true: a new file beside it (its path with kDraftSuffix added) is written, flushed to
// the disk and renamed over it. False, with the old file untouched, when that cannot be done.
bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size,
                 ReplaceStep failAt = ReplaceStep::kNone);

inline constexpr const char* kDraftSuffix = ".tmp";

}  // namespace kit
