// The operating system's part of the kit on Windows, through the wide-character (W) functions.
// A game there runs from the folder it was unpacked into, beside its img folder and its font,
// so it knows of no installation and no data folder of the player's.
#include <array>
#include <new>

#include "system.h"
#include "win32.h"

namespace kit::system {

namespace {

// The file at `path` on a disk, opened for reading when it holds at most `limit` bytes (its
// length in `size`); INVALID_HANDLE_VALUE otherwise. A folder cannot be opened without
// FILE_FLAG_BACKUP_SEMANTICS, so it fails here.
HANDLE OpenWithin(const char* path, std::size_t limit, std::size_t& size) {
  const std::wstring wide = win32::Widen(path);
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  LARGE_INTEGER length{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart < 0 ||
      static_cast<unsigned long long>(length.QuadPart) > limit) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  size = static_cast<std::size_t>(length.QuadPart);
  return file;
}

}  // namespace

bool ReadWholeFile(const char* path, std::size_t limit, std::vector<unsigned char>& bytes) {
  std::size_t size = 0;
  const HANDLE file = OpenWithin(path, limit, size);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One spare byte lets a file that grew meanwhile show up as too long instead of cut short.
  std::vector<unsigned char> buffer;
  bool ok = true;
  try {
    buffer.resize(size + 1);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::size_t filled = 0;
  while (ok && filled < buffer.size()) {
    const std::size_t left = buffer.size() - filled;
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, buffer.data() + filled, chunk, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    filled += got;
  }
  CloseHandle(file);
  if (!ok || filled == buffer.size()) return false;
  buffer.resize(filled);
  bytes = std::move(buffer);
  return true;
}

bool ReadFileInPieces(const char* path, std::size_t limit, std::size_t& size,
                      const FilePiece& piece) {
  const HANDLE file = OpenWithin(path, limit, size);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::array<char, kFilePieceBytes> buffer;
  std::size_t total = 0;
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    total += got;
    if (total > limit) {
      ok = false;
      break;
    }
    piece(buffer.data(), got);
  }
  CloseHandle(file);
  return ok;
}

// Not told: a game there runs from the folder it was unpacked into and is never installed.
std::string ProgramFile() {
  return {};
}

std::string UserDataRoot() {
  return {};
}

// The font travels with the program: it lies beside the .exe, wherever that was unpacked.
std::string DefaultFontFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "unifont_jp.hex";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return win32::Narrow(path + L"unifont_jp.hex");
}

}  // namespace kit::system
