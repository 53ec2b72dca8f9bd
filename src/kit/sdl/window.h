// What the files of the SDL backend share: the window's state, and the steps each file gives the
// others. The backend's files: backend.cpp (opening and closing the window, the pump, telling the
// player), starting.cpp (the environment SDL starts in), events.cpp (SDL's events taken in),
// show.cpp (frames sent to the window) and waits.cpp (the loop's waits).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <vector>

#include "kit/canvas.h"
#include "kit/pace.h"

namespace kit::backend {

inline constexpr const char* kCaption = "Quillmoss";
// After a failed wait for events the background wait tries again this much later.
inline constexpr int kPauseAfterFailedWaitMillis = 100;

enum class Focus { kUnknown, kGained, kLost };

struct Backend {
  SDL_Window* window = nullptr;
  // On X the frames go into a shared-memory image of the kit's own (x11_present) or, where the
  // server offers none, the window's own pixels (SDL_GetWindowSurface); on Wayland into
  // shared-memory buffers of the kit's own (wayland_present); only the changed regions enlarged
  // and sent. Elsewhere (and only there) through a software renderer and its texture.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Cursor* cursor = nullptr;
  bool quit = false;
  bool mapped = false;  // shown at last once the first frame is ready
  int factor = 1;       // window units per game pixel along each side, as presses arrive
  int width = 0;        // the game's size, in game pixels
  int height = 0;
  bool visible = true;  // shown and not minimised
  // A display without a window manager never reports focus: until it is reported, a visible
  // window counts as active.
  Focus focus = Focus::kUnknown;
  void* xDisplay = nullptr;  // the window's X connection, when it is on X
  int waylandFd = -1;        // the window's Wayland connection, when it is on Wayland
  // Readable once a quit signal has come (posix/quit_signals.h), so that every wait sees it.
  int signals = -1;
  Pace pace;
  // The loop took the window system's events just before the frame began (standing still in the
  // background or not): the frame's own pump then has nothing new to take.
  bool justTaken = false;
  // Something the game acts on arrived while it waited: a press, a key, a quit, a change of the
  // window. (The pointer's moves, the releases and other keys do not count.)
  bool woken = false;
  // Whether the window has lost the frame on show since it was sent (uncovered, restored, or
  // its renderer reset) and must be sent it whole again.
  bool stale = true;
  int surfaceWidth = 0;  // the size of the window's own pixels when last drawn into
  int surfaceHeight = 0;
  std::vector<SDL_Rect> rects;
  std::vector<std::uint32_t> converted;  // a region on its way into window pixels of another kind
  const Canvas* shown = nullptr;         // the frame on show, held by the kit
};

inline Backend& State() {
  static Backend state;
  return state;
}

// ---- Opening and closing (backend.cpp) ----

// Ends the game with the status of no display, saying so: the display went away under it.
[[noreturn]] void LoseTheDisplay();
// SDL makes a quit of a Wayland connection that failed (the compositor went away, or ended it).
bool WaylandConnectionFailed();

// ---- The environment SDL starts in (starting.cpp) ----

// Whether the environment variable is set to something.
bool Named(const char* variable);
// Only the window systems the session names are tried, unless SDL_VIDEODRIVER chooses; false
// when the session names none.
bool ChooseVideoDrivers();
// SDL_Init of the video, in the environment the kit gives SDL for that call alone; SDL_Init's
// answer.
int StartSdl();
// Whether SDL found a display that shows something (not one of its drivers that show nothing).
bool RealDisplay();

// ---- Events (events.cpp) ----

// Presses are mapped back to game pixels by the window's size as the display reports it.
void FollowWindowSize(int windowWidth, int windowHeight);
// Takes one of SDL's events in: presses and keys logged, the window's state followed.
void Handle(const SDL_Event& event);
// Shown and not known to be without the focus: the game runs its frames.
bool Active();

// ---- Frames sent to the window (show.cpp) ----

// On X11 the window enlarged by the desktop's scale, where the screen holds it.
void FitToDesktopScale(int width, int height);
// The window's own pixels, or nullptr where it has none.
SDL_Surface* WindowPixels();
// Sends the window the regions in State().rects of `canvas`, or all of it when the window lost
// what it showed.
void Send(const Canvas& canvas);
// Whether the window is on `subsystem`, its handles there in `info`.
bool WindowOn(SDL_Window* window, SDL_SYSWM_TYPE subsystem, SDL_SysWMinfo& info);
// The window's X connection, or nullptr when it is not on X.
void* XDisplayOf(SDL_Window* window);
// Presenting through a shared-memory image on X, or shared-memory buffers on Wayland, where the
// display offers them.
void PresentOnX(SDL_Window* window);
void PresentOnWayland(SDL_Window* window);
// The window's Wayland connection, or -1 when it is not on Wayland.
int WaylandFdOf(SDL_Window* window);

// ---- The loop's waits (waits.cpp) ----

// The steady clock, in nanoseconds.
std::int64_t Now();
// A quit signal that came is a quit.
void TakeSignals();
// Waits for the window system or a quit signal, at most `millis` (-1: for as long as it takes):
// above 0 when either came, 0 when the time ran out, below 0 when the wait failed.
int WaitForTheWindowSystem(int millis);
// Takes every event SDL has.
void TakeEvents();
void WaitAtRest();
void WaitForTheNextFrame();
void StandStillInTheBackground();

}  // namespace kit::backend
