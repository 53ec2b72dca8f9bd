// The 16-pixel bitmap font read from a unifont .hex file: 8 pixels wide for half-width
// characters, 16 for full-width ones.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kit {

inline constexpr int kGlyphHeight = 16;

struct Glyph {
  int width = 0;                          // 8 or 16
  std::uint16_t rows[kGlyphHeight] = {};  // the leftmost pixel in bit (width - 1)
};

// Parses one line "XXXX:hex" of a .hex file; false for anything malformed.
bool ParseGlyphLine(std::string_view line, std::uint32_t& codepoint, Glyph& glyph);

struct CodedGlyph {
  std::uint32_t codepoint = 0;
  Glyph glyph;
};

// Kept as one array in code-point order, about 40 bytes a glyph, and looked up by halving.
struct Font {
  bool loaded = false;
  std::vector<CodedGlyph> glyphs;  // one per code point, in increasing order
};

// Reads every well-formed line of a .hex file, a piece at a time; malformed lines are skipped and,
// of two lines for one code point, the later one counts. With `wanted`, only the code points it
// holds (wanted[c] is true) are kept. False (and `font` untouched) when the file cannot be read
// or holds no glyph that is kept.
bool LoadFont(const char* path, Font& font, const std::vector<bool>* wanted = nullptr);

// The code point's glyph, or null when the font has none.
const Glyph* FindGlyph(const Font& font, std::uint32_t codepoint);

}  // namespace kit
