// The SDL backend: one window, its mouse and keyboard, and frames shown at the display's pace.
#include "backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blocking_loop.h"
#include "click_log.h"
#include "folder_lock.h"
#include "kit.h"
#include "message_canvas.h"
#include "pace.h"
#include "posix/quit_signals.h"
#include "scale.h"
#include "wayland_present.h"
#include "x11_present.h"

namespace kit::backend {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCaption = "Quillmoss";
// After a failed wait for events the background wait tries again this much later.
constexpr int kPauseAfterFailedWaitMillis = 100;
// SDL's X11 driver holds a focus change back for 200 ms before it reports it: after the display
// has said something, the background wait looks again at least this soon.
constexpr int kFocusSettleMillis = 250;
constexpr std::int64_t kNanosPerMilli = 1000000;
// On Wayland SDL makes a held key's repeats itself as it reads the display: while an arrow or Tab
// is held at rest, the wait looks this often.
constexpr int kKeyRepeatLookMillis = 10;
// The pace of the window that shows why the game ends (it shows one picture, at rest).
constexpr int kMessageFramesPerSecond = 60;

// A D-Bus address of no known kind: the D-Bus library refuses it without trying anything.
constexpr const char* kNoBus = "disabled:";

// The status of a run whose display could not be opened (the -1 of a failed start, as the parent
// sees it), or went away.
constexpr int kNoDisplayStatus = 255;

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
  // When the window system last had something for SDL between two frames (on X).
  std::int64_t lastEventsAt = 0;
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

Backend& State() {
  static Backend state;
  return state;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Left alone, SDL tries every video driver it has, and some print to stderr as they fail (the
// Wayland client library without XDG_RUNTIME_DIR): only the window systems the session names
// are tried, unless SDL_VIDEODRIVER chooses. False when the session names none.
bool ChooseVideoDrivers() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return true;
  std::string drivers;
  if (Named("DISPLAY")) drivers = "x11";
  if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return true;
}

// The environment SDL starts in. Some of what the kit asks of SDL 2 and of the libraries under it
// has no hint and no call, only a variable of the environment, which they read while SDL_Init
// runs and not after: each is given here for that call alone, and handed back as the player had
// it (or taken away again) as soon as SDL has started. So every program the game starts (the
// desktop's dialog tool) and anything read later see the player's own settings.
class StartingEnvironment {
 public:
  StartingEnvironment() = default;
  StartingEnvironment(const StartingEnvironment&) = delete;
  StartingEnvironment& operator=(const StartingEnvironment&) = delete;
  ~StartingEnvironment() {
    for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
      if (kept->had) {
        setenv(kept->name, kept->value.c_str(), 1);
      } else {
        unsetenv(kept->name);
      }
    }
  }

  void Set(const char* name, const char* value) {
    const char* was = std::getenv(name);
    kept_.push_back({name, was != nullptr, was != nullptr ? was : ""});
    setenv(name, value, 1);
  }
  // Only where the player has not set the variable at all.
  void SetUnlessGiven(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) Set(name, value);
  }

 private:
  struct Kept {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Kept> kept_;
};

// The desktop matches a window to its menu entry, and so to its name and icon, by the window's
// class (X11) or application id (Wayland): both carry the entry's name, unless already chosen.
// SDL 2 takes either from these variables alone, as its video driver starts.
void NameWindowsAfterTheMenuEntry(StartingEnvironment& environment) {
  environment.SetUnlessGiven("SDL_VIDEO_X11_WMCLASS", QUILLMOSS_APP_ID);
  environment.SetUnlessGiven("SDL_VIDEO_WAYLAND_WMCLASS", QUILLMOSS_APP_ID);
}

// The game needs nothing from the desktop's services, and must not keep its screen saver or lock
// from starting. SDL keeps the screen saver off by default, and at start it connects to the
// D-Bus session bus; without one, the D-Bus library starts a bus of its own (dbus-launch), which
// stays running after the game and can stall the start for seconds. An address that cannot be
// reached makes it give up at once (SDL connects while it starts, and once refused never tries
// again).
void LeaveTheDesktopAlone(StartingEnvironment& environment) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!Named("DBUS_SESSION_BUS_ADDRESS")) environment.Set("DBUS_SESSION_BUS_ADDRESS", kNoBus);
  // A touch is taken as the left press SDL makes of it, and a mouse press never as a touch.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // A press that gives the window the focus counts, as it does on Windows. Without this, SDL's
  // X11 driver drops a press it reads within 10 ms of a focus change: the click a desktop hands
  // over with the focus, or any press read in one batch with the focus the pointer brought.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The game takes no typed text, so it has no use for the compose table that Xlib's input
  // method, opened by SDL's X11 driver as it starts, would otherwise read and keep (half a
  // megabyte, from whatever file the session names: a pipe there would hold the start up for
  // good). Only where SDL may start its X11 driver, which opens the method within SDL_Init: its
  // Wayland driver reads the table through xkbcommon whenever the compositor's keyboard map comes
  // in, during the start or after it, so there the table is the one the player's settings name.
  if (Named("DISPLAY")) environment.Set("XCOMPOSEFILE", "/dev/null");
}

