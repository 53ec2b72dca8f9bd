// The kit's run: the window and screen modes, Start and End over the core's parts, colour values.
#include "kit.h"

#include "backend.h"
#include "core.h"
#include "folder_lock.h"
#include "places.h"
#include "seams.h"

namespace kit {
namespace {

struct Session {
  int width = 800;
  int height = 600;
  int framesPerSecond = 60;
  bool started = false;
};

Session& State() {
  static Session state;
  return state;
}

}  // namespace

bool core::Started() {
  return State().started;
}

void SetWindowMode(bool) {}  // the kit only ever opens a window

void SetScreenMode(int width, int height, int, int refreshRate) {
  if (State().started || width <= 0 || height <= 0) return;
  State().width = width;
  State().height = height;
  if (refreshRate > 0) State().framesPerSecond = refreshRate;
}

int Start() {
  Session& state = State();
  if (state.started) return 0;
  EnterPlaces();
  if (backend::Open(state.width, state.height, state.framesPerSecond) != 0) {
    // A second start (from the menu, or a double-click) must not seem to do nothing at all.
    if (SecondCopyRefused()) TellPlayer(kSecondCopyReason);
    return -1;
  }
  state.started = true;
  core::StartFrames(state.width, state.height);
  core::ForgetImages();
  core::ForgetInput();
  core::SeedAtStart();
  return 0;
}

void End() {
  Session& state = State();
  seam::EndRun();
  if (!state.started) return;
  backend::Close();
  state.started = false;
  core::EndFrames();
  core::ForgetImages();
  core::ForgetInput();
}

void SetDrawTarget(int) {}  // the back buffer is the only target

Colour ColourOf(int red, int green, int blue) {
  const auto channel = [](int v) { return static_cast<Colour>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

int Run(const Game& game) {
  return backend::Run(game);
}

void TellPlayer(const char* reason) {
  backend::TellPlayer(reason);
}

void Describe(const char* words) {
  Session& state = State();
  if (state.started && words != nullptr) backend::Describe(words);
}

bool LetKeysLeave(bool backwards) {
  return State().started && backend::LetKeysLeave(backwards);
}

}  // namespace kit
