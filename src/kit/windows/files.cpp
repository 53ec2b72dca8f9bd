// Files and the folder lock on Windows, through the wide-character (W) functions.
#include "files.h"

#include <string>

#include "folder_lock.h"
#include "system.h"
#include "win32.h"
// The Windows headers name a function of their own so; this file defines the kit's.
#undef ReplaceFile

namespace kit {
namespace {

// The lock is taken on a file in the folder (Windows locks files, not folders); the file goes
// with the last handle to it, so nothing is left behind, not even by a crash.
constexpr const wchar_t* kLockFile = L"quillmoss.lock";

HANDLE folderLock = INVALID_HANDLE_VALUE;

// The system's own words for an error, on one line.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : win32::Narrow(message);
}

bool WriteAll(HANDLE file, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// The file a path names at the end of any symbolic links (or the path itself when it names no
// file yet), so that a link to the save stays a link and the file it names is replaced.
std::wstring FinalPath(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    if (length == 0) {
      final = path;
      break;
    }
    if (length < final.size()) {
      final.resize(length);
      break;
    }
    final.resize(length);  // the size needed, its terminating null included
  }
  CloseHandle(file);
  return final;
}

bool Abandon(HANDLE file, const std::wstring& draft) {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteFileW(draft.c_str());
  return false;
}

}  // namespace

FileReadResult system::ReadFileStart(const char* path, unsigned char* buffer,
                                     std::size_t capacity) {
  FileReadResult result;
  const std::wstring wide = win32::Widen(path);
  // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS: it is unreadable here.
  const HANDLE file = wide.empty()
                          ? INVALID_HANDLE_VALUE
                          : CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = wide.empty() ? ERROR_INVALID_NAME : GetLastError();
    result.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                        ? FileRead::kMissing
                        : FileRead::kUnreadable;
    result.reason = Reason(error);
    return result;
  }
  result.status = FileRead::kRead;
  while (result.bytes < capacity) {
    const std::size_t left = capacity - result.bytes;
    DWORD got = 0;
    if (!ReadFile(file, buffer + result.bytes,
                  left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left), &got, nullptr)) {
      result.status = FileRead::kUnreadable;
      result.reason = Reason(GetLastError());
      break;
    }
    if (got == 0) break;
    result.bytes += got;
  }
  CloseHandle(file);
  return result;
}

bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size,
                 ReplaceStep failAt) {
  const std::wstring named = win32::Widen(path);
  if (named.empty()) return false;
  // Through a symbolic link the file it names is replaced, beside itself, and the link stays.
  const std::wstring target = FinalPath(named);
  const std::wstring draft = target + win32::Widen(kDraftSuffix);
  // A file the player made read-only is not to be written: it is a failed write, as on
  // systems where its permission bits say so (the rename itself would go through).
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  const HANDLE file = failAt == ReplaceStep::kCreate
                          ? INVALID_HANDLE_VALUE
                          : CreateFileW(draft.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (failAt == ReplaceStep::kWrite || !WriteAll(file, bytes, size)) return Abandon(file, draft);
  if (failAt == ReplaceStep::kFlush || !FlushFileBuffers(file)) return Abandon(file, draft);
  if (!CloseHandle(file)) return Abandon(INVALID_HANDLE_VALUE, draft);
  // One rename that replaces the old file, returning only once it is on the disk. (ReplaceFileW
  // would keep more of the old file's attributes, but it is not one step everywhere.)
  if (failAt == ReplaceStep::kRename ||
      !MoveFileExW(draft.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Abandon(INVALID_HANDLE_VALUE, draft);
  }
  // The new file keeps what the player set on the old one (hidden, say).
  if (exists) SetFileAttributesW(target.c_str(), attributes);
  return true;
}

FolderLock LockWorkingFolder(std::string& reason) {
  UnlockWorkingFolder();
  folderLock = CreateFileW(kLockFile, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (folderLock == INVALID_HANDLE_VALUE) {
    reason = Reason(GetLastError());
    return FolderLock::kUnavailable;
  }
  OVERLAPPED first{};
  if (LockFileEx(folderLock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &first)) {
    return FolderLock::kHeld;
  }
  const DWORD error = GetLastError();
  UnlockWorkingFolder();
  if (error == ERROR_LOCK_VIOLATION) return FolderLock::kTaken;
  reason = Reason(error);
  return FolderLock::kUnavailable;
}

void UnlockWorkingFolder() {
  if (folderLock != INVALID_HANDLE_VALUE) CloseHandle(folderLock);
  folderLock = INVALID_HANDLE_VALUE;
}

}  // namespace kit
