// What tests and tools see of the kit's parts and do to them: the press logs, the canvas and the
// frame on show, the images, the font.
#include "kit/backend.h"
#include "kit/canvas.h"
#include "kit/core.h"
#include "kit/core_state.h"
#include "kit/draw_list.h"
#include "kit/headless.h"
#include "kit/system.h"

namespace kit::headless {

// ---- Input ----

bool Press(int button, int x, int y) {
  return LogPress(button, x, y);
}
int PendingClicks() {
  return core::TheInput().clicks.Size();
}
bool Type(int key, bool shift, bool repeat) {
  return LogKey(key, shift, repeat);
}
int PendingKeys() {
  return core::TheInput().keys.Size();
}
void TapEscape() {
  LogEscapePress();
}

// ---- The frame ----

const Canvas& Screen() {
  core::Resolve();
  return core::TheFrame().canvas;
}

bool RedrawShown(Canvas& canvas) {
  core::Resolve();
  const core::Frame& state = core::TheFrame();
  if (!state.shownKnown) return false;
  if (canvas.width != state.canvas.width || canvas.height != state.canvas.height) {
    canvas = MakeCanvas(state.canvas.width, state.canvas.height);
  }
  canvas.clip = Canvas{}.clip;
  FillCanvas(canvas, 0);
  for (const Op& op : state.shown.ops) core::DrawOp(canvas, state.shown, op);
  return true;
}

Canvas& MutableScreen() {
  core::Resolve();
  core::Frame& state = core::TheFrame();
  // The caller may change any pixel: the next frame is drawn whole.
  core::ForgetShown();
  state.changed.push_back({0, 0, state.canvas.width, state.canvas.height});
  return core::Writable(state);
}

int BlendMode() {
  return core::TheFrame().blend.mode;
}

bool SaveScreenshot(const char* path) {
  return WriteCanvasPng(path, core::TheFrame().canvas);
}

// ---- Images ----

int LoadedImages() {
  return static_cast<int>(core::TheImages().images.size());
}
const Image* ImageOf(int handle) {
  return core::FindImage(handle);
}
std::size_t ResampledBytes() {
  std::size_t bytes = 0;
  for (const auto& entry : core::TheImages().resampled)
    bytes += entry.pixels.argb.size() * sizeof(std::uint32_t);
  return bytes;
}

// ---- Text ----

void UseFontFile(const char* path) {
  core::Text& state = core::TheText();
  state.fontFile = path != nullptr ? path : system::DefaultFontFile();
  state.fontTried = false;
  state.font = Font{};
  core::ForgetShown();  // texts already shown were drawn in the other font
}

std::size_t FontGlyphs() {
  return core::TheFont().glyphs.size();
}

}  // namespace kit::headless
