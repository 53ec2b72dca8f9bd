// The platform contract: every operation the game may call, and what the game relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kit {

// A colour value packs red, green and blue as 0x00RRGGBB; 0 is black.
using Colour = std::uint32_t;

inline constexpr int kNoImage = -1;
inline constexpr int kBackBuffer = -2;
inline constexpr int kEscapeKey = 1;  // the keyboard scan code of Escape

// The keys whose presses the game reads, by their keyboard scan codes as Escape's.
inline constexpr int kKeyTab = 0x0F;
inline constexpr int kKeyEnter = 0x1C;  // either Enter key
inline constexpr int kKeySpace = 0x39;
inline constexpr int kKeyUp = 0xC8;
inline constexpr int kKeyLeft = 0xCB;
inline constexpr int kKeyRight = 0xCD;
inline constexpr int kKeyDown = 0xD0;

inline constexpr int kButtonLeft = 1;
inline constexpr int kButtonRight = 2;
inline constexpr int kButtonMiddle = 4;

inline constexpr int kBlendNone = 0;         // draw as is; images still honour their alpha
inline constexpr int kBlendComplement = 10;  // draw 255 minus each source component

// ---- What the platform gives the game -------------------------------------------

// Before Start: a window, never full screen, 800×600, centred, not resizable.
void SetWindowMode(bool windowed);
// Before Start: the size of the drawing surface, and the game's frames a second (the display's
// own refresh does not change it); the depth is ignored.
void SetScreenMode(int width, int height, int depth, int refreshRate);
// 0 once the window is up and every operation below is usable; -1 when there is no display
// or another copy of the game already runs in this working directory. An installed game
// first moves to the player's own data folder, where its save is kept, and reads its images
// from the installation; when that folder cannot be made it ends the process with status 1.
// A second copy and a save folder that cannot be made are told to the player (TellPlayer) as
// well as on stderr.
int Start();
// Shuts the kit down and closes the window.
void End();
// Every later draw goes to the back buffer and shows at the next Flip.
void SetDrawTarget(int target);

// Handles pending window events and fills the click log. Non-zero once the window was closed
// or a quit was requested (the window's close box, or on Linux a quit signal: SIGTERM, SIGINT,
// SIGHUP or SIGQUIT), and for ever after.
int PumpMessages();
// 1 while the key is held at the moment of the call, or when it was pressed since the call before
// (and let go already), else 0.
int KeyHeld(int key);
// Takes the oldest logged press (at most 32 wait; later ones are dropped): 0 and the outputs
// filled, or -1 with the outputs left as they were when the log is empty.
int ReadClick(int* button, int* x, int* y);
// 1 when the press the last ReadClick took was logged by PressFromKeys, 0 when it came from the
// mouse (or a tap), or when none was taken.
int ClickFromKeys();
// Logs a left press at (x, y) behind those waiting, to be taken by ReadClick as a mouse press
// would be; false when 32 presses wait and it is dropped.
bool PressFromKeys(int x, int y);
// Takes the oldest logged press of one of the kKey keys (at most 32 wait; later ones are
// dropped): 0 with the key and whether Shift was held, or -1 with the outputs left as they were.
// A held arrow or Tab presses again at the system's repeat rate; a held Enter or Space once.
int ReadKey(int* key, bool* shift);
// A uniform integer in 0..n inclusive, from a generator seeded once at Start.
int RandomInt(int n);
// Packs a colour value.
Colour ColourOf(int red, int green, int blue);

// Reads and decodes a PNG file at once; the path is in code page 932, and a relative one is
// read from the working folder (an installed game's from its installation). The image lives
// until End. kNoImage when the file is missing, damaged or not a PNG.
int LoadImage(const char* path, int flags);
// 0 with the image's size in pixels, or -1 with the outputs left as they were for kNoImage.
int ImageSize(int image, int* width, int* height);

// Fills the whole back buffer with black, whatever the blend mode.
void ClearScreen();
// The whole image scaled without filtering onto x1 <= x < x2, y1 <= y < y2.
void DrawStretched(int x1, int y1, int x2, int y2, int image, bool transparent);
// The image scaled by `scale`, centred on (cx, cy), turned clockwise on screen by `angle`.
void DrawRotated(double cx, double cy, double scale, double angle, int image, bool transparent,
                 bool mirror);
