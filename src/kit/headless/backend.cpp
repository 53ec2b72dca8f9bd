// The headless backend: no window; Escape and quitting are scripted, a flip only counts and
// what the player is told is only kept.
#include "backend.h"

#include <string>
#include <vector>

#include "blocking_loop.h"
#include "headless.h"

namespace kit {
namespace {

struct Headless {
  bool failNextStart = false;
  bool escape = false;
  bool quit = false;
  long frames = 0;
  std::vector<std::string> told;
  std::vector<std::string> described;
  bool keysMayLeave = false;
};

Headless& State() {
  static Headless state;
  return state;
}

}  // namespace

namespace backend {

int Open(int, int, int) {
  Headless& state = State();
  if (state.failNextStart) {
    state.failNextStart = false;
    return -1;
  }
  state.frames = 0;
  state.told.clear();
  state.described.clear();
  return 0;
}

// Escape, quitting and the keyboard's leave are let go at the end of a run, so the next run
// starts afresh.
void Close() {
  State().escape = false;
  State().quit = false;
  State().keysMayLeave = false;
}
int Pump() {
  return State().quit ? 1 : 0;
}
bool EscapeHeld() {
  return State().escape;
}
void Present(const Canvas&, const Rect*, int) {
  ++State().frames;
}
// Nothing arrives from outside while it runs: the frames follow one another at once, at rest or
// not, until the game quits (a test asks for that before it runs the game).
int Run(const Game& game) {
  const auto noWait = [] {};
  return RunBlocking(game, {noWait, noWait, noWait});
}
void TellPlayer(const char* reason) {
  State().told.emplace_back(reason);
}
void Describe(const char* words) {
  State().described.emplace_back(words);
}
bool LetKeysLeave(bool) {
  return State().keysMayLeave;
}

}  // namespace backend

namespace headless {

void HoldEscape(bool held) {
  State().escape = held;
}
void RequestQuit() {
  State().quit = true;
}
void FailNextStart() {
  State().failNextStart = true;
}
long Frames() {
  return State().frames;
}
const std::vector<std::string>& ToldPlayer() {
  return State().told;
}
const std::vector<std::string>& Described() {
  return State().described;
}
void KeysMayLeave(bool may) {
  State().keysMayLeave = may;
}

}  // namespace headless
}  // namespace kit