bool RealDisplay() {
  // Without a display SDL quietly falls back to drivers that show nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "evdev") != 0;
}

// A display that goes away under the game ends it with the status of no display, and says so.
// Nothing is left to do on the display, and no save is under way: the kit's calls of SDL and
// Xlib, where the loss shows, never come during one.
[[noreturn]] void LoseTheDisplay() {
  std::fputs("quillmoss: lost the connection to the display\n", stderr);
  _exit(kNoDisplayStatus);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's own handler of a lost connection would end the process with status 1, which says the
// save failed.
int LoseTheXDisplay(Display*) {
  LoseTheDisplay();
}
#endif

// SDL makes a quit of a Wayland connection that failed (the compositor went away, or ended it).
bool WaylandConnectionFailed() {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return State().window != nullptr && SDL_GetWindowWMInfo(State().window, &info) &&
         info.subsystem == SDL_SYSWM_WAYLAND && wl_display_get_error(info.info.wl.display) != 0;
#else
  return false;
#endif
}

int Fail(const char* what) {
  std::fprintf(stderr, "quillmoss: %s\n", what);
  Close();
  return -1;
}

// The picture fills the window whatever its size, so presses are mapped back by the size the
// window really has, as the display reports it (not by the size asked for: the display may take
// its time, or keep another).
void FollowWindowSize(int windowWidth, int windowHeight) {
  Backend& state = State();
  if (state.width <= 0 || state.height <= 0) return;
  const int factor = std::min(windowWidth / state.width, windowHeight / state.height);
  state.factor = factor > 1 ? factor : 1;
}

// The game's keys by where they lie on the keyboard (SDL's scan codes), whatever its layout;
// 0 for the others.
int GameKey(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_UP:
      return kKeyUp;
    case SDL_SCANCODE_DOWN:
      return kKeyDown;
    case SDL_SCANCODE_LEFT:
      return kKeyLeft;
    case SDL_SCANCODE_RIGHT:
      return kKeyRight;
    case SDL_SCANCODE_TAB:
      return kKeyTab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return kKeyEnter;
    case SDL_SCANCODE_SPACE:
      return kKeySpace;
    default:
      return 0;
  }
}

void Handle(const SDL_Event& event) {
  Backend& state = State();
  switch (event.type) {
    case SDL_QUIT:
      if (WaylandConnectionFailed()) LoseTheDisplay();
      state.quit = true;
      break;
    case SDL_WINDOWEVENT:
      // The pointer coming or going, and the window moving, change nothing the game shows.
      if (event.window.event != SDL_WINDOWEVENT_ENTER &&
          event.window.event != SDL_WINDOWEVENT_LEAVE &&
          event.window.event != SDL_WINDOWEVENT_MOVED) {
        state.woken = true;
      }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          state.quit = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          state.visible = false;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          state.visible = true;
          state.stale = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          state.focus = Focus::kLost;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          state.focus = Focus::kGained;
          state.stale = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          FollowWindowSize(event.window.data1, event.window.data2);
          state.stale = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          state.stale = true;
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      state.stale = true;
      state.woken = true;
      break;
    // A tap on a touchscreen arrives twice: as the finger's own event, and as a left press SDL
    // makes of it (SDL_TOUCH_MOUSEID). Only the press is logged, so a tap is one left press at
    // the tap's position, as a click is.
    case SDL_MOUSEBUTTONDOWN: {
      const int button = event.button.button == SDL_BUTTON_LEFT     ? kButtonLeft
                         : event.button.button == SDL_BUTTON_RIGHT  ? kButtonRight
                         : event.button.button == SDL_BUTTON_MIDDLE ? kButtonMiddle
                                                                    : 0;
      if (button != 0) {
        LogPress(button, ToGamePixel(event.button.x, state.factor),
                 ToGamePixel(event.button.y, state.factor));
        state.woken = true;
      }
      break;
    }
    // A held key comes again at the system's repeat rate, marked as a repeat: on X11 from the
    // server's own repeats, on Wayland made by SDL at the rate the compositor asks for.
    case SDL_KEYDOWN: {
      const int key = GameKey(event.key.keysym.scancode);
      LogKey(key, (event.key.keysym.mod & KMOD_SHIFT) != 0, event.key.repeat != 0);
      // SDL's keyboard state says only whether Escape is down when the frame looks: a press let
      // go in the same batch of events would be gone by then.
      const bool escape = event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
      if (escape) LogEscapePress();
      if (key != 0 || escape) state.woken = true;
      break;
    }
  }
}

