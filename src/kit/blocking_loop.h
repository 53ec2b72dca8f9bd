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

}  // namespace kit
