// What differs from one operating system to another, one small function each; a new system is
// a folder that defines these (posix/system.cpp and posix/files.cpp are Linux's).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "files.h"

namespace kit::system {

// The running program's own file as an absolute path, or "" when the system cannot tell.
std::string ProgramFile();
// The root of the player's own data folders (on Linux $XDG_DATA_HOME, else ~/.local/share; on
// Windows the local application data folder), or "" when the system knows of none.
std::string UserDataRoot();

// Where an installed game's data (its img/ folder) lies, relative to the program's own folder:
// ../share/quillmoss on Linux, the folder itself on Windows, where the game was unpacked.
extern const char* const kDataBesideProgram;
// The folder an installed game keeps its save in, given its data folder and the player's data
// root (paths in UTF-8); "" when it would be under a data root the system does not know.
std::string SaveFolderFor(const std::string& dataFolder, const std::string& dataRoot);
// What that save folder is called, and why it is not known, when the data root is not.
struct UnnamedSaveFolder {
  const char* name;
  const char* reason;
};
extern const UnnamedSaveFolder kUnnamedSaveFolder;

// The whole of a regular file (path in UTF-8), when it holds at most `limit` bytes; false (and
// `bytes` untouched) when it is missing, not a regular file, too long or unreadable.
bool ReadWholeFile(const char* path, std::size_t limit, std::vector<unsigned char>& bytes);

// A regular file (path in UTF-8) of at most `limit` bytes handed to `piece` in order, a few
// kilobytes at a time, so that it is never held whole; `size` is its length as the reading
// starts, set before the first piece. False when it is missing, not a regular file, too long
// (or grows past `limit` while it is read) or unreadable; pieces may have been handed on by then.
inline constexpr std::size_t kFilePieceBytes = 64 * 1024;
using FilePiece = std::function<void(const char* bytes, std::size_t count)>;
bool ReadFileInPieces(const char* path, std::size_t limit, std::size_t& size,
                      const FilePiece& piece);

// Reads up to `capacity` bytes from the start of the file at `path` (UTF-8), as the system gives
// them (the kit's own ReadFileStart adds what a test refuses).
FileReadResult ReadFileStart(const char* path, unsigned char* buffer, std::size_t capacity);

// Where the 16-pixel bitmap font is read from when nobody chose another file.
std::string DefaultFontFile();

// The languages the player asks for, most wanted first, as the system names them ("ja_JP.UTF-8",
// "en-US"): on Linux the locale's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), on Windows the user's
// interface languages, in the browser those the page hands the program. None for the C locale.
std::vector<std::string> PlayerLanguages();
// Where the catalogues of the game's texts lie as files, NAME/LC_MESSAGES/quillmoss.mo in each,
// relative to the program's own folder and in the order they are looked in; null-terminated. On
// Linux ../share/locale (an installation's) and then locale (a build's own); on Windows the
// folder locale beside the program, which a player may add to; none in the browser.
extern const char* const kCatalogueFolders[];
// The catalogue `name` ("ja", "en") the program carries inside it, as a .mo file's bytes: on
// Windows and in the browser, where no catalogue is installed; false where there is none.
bool BuiltInCatalogue(const std::string& name, std::vector<unsigned char>& bytes);

}  // namespace kit::system
