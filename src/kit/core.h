// What the parts of the kit's portable core share with one another; the game never sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "canvas.h"
#include "font.h"
#include "system.h"

namespace kit {
struct DrawList;
struct Op;
}  // namespace kit

namespace kit::core {

struct Frame;

// ---- The run (kit.cpp) ----
// Whether Start has opened a backend and End has not yet closed it.
bool Started();

// ---- Images and their resample cache (images.cpp) ----
// The image behind a handle, or nullptr.
const Image* FindImage(int handle);
// Every pixel of the image has full alpha.
bool OpaqueImage(int handle);
// The image as stretched to width × height: a resampled copy once that size is drawn again.
const Image& SizedImage(int handle, const Image& image, long long width, long long height);
// Lets go of every image and resampled copy.
void ForgetImages();

// ---- Text (text.cpp) ----
// The font, read at the first text.
const Font& TheFont();

// The text's glyphs one after another from (x, y), each handed to `glyph` with its left edge;
// gives the x after the last. A text that starts near an int's end runs on past it.
template <typename Visit>
long long LayOutText(long long x, std::string_view text, Visit&& glyph) {
  const Font& font = TheFont();
  for (std::uint32_t codepoint : DecodeCp932(std::string(text).c_str())) {
    const Glyph* found = FindGlyph(font, codepoint);
    if (found == nullptr) {
      x += codepoint < 0x80 ? 8 : 16;
      continue;
    }
    glyph(x, *found);
    x += found->width;
  }
  return x;
}

// ---- Input (input.cpp) ----
// Empties the click log and the key log.
void ForgetInput();

// ---- Random draws (random.cpp) ----
// Seeds the generator at Start: from the test's seed if one was given, else from the clock.
void SeedAtStart();

// ---- The frame and its draw list (frame.cpp) ----
// A fresh canvas of this size, nothing known of what is shown, the blend back to none.
void StartFrames(int width, int height);
// Lets go of the frame's draws and of what is known of the frame on show.
void EndFrames();
// The frame on show is no longer known draw for draw: the next one is drawn whole.
void ForgetShown();
// Brings the canvas up to every draw noted so far, drawing anew only the regions that changed,
// and adds them to those of the coming flip.
void Resolve();
// Draws one draw of `list` onto `canvas`.
void DrawOp(Canvas& canvas, const DrawList& list, const Op& op);
// The frame's canvas, about to be written.
Canvas& Writable(Frame& state);

}  // namespace kit::core
