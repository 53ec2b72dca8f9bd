// The headless system's files, places and lock, the least a system can do: files through the C
// library, replaced by a rename but not flushed to the disk; never an installed game, so no
// player's folders; no lock against a second copy. The headless kit that tests use runs on the
// host system's instead (see CMakeLists.txt); this is the system alone's.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kit/kit.h"
#include "kit/system.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// The regular file at `path` opened for reading, with its length; nullptr when it is missing or
// no regular file (`missing` tells which) or cannot be opened.
std::FILE* OpenRegular(const char* path, std::size_t& size, bool* missing = nullptr) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (missing != nullptr) *missing = !fs::exists(status);
  if (!fs::is_regular_file(status)) return nullptr;
  size = static_cast<std::size_t>(fs::file_size(path, error));
  if (error) return nullptr;
  return std::fopen(path, "rb");
}

}  // namespace

namespace system {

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
const UnnamedSaveFolder kUnnamedSaveFolder = {"the player's save folder",
                                              "this system knows no player's folders"};

bool ReadWholeFile(const char* path, std::size_t limit, std::vector<unsigned char>& bytes) {
  std::size_t size = 0;
  std::FILE* file = OpenRegular(path, size);
  if (file == nullptr) return false;
  std::vector<unsigned char> read(size);
  const bool whole = size <= limit && std::fread(read.data(), 1, size, file) == size;
  std::fclose(file);
  if (whole) bytes = std::move(read);
  return whole;
}

bool ReadFileInPieces(const char* path, std::size_t limit, std::size_t& size,
                      const FilePiece& piece) {
  std::FILE* file = OpenRegular(path, size);
  if (file == nullptr) return false;
  std::vector<char> buffer(kFilePieceBytes);
  std::size_t total = 0;
  bool ok = size <= limit;
  while (ok) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got == 0) {
      ok = std::ferror(file) == 0;
      break;
    }
    total += got;
    ok = total <= limit;
    if (ok) piece(buffer.data(), got);
  }
  std::fclose(file);
  return ok;
}

FileReadResult ReadFileStart(const char* path, unsigned char* buffer, std::size_t capacity) {
  FileReadResult result;
  std::size_t size = 0;
  bool missing = false;
  std::FILE* file = OpenRegular(path, size, &missing);
  if (file == nullptr) {
    result.status = missing ? FileRead::kMissing : FileRead::kUnreadable;
    result.reason = missing ? "no such file" : kNotARegularFile;
    return result;
  }
  result.bytes = std::fread(buffer, 1, capacity, file);
  result.status = std::ferror(file) == 0 ? FileRead::kRead : FileRead::kUnreadable;
  if (result.status != FileRead::kRead) result.reason = "cannot be read";
  std::fclose(file);
  return result;
}

}  // namespace system

bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size) {
  const std::string draft = std::string(path) + kDraftSuffix;
  std::FILE* file = std::fopen(draft.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) {
    std::remove(draft.c_str());
    return false;
  }
  std::error_code error;
  fs::rename(draft, path, error);
  if (error) std::remove(draft.c_str());
  return !error;
}

FolderLock LockWorkingFolder(std::string& reason) {
  reason = "this system has no lock";
  return FolderLock::kUnavailable;
}

void UnlockWorkingFolder() {}

}  // namespace kit
