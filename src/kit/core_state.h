// What each part of the kit's portable core keeps: its own file works on it, and the headless
// kit (headless/look.cpp) looks at it for tests and tools. The game never sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "click_log.h"
#include "draw_list.h"
#include "font.h"
#include "random.h"
#include "system.h"

namespace kit::core {

// ---- Input (input.cpp) ----
struct Input {
  ClickLog clicks;
  bool clickFromKeys = false;  // the press ReadClick took last was logged by PressFromKeys
  KeyLog keys;
  bool escapePressed = false;  // Escape went down since the last key test of it
};

inline Input& TheInput() {
  static Input input;
  return input;
}

// ---- Random draws (random.cpp) ----
inline Random& TheGenerator() {
  static Random random;
  return random;
}

// ---- Images and their resample cache (images.cpp) ----
struct Resampled {
  int image, width, height;
  Image pixels;  // empty until the size is drawn a second time
  std::uint64_t used;
};

struct Images {
  std::vector<Image> images;
  std::vector<bool> opaque;  // every pixel of the image has full alpha
  std::vector<Resampled> resampled;
  std::uint64_t drawsResampled = 0;
};

inline Images& TheImages() {
  static Images state;
  return state;
}

// ---- Text (text.cpp) ----
struct Text {
  std::string fontFile = system::DefaultFontFile();
  bool fontTried = false;
  Font font;
};

inline Text& TheText() {
  static Text state;
  return state;
}

// ---- The frame and its draw list (frame.cpp) ----
struct Frame {
  // Draws are only noted in `frame` until a flip (or a test's look at the canvas) needs them.
  DrawList frame;
  DrawList shown;
  bool shownKnown = false;
  // While a frame that started with a clear repeats `shown` draw for draw, its draws are only
  // counted, not noted: `frame` holds nothing, and the first `matched` ops of `shown` (and its
  // first `matchedText` characters) stand for it.
  bool matching = false;
  std::size_t matched = 0;
  std::size_t matchedText = 0;
  std::vector<Rect> changed;  // the regions drawn anew since the last flip
  Blend blend;
  Blend flipBlend;  // the blend in force at the last flip
  bool sameFrame = false;
  // While the canvas's pixels are lent by the backend: called before they are written.
  void (*beforeWriting)() = nullptr;
  // The canvas holds the pixels of `shown` (when known) and then of every draw resolved since.
  Canvas canvas = MakeCanvas(800, 600);
};

// Called by every draw: kept inline.
[[gnu::always_inline]] inline Frame& TheFrame() {
  static Frame state;
  return state;
}

}  // namespace kit::core
