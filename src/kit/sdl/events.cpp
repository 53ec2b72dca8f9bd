// SDL's events taken in: presses and keys logged for the game, the window's size, visibility and
// focus followed.
#include <SDL.h>

#include <algorithm>

#include "kit/backend.h"
#include "kit/kit.h"
#include "kit/scale.h"
#include "window.h"

namespace kit::backend {
namespace {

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

}  // namespace

// The picture fills the window whatever its size, so presses are mapped back by the size the
// window really has, as the display reports it (not by the size asked for: the display may take
// its time, or keep another).
void FollowWindowSize(int windowWidth, int windowHeight) {
  Backend& state = State();
  if (state.width <= 0 || state.height <= 0) return;
  const int factor = std::min(windowWidth / state.width, windowHeight / state.height);
  state.factor = factor > 1 ? factor : 1;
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

bool Active() {
  const Backend& state = State();
  return state.visible && state.focus != Focus::kLost;
}

}  // namespace kit::backend
