// The SDL backend: one window, its mouse and keyboard, and frames shown at the display's pace.
// Here the window is opened and closed, the frame's pump and presenting begin, and the player is
// told why the game ends; window.h names the backend's other files.
#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

#include <cstdio>
#include <cstring>

#include "kit/backend.h"
#include "kit/blocking_loop.h"
#include "kit/kit.h"
#include "kit/message_canvas.h"
#include "kit/pace.h"
#include "kit/posix/quit_signals.h"
#include "kit/system.h"
#include "wayland_present.h"
#include "wayland_window.h"
#include "window.h"
#include "x11_present.h"

namespace kit::backend {
namespace {

// The pace of the window that shows why the game ends (it shows one picture, at rest).
constexpr int kMessageFramesPerSecond = 60;

// The status of a run whose display could not be opened (the -1 of a failed start, as the parent
// sees it), or went away.
constexpr int kNoDisplayStatus = 255;

}  // namespace

// A display that goes away under the game ends it with the status of no display, and says so.
// Nothing is left to do on the display, and no save is under way: the kit's calls of SDL and
// Xlib, where the loss shows, never come during one.
[[noreturn]] void LoseTheDisplay() {
  std::fputs("quillmoss: lost the connection to the display\n", stderr);
  _exit(kNoDisplayStatus);
}

// SDL makes a quit of a Wayland connection that failed (the compositor went away, or ended it).
bool WaylandConnectionFailed() {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  return WindowOn(State().window, SDL_SYSWM_WAYLAND, info) &&
         wl_display_get_error(info.info.wl.display) != 0;
#else
  return false;
#endif
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's own handler of a lost connection would end the process with status 1, which says the
// save failed.
int LoseTheXDisplay(Display*) {
  LoseTheDisplay();
}
#endif

int Fail(const char* what) {
  std::fprintf(stderr, "quillmoss: %s\n", what);
  Close();
  return -1;
}

}  // namespace

// Open, or where `lock` is false a window that takes no lock against a second copy (the reason's,
// shown when no box can show).
static int OpenWindow(int width, int height, int framesPerSecond, bool lock) {
  Backend& state = State();
  state = Backend{};
  state.pace = MakePace(framesPerSecond, Now());
  posix::HandleQuitSignals();
  state.signals = posix::QuitSignalDescriptor();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (lock && !LockAgainstASecondCopy()) {
    return Fail("another copy of the game is already running in this folder");
  }
  if (!ChooseVideoDrivers()) {
    return Fail("cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  // Every pixel is drawn by the kit's own canvas, so presenting is one copy into the window:
  // the window's own pixels on X, shared-memory buffers of the kit's own on Wayland (or, where
  // there are neither, SDL's software renderer) do that without loading an OpenGL driver (on a
  // machine without a GPU, Mesa's llvmpipe alone maps some 85 MB). None waits for the vertical
  // blank; Present keeps the display's pace itself.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (StartSdl() != 0) {
    std::fprintf(stderr, "quillmoss: cannot open a display: %s\n", SDL_GetError());
    UnlockWorkingFolder();
    return -1;
  }
  if (!RealDisplay()) return Fail("cannot open a display (is DISPLAY set?)");
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL sets no handler of its own for it, and Xlib keeps this one for every connection.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetIOErrorHandler(LoseTheXDisplay);
#endif
  // Hidden until the first frame is ready (Present), so the window never shows empty. On Wayland
  // made without OpenGL where that can be done (see wayland_window.h), else as elsewhere.
  constexpr Uint32 kFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0) {
    state.window = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, kFlags | wayland::WithoutOpenGL());
    wayland::WindowMade();
  }
  if (state.window == nullptr) {
    state.window = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, kFlags);
  }
  if (state.window == nullptr) return Fail(SDL_GetError());
  state.width = width;
  state.height = height;
  FitToDesktopScale(width, height);
  int windowWidth = width, windowHeight = height;
  SDL_GetWindowSize(state.window, &windowWidth, &windowHeight);
  FollowWindowSize(windowWidth, windowHeight);
  // The game ignores the pointer's moves: left out of the queue, they never wake a waiting loop.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  state.xDisplay = XDisplayOf(state.window);
  if (state.xDisplay == nullptr) {
    state.waylandFd = WaylandFdOf(state.window);
    PresentOnWayland(state.window);
  } else {
    PresentOnX(state.window);
  }
  if (!wayland::Begun() && !x11::Begun() &&
      (state.xDisplay == nullptr || WindowPixels() == nullptr)) {
    state.renderer = SDL_CreateRenderer(state.window, -1, 0);
    if (state.renderer == nullptr) return Fail(SDL_GetError());
    state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
    if (state.texture == nullptr) return Fail(SDL_GetError());
    // Enlarged, every game pixel is a solid block: never filtered.
    SDL_SetTextureScaleMode(state.texture, SDL_ScaleModeNearest);
  }
  state.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (state.cursor != nullptr) SDL_SetCursor(state.cursor);
  SDL_ShowCursor(SDL_ENABLE);
  return 0;
}

