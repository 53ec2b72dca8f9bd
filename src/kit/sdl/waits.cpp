// The loop's waits: at rest until something the game acts on arrives, while it moves until its
// next frame is due, and in the background until the window comes back; each looks at the
// window system's connection and the quit signals together.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "kit/posix/quit_signals.h"
#include "wayland_present.h"
#include "window.h"
#include "x11_present.h"

namespace kit::backend {
namespace {

using Clock = std::chrono::steady_clock;

// On Wayland SDL makes a held key's repeats itself as it reads the display, where nothing comes
// while the key is held: while an arrow or Tab is held at rest, the wait looks this often.
// Without it a held arrow moves the keyboard cursor once, until it is let go
// (RealWindow.GameOnWaylandRepeatsAHeldArrowAtRest).
constexpr int kKeyRepeatLookMillis = 10;

// Between two frames of a moving game. SDL's pump reads the X connection twice even when nothing
// came, and hands every event read through its dispatcher; what comes then is mostly the
// completion event of the frame sent before, which only the kit reads (x11_present). So on X the
// kit reads the connection itself, takes those completions out of the front of Xlib's queue of
// events read, and SDL pumps only when something else came. That costs a player's machine a
// quarter of the game's CPU while a flip runs ("SDL's pump left out between frames", in
// bench/README.md's figures of process.sh: a click every second, 0.79 of the figure before, the
// median run by run; 2,660 system calls in ten seconds against 3,660). (SDL's X11 driver reports
// a change of the focus at once, unless the video mode changed lately, which the game never does:
// RealWindow.MovingProbeSeesTheFocusGoAndComeBackWithNothingElse.)
void TakeEventsBetweenFrames() {
#if defined(SDL_VIDEO_DRIVER_X11)
  Backend& state = State();
  if (state.xDisplay != nullptr && x11::Begun()) {
    Display* display = static_cast<Display*>(state.xDisplay);
    XEventsQueued(display, QueuedAfterReading);
    x11::TakeCompletions();
    if (QLength(display) == 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  }
#endif
  TakeEvents();
}

// How long a wait at rest may last before it looks again: on Wayland, while an arrow or Tab is
// held, only until SDL may owe the game a repeat of it.
int LookAgainMillis() {
  if (State().waylandFd < 0) return -1;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (const SDL_Scancode code : {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,
                                  SDL_SCANCODE_RIGHT, SDL_SCANCODE_TAB}) {
    if (keys != nullptr && code < count && keys[code] != 0) return kKeyRepeatLookMillis;
  }
  return -1;
}

}  // namespace

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// A quit signal that arrived is a quit, as closing the window is: one that arrives at any moment,
// even just before a wait, ends the game at once.
void TakeSignals() {
  if (posix::QuitSignalCame()) State().quit = true;
}

// Waits until the window system has something to say or a quit signal arrives, at most `millis`
// (-1: for as long as it takes): above 0 when either came, 0 when the time ran out first, below
// 0 when the wait failed. The kit waits on the display's connection itself: SDL's own wait
// wakes itself on X through a second X connection, with a message to the window that can reach
// the X server after the window has been destroyed (Xlib then ends the process with an X
// error), and it sees no signal.
int WaitForTheWindowSystem(int millis) {
  Backend& state = State();
  int connection = state.waylandFd;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (state.xDisplay != nullptr) {
    Display* display = static_cast<Display*>(state.xDisplay);
    // Xlib may already hold events it read while waiting for a reply, and then the connection
    // has nothing more to say.
    if (QLength(display) > 0) return 1;
    connection = ConnectionNumber(display);
  }
#endif
  if (connection < 0) {
    // Neither X nor Wayland: SDL's own wait, for as long as it takes.
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) return -1;
    Handle(event);
    return 1;
  }
  pollfd waits[2] = {{connection, POLLIN, 0}, {state.signals, POLLIN, 0}};
  const int ready = poll(waits, state.signals >= 0 ? 2 : 1, millis);
  TakeSignals();
  if (ready < 0) return errno == EINTR ? 1 : -1;
  return ready;
}

void TakeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

// At rest every frame would be the one on show: sleep until something the game acts on arrives
// (not a move of the pointer), then run the next frame at once.
void WaitAtRest() {
  Backend& state = State();
  wayland::Settle();
  state.woken = false;
  for (;;) {
    TakeEvents();
    if (state.woken || state.quit) break;
    if (WaitForTheWindowSystem(LookAgainMillis()) < 0) SDL_Delay(kPauseAfterFailedWaitMillis);
  }
  RestartPace(state.pace, Now());
}

// While the game moves: sleep until its next frame is due (a quit signal cuts the sleep short).
// Presenting never waits for the display, so this alone keeps the pace.
void WaitForTheNextFrame() {
  Backend& state = State();
  const std::int64_t begins = NextFrameBegins(state.pace, Now());
  // A frame already late does not sleep, and so looks for a quit signal here.
  if (begins <= Now()) TakeSignals();
  for (std::int64_t left = begins - Now(); left > 0 && !state.quit; left = begins - Now()) {
    const timespec time{static_cast<time_t>(left / 1000000000),
                        static_cast<long>(left % 1000000000)};
    if (state.signals < 0) {
      nanosleep(&time, nullptr);
      TakeSignals();
      continue;
    }
    pollfd signals{state.signals, POLLIN, 0};
    if (ppoll(&signals, 1, &time, nullptr) > 0) TakeSignals();
  }
}

// In the background the whole game stands still: wait here, without spinning, for the window to
// come back or to be closed, showing the last frame again whenever the window loses it.
void StandStillInTheBackground() {
  Backend& state = State();
  TakeEventsBetweenFrames();
  state.justTaken = true;
  if (Active() || state.quit) return;
  while (!Active() && !state.quit) {
    if (state.stale && state.shown != nullptr) {
      state.rects.clear();
      Send(*state.shown);
    }
    wayland::Settle();
    if (WaitForTheWindowSystem(-1) < 0) SDL_Delay(kPauseAfterFailedWaitMillis);
    TakeEvents();
  }
  RestartPace(state.pace, Now());
}

}  // namespace kit::backend
