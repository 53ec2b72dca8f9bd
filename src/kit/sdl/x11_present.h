// Frames shown on an X window through a shared-memory image of the kit's own, sent without
// waiting for the server to take them in.
#pragma once

#include <SDL_rect.h>

#include "kit/canvas.h"

namespace kit::x11 {

// Begins presenting into `window` (an Xlib Window) on `display` (an Xlib Display*); false (and
// nothing kept) when the server offers no shared memory or the window's pixels are not laid out
// as the canvas's.
bool Begin(void* display, unsigned long window);
// Lets go of the image; before the window and its display go.
void End();
bool Begun();

// Shows in the window, width×height pixels, the `count` regions in `regions` (game pixels, inside
// what the window shows) of `canvas`, each game pixel a factor×factor block at the top left. The
// image is written only once the server has taken in the one sent before. False when no image of
// that size could be made: nothing was shown.
bool Show(const Canvas& canvas, const SDL_Rect* regions, int count, int width, int height,
          int factor);

// Takes the completion events of the frames sent out of the front of Xlib's queue of events read
// (the rest of the queue stays for SDL), without reading the connection.
void TakeCompletions();

}  // namespace kit::x11
