// The loop of a backend that may block between frames (a desktop, or none at all for tests).
#pragma once

#include "kit.h"

namespace kit {

// How such a backend sleeps: each returns once the next frame may run.
struct Waits {
  void (*atRest)();           // until a press, a key, a window change or a quit arrives
  void (*forTheNextFrame)();  // until the game's pace has the next frame due
  void (*inTheBackground)();  // while the window is minimised or unfocused: the game stands still
};

// `start`, then frames, each followed by the wait its end calls for and then by the background's
// (which returns at once in front), until a frame quits; then `finish`. The exit status.
int RunBlocking(const Game& game, const Waits& waits);

// Reads the running game's `status` again, as a frame is shown (its steps have run, and a
// display that holds the game up holds it there); nothing outside RunBlocking.
void NoteStatusOfAnEnd();

// The game's `status` as last read (0 before): what the run ends with when the kit must end it
// by itself. Safe to call from a signal's handler.
int StatusOfAnEndNow();

}  // namespace kit