// Filled: x1 <= x < x2, y1 <= y < y2. Outline: a one-pixel frame along the inside of it.
void DrawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled);
// Code page 932 text in the 16-pixel Japanese bitmap font, the first cell's top-left at
// (x, y); only glyph pixels take the colour.
void DrawText(int x, int y, Colour colour, const char* text);
// The width in pixels DrawText gives the text: 8 for each half-width character, 16 for each
// full-width one.
int TextWidth(const char* text);
// The blend of every later draw, until set again. Starts as kBlendNone.
void SetBlendMode(int mode, int parameter);
// Shows the back buffer; the next frame follows at the pace Run keeps.
void Flip();
// 1 when the last Flip showed the very frame of the Flip before it (blend left alike), else 0.
int SameFrameShown();
// Why the game ends before its window has shown, told where a player who started it from a menu
// sees it: a system message box titled with the game's name, holding `reason` (one sentence,
// UTF-8), returning once the player has dismissed it; where no box can show, the same in a window
// of the game's own. Nothing is shown where there is no display at all. Callable before Start and
// after End.
void TellPlayer(const char* reason);
// What the screen shows, in words (UTF-8, a line for each thing told), for a player who cannot
// see it: a browser's page keeps it where a screen reader reads it out as it changes; other
// systems let it go. The game calls it when the words change.
void Describe(const char* words);
// Tab went on past the game's last place (`backwards`: Shift+Tab before its first). True where
// the keyboard has somewhere to go beyond the game, the page around it in a browser, which the
// kit then hands it to; false where the game has the whole window and the cursor goes round.
bool LetKeysLeave(bool backwards);

// ---- Files: the game's standard library made durable, the same on every system ----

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

// Makes the file at `path` hold exactly these bytes, whole or not at all, and lasting once this
// returns true: a new file beside it (its path with kDraftSuffix added) is written, flushed to
// the disk and renamed over it. Where that new file cannot be made (a folder that takes no new
// file) or cannot grow (a full disk, a spent quota), the bytes are written over the old file's
// where they are, which needs neither. False, with the old file untouched, when neither can be
// done.
bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size);

inline constexpr const char* kDraftSuffix = ".tmp";

// ---- The player's language ------------------------------------------------------
// The game's texts are translated by catalogues (po/), one a language: the first of those the
// player asks for that has one (on Linux the locale's LANGUAGE, LC_ALL, LC_MESSAGES and LANG, on
// Windows the user's interface languages, in the browser the page's), else English. A player who
// asks for none (the C locale) sees every text as the game holds it, and no catalogue is read.

// Marks a text for the catalogues' template (xgettext's keyword Translatable): the text itself.
constexpr const char* Translatable(const char* text) {
  return text;
}
// A text of the game's to draw (code page 932, marked Translatable) in the player's language, in
// code page 932 too; `text` itself where the language has no translation of it. It stays valid
// while the language does (only a test changes it).
const char* Translated(const char* text);
// A sentence for the player (UTF-8, as TellPlayer takes it) in their language, "%s" standing for
// the next text of `fill` and "%1$s", "%2$s"... for the first, the second..., as a translation may
// need them in another order; "%%" is "%". A text the catalogue lacks is filled in as it is.
std::string Sentence(const char* sentence, std::initializer_list<std::string_view> fill = {});

// ---- What the game gives the platform -------------------------------------------

// How one of the game's frames ended.
enum class FrameEnd {
  kQuit,    // Escape, or the window closed: that was the last frame
  kMoving,  // something changed: the next frame may differ, and follows at the game's pace
  kAtRest,  // nothing arrived, nothing changed, the same picture: every frame is this one
            // until input comes
};

// The game as the kit runs it: its start-up, its one frame and its end, each handed `data`.
struct Game {
  void* data = nullptr;
  // Once, first: 0 to begin the frames, else the exit status to end with at once.
  int (*start)(void* data) = nullptr;
  // One frame: message pump and Escape, one click, the screens' steps, drawing, Flip.
  FrameEnd (*frame)(void* data) = nullptr;
  // Once, after the frame that quit: ends the kit and gives the exit status.
  int (*finish)(void* data) = nullptr;
  // The exit status the run would end with if it ended now, without `finish`: read after `start`
  // and after every frame, for an end the kit makes by itself (a quit signal's deadline, once
  // the display holds the game up). 0 when left out.
  int (*status)(void* data) = nullptr;
};

// Runs the game: `start`, then `frame` whenever one is due, then `finish`; the exit status.
// Frames come at the refresh rate SetScreenMode asked for whatever the display's own, none while
// the window is minimised or in the background (the game stands still), and none at rest until
// a press, a key or a window event arrives. A browser's page runs the frames itself, so there it
// returns at once and the page shows the end.
int Run(const Game& game);

}  // namespace kit
