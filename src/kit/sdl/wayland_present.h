// Frames shown on a Wayland window through shared-memory buffers, without OpenGL.
#pragma once

#include <SDL_rect.h>

#include "kit/canvas.h"

struct wl_display;
struct wl_surface;

namespace kit::wayland {

// Begins presenting into the window's surface on its display; false (and nothing kept) when the
// display offers no shared memory.
bool Begin(wl_display* display, wl_surface* surface);
// Lets go of the buffers; before the window and its display go.
void End();
bool Begun();

// Shows `canvas` in a buffer of width×height pixels, each game pixel a factor×factor block at the
// top left: the `count` regions in `regions` (game pixels, inside what the buffer shows) changed
// since the frame asked for before. The window is `units` of its own units wide (width pixels).
// While the display holds the buffer the frame waits, and goes out with the next one asked for
// (or at Settle); the canvas must stay until then.
void Show(const Canvas& canvas, const SDL_Rect* regions, int count, int width, int height,
          int factor, int units);
// Sends the frame still waiting for a buffer, if any, waiting for the display as long as that
// takes (boundedly): before the game sleeps until something happens.
void Settle();

}  // namespace kit::wayland
