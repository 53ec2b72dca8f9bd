// What a system provides the kit: the whole checklist of a new system, in four sections. A system
// is a folder of src/kit that defines every function here (src/kit/headless defines each, the
// least a system can do: start from there, and name a new one in
// tests/headless_alone/headless_alone_test.cpp); what the kit gives a system back is in backend.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "kit.h"

// ---- The loop and the window ------------------------------------------------------------------

namespace kit::backend {

// 0 once ready to show frames of this size at this many a second, -1 (with a one-line reason
// on stderr) when not.
int Open(int width, int height, int framesPerSecond);
void Close();
// Handles pending events, logging presses; non-zero once a quit was asked for.
int Pump();
bool EscapeHeld();
// Shows the finished frame, without waiting. Only the `count` regions in `changed` differ from
// the frame shown before (none: the same frame again), unless the window lost its contents.
void Present(const Canvas& canvas, const Rect* changed, int count);
// The loop (see kit::Run): when the next frame runs, what the game waits for at rest and in the
// background, and showing the frame again when the window lost it, all decided here.
int Run(const Game& game);
// A system message box with the game's name and `reason`, until dismissed; nothing without a
// display. Works whether the window is open or not; a backend whose box may fail to show (SDL's)
// shows the reason in a window of its own instead, while the game's is not open.
void TellPlayer(const char* reason);
// The screen in words, changed since the last call (kit::Describe): kept for a screen reader, or
// let go where there is none to give it to.
void Describe(const char* words);
// Whether the keyboard can leave the game past its first or last place, handed on if so
// (kit::LetKeysLeave).
bool LetKeysLeave(bool backwards);

}  // namespace kit::backend

// ---- Files, the program's places and the lock -------------------------------------------------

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

}  // namespace kit::system

namespace kit {

// kit.h's ReplaceFile (the game's own), made durable as the system can.
bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size);

enum class FolderLock {
  kHeld,         // this process holds the folder until UnlockWorkingFolder or its end
  kTaken,        // another process holds it
  kUnavailable,  // locking cannot be done here; `reason` says why, in the system's words
};

// Locks the working folder against a second copy of the game, without waiting. The lock goes
// with the process, so nothing is left behind by a crash.
FolderLock LockWorkingFolder(std::string& reason);
void UnlockWorkingFolder();

}  // namespace kit

// ---- Images -----------------------------------------------------------------------------------

namespace kit {

// Decodes PNG bytes into straight-alpha ARGB. False (and `out` untouched) for anything that is
// not a whole, valid PNG of sane size; never crashes, never hangs. A system whose images come
// decoded (the browser's: its site carries their pixels) decodes none, and its ReadPngFile reads
// those.
bool DecodePng(const unsigned char* data, std::size_t size, Image& out);
// Reads a file (path in the file system's encoding) and decodes it.
bool ReadPngFile(const char* path, Image& out);

// Writes an opaque RGB PNG of the canvas.
bool WriteCanvasPng(const char* path, const Canvas& canvas);
// Writes an RGBA PNG of the image.
bool WriteImagePng(const char* path, const Image& image);

}  // namespace kit

// ---- Text -------------------------------------------------------------------------------------

namespace kit {

// Decodes a NUL-terminated code page 932 string (Shift-JIS as Windows writes it) into Unicode
// code points. Bytes that do not decode become U+FFFD and decoding goes on after them.
std::vector<std::uint32_t> DecodeCp932(const char* text);
// The same text in UTF-8, for paths handed to the file system.
std::string Cp932ToUtf8(const char* text);

}  // namespace kit

namespace kit::system {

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
