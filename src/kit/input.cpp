// Input: the click and key logs a backend fills and the game reads one press a frame, the
// presses the keyboard makes, and the key test with the press of Escape it must not miss.
#include <utility>

#include "backend.h"
#include "click_log.h"
#include "core.h"
#include "headless.h"
#include "kit.h"

namespace kit {
namespace {

struct Input {
  ClickLog clicks;
  bool clickFromKeys = false;  // the press ReadClick took last was logged by PressFromKeys
  KeyLog keys;
  bool escapePressed = false;  // Escape went down since the last key test of it
};

Input& State() {
  static Input input;
  return input;
}

}  // namespace

bool LogPress(int button, int x, int y) {
  return State().clicks.Push({button, x, y, false});
}

bool LogKey(int key, bool shift, bool repeat) {
  switch (key) {
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight:
    case kKeyTab:
      break;
    case kKeyEnter:
    case kKeySpace:
      // One press of Enter or Space is one click, however long it is held.
      if (repeat) return false;
      break;
    default:
      return false;
  }
  return State().keys.Push({key, shift});
}

void LogEscapePress() {
  State().escapePressed = true;
}

void core::ForgetInput() {
  Input& state = State();
  state.clicks.Clear();
  state.clickFromKeys = false;
  state.keys.Clear();
  state.escapePressed = false;
}

int PumpMessages() {
  return backend::Pump();
}

// A press since the test before counts as the key held: a tap whose press and release both
// arrive between two frames (a quick one, or one from a remote desktop or an on-screen keyboard,
// which send the two at once) ends the game as surely as a held Escape.
int KeyHeld(int key) {
  if (key != kEscapeKey) return 0;
  const bool pressed = std::exchange(State().escapePressed, false);
  return pressed || backend::EscapeHeld() ? 1 : 0;
}

int ReadClick(int* button, int* x, int* y) {
  Input& state = State();
  Click click;
  state.clickFromKeys = false;
  if (!state.clicks.Pop(click)) return -1;
  state.clickFromKeys = click.fromKeys;
  *button = click.button;
  *x = click.x;
  *y = click.y;
  return 0;
}

int ClickFromKeys() {
  return State().clickFromKeys ? 1 : 0;
}

bool PressFromKeys(int x, int y) {
  return State().clicks.Push({kButtonLeft, x, y, true});
}

int ReadKey(int* key, bool* shift) {
  TypedKey press;
  if (!State().keys.Pop(press)) return -1;
  *key = press.key;
  *shift = press.shift;
  return 0;
}

namespace headless {

bool Press(int button, int x, int y) {
  return LogPress(button, x, y);
}
int PendingClicks() {
  return State().clicks.Size();
}
bool Type(int key, bool shift, bool repeat) {
  return LogKey(key, shift, repeat);
}
int PendingKeys() {
  return State().keys.Size();
}
void TapEscape() {
  LogEscapePress();
}

}  // namespace headless
}  // namespace kit