int Open(int width, int height, int framesPerSecond) {
  return OpenWindow(width, height, framesPerSecond, true);
}

void Close() {
  Backend& state = State();
  wayland::End();
  x11::End();
  if (state.texture != nullptr) SDL_DestroyTexture(state.texture);
  if (state.renderer != nullptr) SDL_DestroyRenderer(state.renderer);
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  if (state.cursor != nullptr) SDL_FreeCursor(state.cursor);
  state.texture = nullptr;
  state.renderer = nullptr;
  state.window = nullptr;
  state.cursor = nullptr;
  SDL_Quit();
  UnlockWorkingFolder();
}

int Pump() {
  Backend& state = State();
  // Between frames the loop's last look at the window system was the one just before this
  // pump, and every wait looks for quit signals: SDL's pump, a few reads of the X connection, and
  // the signals' read are done once a frame, not twice.
  if (state.justTaken) {
    state.justTaken = false;
  } else {
    TakeEvents();
    TakeSignals();
  }
  return state.quit ? 1 : 0;
}

bool EscapeHeld() {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return keys != nullptr && SDL_SCANCODE_ESCAPE < count && keys[SDL_SCANCODE_ESCAPE] != 0;
}

void Present(const Canvas& canvas, const Rect* changed, int count) {
  Backend& state = State();
  if (state.window == nullptr) return;
  if (!state.mapped) {
    SDL_ShowWindow(state.window);  // on X11 this returns once the window is mapped
    state.mapped = true;
    state.stale = true;
  }
  state.rects.clear();
  if (!state.stale) {
    for (int i = 0; i < count; ++i) {
      const Rect& r = changed[i];
      if (!r.Empty()) state.rects.push_back({r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1});
    }
  }
  // A frame the same as the one on show is not sent at all.
  Send(canvas);
}

namespace {

// The reason in a window of the game's own, shown again whenever the window loses it, until the
// player lets it go: a press of a mouse button or of a key, or the window closed (or a quit
// signal).
void ShowInAWindow(const char* reason) {
  const Canvas message = DrawMessage(reason);
  if (OpenWindow(message.width, message.height, kMessageFramesPerSecond, false) != 0) return;
  Backend& state = State();
  // Never drawn straight into an image of the window's: that is for the game's own canvas.
  x11::End();
  Present(message, nullptr, 0);
  while (!state.quit) {
    SDL_Event event;
    while (!state.quit && SDL_PollEvent(&event)) {
      if (event.type == SDL_MOUSEBUTTONDOWN || (event.type == SDL_KEYDOWN && !event.key.repeat)) {
        state.quit = true;
      } else {
        Handle(event);
      }
    }
    if (state.quit) break;
    if (state.stale) {
      state.rects.clear();
      Send(message);
    }
    wayland::Settle();
    if (WaitForTheWindowSystem(-1) < 0) SDL_Delay(kPauseAfterFailedWaitMillis);
  }
  Close();
}

}  // namespace

// SDL's box is a window of its own on X11, and the desktop's dialog tool zenity on Wayland;
// without a display it would only fail. Where it cannot show (no zenity on a Wayland desktop, or
// an X server without the fonts it is drawn in), the reason shows in the game's own window.
// Either is shown from a process of its own, which a quit signal ends with all it started: SDL
// waits for its box's process, which the signal could not reach.
void TellPlayer(const char* reason) {
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return;
  posix::ShowApart(
      [](const char* sentence) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaption, sentence, nullptr) == 0) {
          return;
        }
        if (State().window == nullptr) ShowInAWindow(sentence);
      },
      reason);
}

// The window has no screen reader's text to keep, and nothing beyond the game to Tab to.
void Describe(const char*) {}
bool LetKeysLeave(bool) {
  return false;
}

int Run(const Game& game) {
  // From the first thing the run does (the save folder made, its failure said on stderr).
  posix::HandleQuitSignals();
  return RunBlocking(game, {WaitAtRest, WaitForTheNextFrame, StandStillInTheBackground});
}

}  // namespace kit::backend
