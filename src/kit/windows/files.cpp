// Files and the folder lock on Windows, through the wide-character (W) functions.
#include "files.h"

#include <string>

#include "folder_lock.h"
#include "system.h"
#include "win32.h"
// The Windows headers name a function of their own so; this file defines the kit's.
#undef ReplaceFile
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace kit {
namespace {

// The lock is taken on a file in the folder (Windows locks files, not folders). The lock goes with
// the process that holds it, even by a crash; the file, hidden and empty, stays for the next
// copy. It is never marked to be deleted: a copy refused the lock that marked it would have it
// deleted under the holder at the holder's end, and on NTFS at once made unopenable, so that the
// next copy could not lock it and would start beside the first. While a copy has it open it can
// be neither deleted nor renamed.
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

// ERROR_SUCCESS once every byte is written, else the error that stopped it.
DWORD WriteAll(HANDLE file, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    if (!WriteFile(file, bytes, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes += written;
    size -= written;
  }
  return ERROR_SUCCESS;
}

// Whether an error says the disk, or the player's share of it, is full: a new file cannot grow
// there, while the old file's bytes can still be written over where they lie.
bool DiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == ERROR_DISK_QUOTA_EXCEEDED;
}

// The error a test has the step fail with (see ReplaceStep): a broken disk's, a full disk's or a
// spent quota's; ERROR_SUCCESS when `failAt` names none of the step's three.
DWORD FailureAskedFor(ReplaceStep failAt, ReplaceStep broken, ReplaceStep full, ReplaceStep quota) {
  return failAt == broken  ? ERROR_WRITE_FAULT
         : failAt == full  ? ERROR_DISK_FULL
         : failAt == quota ? ERROR_DISK_QUOTA_EXCEEDED
                           : ERROR_SUCCESS;
}

// The bytes over the old file's in one write, the file cut to their length and flushed to the
// disk: no new file, and no new cluster when the old file had as many bytes.
bool WriteInPlace(const std::wstring& target, const unsigned char* bytes, std::size_t size) {
  const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool done = GetFileType(file) == FILE_TYPE_DISK && WriteAll(file, bytes, size) == 0 &&
                    SetEndOfFile(file) && FlushFileBuffers(file);
  return CloseHandle(file) && done;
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

// Whether an error in making or renaming the draft says the folder takes no new file (nor
// renames), while its files may still be written. A folder in the draft's place is refused with
// the same error as a folder that takes no file, and is another matter.
bool NoNewFileHere(DWORD error, const std::wstring& draft) {
  const DWORD draftAttributes = GetFileAttributesW(draft.c_str());
  if (draftAttributes != INVALID_FILE_ATTRIBUTES &&
      (draftAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || DiskFull(error);
}

void Abandon(HANDLE file, const std::wstring& draft) {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteFileW(draft.c_str());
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
  const auto refuse = [&](const std::string& reason) {
    CloseHandle(file);
    result.status = FileRead::kUnreadable;
    result.reason = reason;
    return result;
  };
  // Only a file on a disk is read: not a folder (which a system may let open), a pipe or a device.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refuse(kNotARegularFile);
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
  // A new file that cannot be made, written or flushed is let go, and with it whatever it took
  // of the disk; on a full disk the old file's own clusters still take the bytes.
  const auto giveUp = [&](HANDLE open, DWORD error) {
    Abandon(open, draft);
    return exists && DiskFull(error) && WriteInPlace(target, bytes, size);
  };
  const DWORD refused = FailureAskedFor(failAt, ReplaceStep::kCreate, ReplaceStep::kCreateDiskFull,
                                        ReplaceStep::kCreateQuotaSpent);
  const HANDLE file = refused != ERROR_SUCCESS
                          ? INVALID_HANDLE_VALUE
                          : CreateFileW(draft.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = refused != ERROR_SUCCESS ? refused : GetLastError();
    const bool folderRefuses = NoNewFileHere(error, draft);
    return exists && folderRefuses && WriteInPlace(target, bytes, size);
  }
  DWORD error = FailureAskedFor(failAt, ReplaceStep::kWrite, ReplaceStep::kWriteDiskFull,
                                ReplaceStep::kWriteQuotaSpent);
  if (error == ERROR_SUCCESS) error = WriteAll(file, bytes, size);
  if (error != ERROR_SUCCESS) return giveUp(file, error);
  error = FailureAskedFor(failAt, ReplaceStep::kFlush, ReplaceStep::kFlushDiskFull,
                          ReplaceStep::kFlushQuotaSpent);
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  if (error != ERROR_SUCCESS) return giveUp(file, error);
  if (!CloseHandle(file)) return giveUp(INVALID_HANDLE_VALUE, GetLastError());
  // One rename that replaces the old file, returning only once it is on the disk. (ReplaceFileW
  // would keep more of the old file's attributes, but it is not one step everywhere.)
  if (failAt == ReplaceStep::kRename ||
      !MoveFileExW(draft.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const bool folderRefuses =
        failAt != ReplaceStep::kRename && NoNewFileHere(GetLastError(), draft);
    Abandon(INVALID_HANDLE_VALUE, draft);
    return exists && folderRefuses && WriteInPlace(target, bytes, size);
  }
  // The new file keeps what the player set on the old one (hidden, say).
  if (exists) SetFileAttributesW(target.c_str(), attributes);
  return true;
}

FolderLock LockWorkingFolder(std::string& reason) {
  UnlockWorkingFolder();
  folderLock =
      CreateFileW(kLockFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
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
