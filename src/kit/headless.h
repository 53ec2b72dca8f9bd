// What tests, benchmarks and tools may do to the kit beyond the game's own operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace kit::headless {

// Logs a press as the window would (dropped when 32 presses wait).
bool Press(int button, int x, int y);
int PendingClicks();
// Logs a press of a key as the window would, with Shift held or not, and as the system's repeat
// of a held key or not (false when dropped: 32 wait, or a repeat of Enter or Space).
bool Type(int key, bool shift = false, bool repeat = false);
int PendingKeys();
// Holds or releases Escape (the headless backend only).
void HoldEscape(bool held);
// Presses Escape and lets it go again before the next frame, as a quick tap does.
void TapEscape();
// Asks for a quit, as closing the window does (the headless backend only).
void RequestQuit();
// Makes the next Start fail, as on a machine without a display (the headless backend only).
void FailNextStart();
// Flips shown since the last Start (the headless backend only).
long Frames();
// What the player was told outside the window (TellPlayer) since the last Start, oldest first
// (the headless backend only: it shows no message box).
const std::vector<std::string>& ToldPlayer();
// The words the screen was described in (Describe) since the last Start, a string each call,
// oldest first (the headless backend only).
const std::vector<std::string>& Described();
// Whether the keyboard may leave the game past its first or last place from now on, as on a
// browser's page, until End (the headless backend only; at first it may not, as in a window of
// its own).
void KeysMayLeave(bool may);
// The seed of the random generator from now on and at every later Start (instead of the clock).
void SeedRandom(std::uint64_t seed);
// One draw of a script: the n the game must ask for, and the value it gets.
struct ScriptedDraw {
  int n;
  int value;
};
// From now on the random integers are these, in order, instead of the generator's, across
// Start, until they are used up or End; later draws come from the generator again.
void ScriptRandom(std::vector<ScriptedDraw> draws);
// Draws of the script not made yet.
int ScriptedDrawsLeft();
// The first draw that went against the script (asked with another n, or made after the script
// was used up), described; empty while there is none. Cleared by ScriptRandom and End.
const std::string& ScriptProblem();
// From now on until End, the file at this path cannot be read once it exists, as if the
// system refused it (a file that is missing is still reported missing; writing is untouched).
void RefuseFileReads(const char* path);
// The back buffer as drawn so far.
const Canvas& Screen();
// The frame last shown, drawn anew on a black canvas of its own: every draw of it in order, over
// the whole canvas. False when the kit no longer knows the draws that made it.
bool RedrawShown(Canvas& canvas);
// While `canvas` is given (null stops it), every draw call is also drawn at once onto it, straight
// from the call's arguments, as a kit without a list of draws would: what the screen must show.
void MirrorDraws(Canvas* canvas);
Canvas& MutableScreen();
// The blend mode in force.
int BlendMode();
// Writes the back buffer as a PNG file.
bool SaveScreenshot(const char* path);
// The font file the text draw reads from, for the next first use of text; nullptr for the one
// the system gives.
void UseFontFile(const char* path);
// How many images are loaded since the last Start.
int LoadedImages();
// The decoded image behind a handle, or nullptr.
const Image* ImageOf(int handle);
// How many glyphs the kit keeps of its font (reading it, if no text has yet).
std::size_t FontGlyphs();
// The bytes of pixels the kit keeps of images resampled for stretched draws.
std::size_t ResampledBytes();

}  // namespace kit::headless
