// The operating system's part of the kit on Windows, through the wide-character (W) functions.
// A game there runs from the folder it was unpacked into, beside its img folder and its font,
// wherever it is started from, and keeps its save there when the player may write it.
#include "kit/system.h"

#include <array>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "win32.h"
// After the Windows headers as win32.h sets them up.
#include <objbase.h>
#include <shlobj.h>

namespace kit::system {

namespace {

// The file at `path` on a disk, opened for reading when it holds at most `limit` bytes (its
// length in `size`); INVALID_HANDLE_VALUE otherwise. A folder cannot be opened without
// FILE_FLAG_BACKUP_SEMANTICS, and one that a system lets open all the same is refused, as are
// pipes and devices, by what was opened.
HANDLE OpenWithin(const char* path, std::size_t limit, std::size_t& size) {
  const std::wstring wide = win32::Widen(path);
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER length{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !GetFileSizeEx(file, &length) || length.QuadPart < 0 ||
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

namespace {

// The program's own file, or "" when the system cannot tell.
std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}, the local application data folder.
constexpr KNOWNFOLDERID kLocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

// Whether a new file can be made in the folder: one is made there and goes again at once.
bool TakesNewFiles(const std::wstring& folder) {
  const std::wstring probe =
      folder + L"\\quillmoss-" + std::to_wstring(GetCurrentProcessId()) + L".probe";
  const HANDLE file = CreateFileW(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The game's save, as the game names it: a folder holding one the player may write is where the
// game plays, even when no new file can be made there.
constexpr const wchar_t* kSaveFile = L"save.txt";

// Whether the file exists and may be written.
bool Writable(const std::wstring& file) {
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return disk;
}

}  // namespace

std::string ProgramFile() {
  return win32::Narrow(ProgramPath());
}

std::string UserDataRoot() {
  wchar_t* folder = nullptr;
  std::string root;
  if (SUCCEEDED(SHGetKnownFolderPath(kLocalAppData, 0, nullptr, &folder))) {
    root = win32::Narrow(folder);
  }
  CoTaskMemFree(folder);
  return root;
}

const char* const kDataBesideProgram = ".";

// The unpacked game keeps its save beside itself, where the player may write it (the folder
// takes a new file, or the save there may be written over); a copy the player may not write
// (under Program Files) keeps it in the player's own folder.
std::string SaveFolderFor(const std::string& dataFolder, const std::string& dataRoot) {
  const std::wstring folder = win32::Widen(dataFolder.c_str());
  if (!folder.empty() && (TakesNewFiles(folder) || Writable(folder + L"\\" + kSaveFile))) {
    return dataFolder;
  }
  return dataRoot.empty() ? std::string() : dataRoot + "\\Quillmoss";
}

// TRANSLATORS: why the game has no save folder, after "cannot create its save folder ...:".
const UnnamedSaveFolder kUnnamedSaveFolder = {
    "%LOCALAPPDATA%\\Quillmoss", Translatable("Windows names no local application data folder")};

// The font travels with the program: it lies beside the .exe, wherever that was unpacked.
std::string DefaultFontFile() {
  std::wstring path = ProgramPath();
  if (path.empty()) return "unifont_jp.hex";
  const std::size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return win32::Narrow(path + L"unifont_jp.hex");
}

// The user's interface languages in the order of their settings ("ja-JP", "en-US"), else the one
// language of the user's interface.
std::vector<std::string> PlayerLanguages() {
  std::vector<std::string> languages;
  ULONG count = 0;
  ULONG size = 0;
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
    std::wstring names(size, L'\0');
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) {
      for (const wchar_t* name = names.c_str(); *name != L'\0'; name += wcslen(name) + 1) {
        languages.push_back(win32::Narrow(name));
      }
    }
  }
  if (languages.empty()) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                         LOCALE_NAME_MAX_LENGTH, 0) > 0) {
      languages.push_back(win32::Narrow(name));
    }
  }
  return languages;
}

// The catalogues are built into the program (built_in_catalogues.cpp); one a player puts beside
// it, in locale\NAME\LC_MESSAGES, comes first.
const char* const kCatalogueFolders[] = {"locale", nullptr};

}  // namespace kit::system