// On X11 the window itself is enlarged by the whole factor the desktop's scale allows and the
// screen's usable area holds. (On Wayland the compositor gives the window a buffer at its
// output's scale, SDL_WINDOW_ALLOW_HIGHDPI, and presses arrive in the game's own units.)
void FitToDesktopScale(int width, int height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Backend& state = State();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(state.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  const int desktop =
      DesktopScale(std::getenv("GDK_SCALE"), XResourceManagerString(info.info.x11.display));
  SDL_Rect usable;
  if (desktop == 1 ||
      SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(state.window), &usable) != 0) {
    return;
  }
  const int factor = ChooseScale(desktop, width, height, usable.w, usable.h);
  if (factor == 1) return;
  SDL_SetWindowSize(state.window, width * factor, height * factor);
  SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
#else
  static_cast<void>(width);
  static_cast<void>(height);
#endif
}

bool Active() {
  const Backend& state = State();
  return state.visible && state.focus != Focus::kLost;
}

// Notes the size in pixels of what the window shows: once it changes, the window's pixels are
// made anew and hold nothing yet, so the frame is then marked to be sent whole.
void FollowPixelSize(int width, int height) {
  Backend& state = State();
  if (width != state.surfaceWidth || height != state.surfaceHeight) {
    state.surfaceWidth = width;
    state.surfaceHeight = height;
    state.stale = true;
  }
}

// The window's own pixels, or nullptr where it has none.
SDL_Surface* WindowPixels() {
  SDL_Surface* surface = SDL_GetWindowSurface(State().window);
  if (surface != nullptr) FollowPixelSize(surface->w, surface->h);
  return surface;
}

// Copies one region of the canvas into the window's pixels, each game pixel a factor×factor block
// at the top left, and gives back the window's region it became.
SDL_Rect EnlargeInto(SDL_Surface* surface, const Canvas& canvas, const SDL_Rect& r, int factor) {
  Backend& state = State();
  const std::uint32_t* from =
      canvas.pixels.data() + static_cast<std::size_t>(r.y) * canvas.pitch + r.x;
  const SDL_Rect to{r.x * factor, r.y * factor, r.w * factor, r.h * factor};
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(to.y) * surface->pitch +
                 static_cast<std::ptrdiff_t>(to.x) * surface->format->BytesPerPixel;
  // The canvas's own layout: X's usual 24-bit visual, where the top byte is not looked at.
  const Uint32 kind = surface->format->format;
  if (kind == SDL_PIXELFORMAT_RGB888 || kind == SDL_PIXELFORMAT_ARGB8888) {
    CopyEnlarged(from, canvas.pitch, reinterpret_cast<std::uint32_t*>(pixels),
                 surface->pitch / static_cast<int>(sizeof(std::uint32_t)), r.w, r.h, factor);
  } else {
    state.converted.resize(static_cast<std::size_t>(to.w) * to.h);
    CopyEnlarged(from, canvas.pitch, state.converted.data(), to.w, r.w, r.h, factor);
    SDL_ConvertPixels(to.w, to.h, SDL_PIXELFORMAT_RGB888, state.converted.data(),
                      to.w * static_cast<int>(sizeof(std::uint32_t)), kind, pixels, surface->pitch);
  }
  return to;
}

