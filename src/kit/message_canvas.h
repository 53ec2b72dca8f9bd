// Why the game ends, drawn by the kit itself: for a window backend where no system message box
// can show (on Wayland SDL 2's box is the zenity program, which may not be installed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "font.h"

namespace kit {

// The picture: 800 pixels wide and as tall as its text. The reason's lines start 16 pixels in
// from the left and the top, one every 20 pixels, in white on black; one line below the last
// comes kDismissLine, in grey.
inline constexpr int kMessageWidth = 800;
inline constexpr int kMessageMargin = 16;
inline constexpr int kMessageLineStep = 20;
inline constexpr std::uint32_t kMessageColour = 0xFFFFFF;
inline constexpr std::uint32_t kDismissColour = 0xA0A0A0;
inline constexpr const char* kDismissLine = "Click or press a key to close this message.";

// The code points of UTF-8 text; each byte that does not belong to a well-formed character (a
// file name in another encoding) becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The text in lines of at most `columns` half-width cells, a character whose glyph in `font` is 16
// pixels wide (or, without a glyph, any beyond ASCII) taking two. Lines break at spaces, and the
// spaces at a break, at the start and at the end go; a word longer than a line is cut where the
// line is full. Always one line at least.
std::vector<std::u32string> BreakIntoLines(std::u32string_view text, int columns, const Font& font);

// `reason` (UTF-8) laid out as above in the kit's font.
Canvas DrawMessage(const char* reason);

}  // namespace kit
