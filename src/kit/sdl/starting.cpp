// The environment SDL starts in: which video drivers it tries, the hints it is given, and the
// variables the kit sets for SDL_Init alone.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window.h"

namespace kit::backend {
namespace {

// A D-Bus address of no known kind: the D-Bus library refuses it without trying anything.
constexpr const char* kNoBus = "disabled:";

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

}  // namespace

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

int StartSdl() {
  StartingEnvironment environment;
  NameWindowsAfterTheMenuEntry(environment);
  LeaveTheDesktopAlone(environment);
  return SDL_Init(SDL_INIT_VIDEO);
}

bool RealDisplay() {
  // Without a display SDL quietly falls back to drivers that show nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "evdev") != 0;
}

}  // namespace kit::backend
