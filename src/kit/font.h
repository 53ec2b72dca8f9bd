// The 16-pixel bitmap font read from a unifont .hex file: 8 pixels wide for half-width
// characters, 16 for full-width ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kit {

inline constexpr int kGlyphHeight = 16;

struct Glyph {
  int width = 0;                          // 8 or 16
  std::uint16_t rows[kGlyphHeight] = {};  // the leftmost pixel in bit (width - 1)
};

// Parses one line "XXXX:hex" of a .hex file; false for anything malformed.
bool ParseGlyphLine(std::string_view line, std::uint32_t& codepoint, Glyph& glyph);

struct Font {
  bool loaded = false;
  std::unordered_map<std::uint32_t, Glyph> glyphs;
};

// Reads every well-formed line of a .hex file; malformed lines are skipped. False when the file
// cannot be read or holds no glyph.
bool LoadFont(const char* path, Font& font);

}  // namespace kit