// Sends the window the regions in state.rects of `canvas`, or all of it when the window lost what
// it showed.
void Send(const Canvas& canvas) {
  Backend& state = State();
  state.shown = &canvas;
  const SDL_Rect whole{0, 0, canvas.width, canvas.height};
  if (state.renderer == nullptr) {
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
    if (wayland::Begun() || x11::Begun()) {
      SDL_GetWindowSizeInPixels(state.window, &width, &height);
      FollowPixelSize(width, height);
    } else {
      surface = WindowPixels();
      if (surface == nullptr) return;
      width = surface->w;
      height = surface->h;
    }
    if (state.stale) state.rects.assign(1, whole);
    if (state.rects.empty() && !wayland::Begun()) return;
    const int factor = std::max(1, std::min(width / canvas.width, height / canvas.height));
    // A window made smaller than the game shows its top left part.
    const SDL_Rect seen{0, 0, std::min(canvas.width, width / factor),
                        std::min(canvas.height, height / factor)};
    std::size_t sent = 0;
    for (const SDL_Rect r : state.rects) {
      if (SDL_IntersectRect(&r, &seen, &state.rects[sent])) ++sent;
    }
    if (wayland::Begun()) {
      // Even a frame the same as the one before lets a frame that waited for a buffer go out.
      int units = 0;
      SDL_GetWindowSize(state.window, &units, nullptr);
      wayland::Show(canvas, state.rects.data(), static_cast<int>(sent), width, height, factor,
                    units);
    } else if (x11::Begun()) {
      if (!x11::Show(canvas, state.rects.data(), static_cast<int>(sent), width, height, factor)) {
        // No image of the window's size could be made: the window's own pixels from now on.
        x11::End();
        state.stale = true;
        Send(canvas);
        return;
      }
    } else {
      for (std::size_t i = 0; i < sent; ++i) {
        state.rects[i] = EnlargeInto(surface, canvas, state.rects[i], factor);
      }
      if (sent > 0) {
        SDL_UpdateWindowSurfaceRects(state.window, state.rects.data(), static_cast<int>(sent));
      }
    }
  } else {
    if (state.stale) state.rects.assign(1, whole);
    if (state.rects.empty()) return;
    // Only the changed regions are uploaded; SDL's software renderer then sends the window whole.
    for (const SDL_Rect& r : state.rects) {
      SDL_UpdateTexture(state.texture, &r,
                        canvas.pixels.data() + static_cast<std::size_t>(r.y) * canvas.pitch + r.x,
                        canvas.pitch * static_cast<int>(sizeof(canvas.pixels[0])));
    }
    SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
  }
  state.stale = false;
}

// The window's X connection, or nullptr when it is not on X.
void* XDisplayOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    return info.info.x11.display;
  }
#else
  (void)window;
#endif
  return nullptr;
}

// On X the kit presents through a shared-memory image of its own where the server offers one.
void PresentOnX(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    x11::Begin(info.info.x11.display, info.info.x11.window);
  }
#else
  (void)window;
#endif
}

// On Wayland SDL 2.26 gives a window no pixels of its own, so the kit presents through
// shared-memory buffers of its own on the window's surface.
void PresentOnWayland(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
    wayland::Begin(info.info.wl.display, info.info.wl.surface);
  }
#else
  (void)window;
#endif
}

// The window's Wayland connection, or -1 when it is not on Wayland.
int WaylandFdOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
    return wl_display_get_fd(info.info.wl.display);
  }
#else
  (void)window;
#endif
  return -1;
}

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
    if (QLength(display) > 0) {
      state.lastEventsAt = Now();
      return 1;
    }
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
  if (ready > 0) state.lastEventsAt = Now();
  return ready;
}

void TakeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

// Between two frames of a moving game. SDL's pump reads the X connection twice even when nothing
// came, and hands every event read through its dispatcher; what comes then is mostly the
// completion event of the frame sent before, which only the kit reads (x11_present). So on X the
// kit reads the connection itself, and SDL pumps only when something else came, or came lately
// (its X11 driver may hold a focus change back for a while after the event).
void TakeEventsBetweenFrames() {
#if defined(SDL_VIDEO_DRIVER_X11)
  Backend& state = State();
  if (state.xDisplay != nullptr && x11::Begun()) {
    Display* display = static_cast<Display*>(state.xDisplay);
    XEventsQueued(display, QueuedAfterReading);
    x11::TakeCompletions();
    const std::int64_t now = Now();
    if (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      state.lastEventsAt = now;
    } else if (now - state.lastEventsAt >= kFocusSettleMillis * kNanosPerMilli) {
      return;
    }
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
  int millis = kFocusSettleMillis;
  while (!Active() && !state.quit) {
    if (state.stale && state.shown != nullptr) {
      state.rects.clear();
      Send(*state.shown);
    }
    wayland::Settle();
    const int woke = WaitForTheWindowSystem(millis);
    if (woke < 0) SDL_Delay(kPauseAfterFailedWaitMillis);
    millis = woke > 0 ? kFocusSettleMillis : -1;
    TakeEvents();
  }
  RestartPace(state.pace, Now());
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
  int started = 0;
  {
    StartingEnvironment environment;
    NameWindowsAfterTheMenuEntry(environment);
    LeaveTheDesktopAlone(environment);
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) {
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
  // made without OpenGL where that can be done (see wayland_present.h), else as elsewhere.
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
