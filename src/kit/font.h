// The 16-pixel bitmap font read from a unifont .hex file, or from the packed cut of it the web
// build carries: 8 pixels wide for half-width characters, 16 for full-width ones.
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

// The packed form (tools/webdata writes it): the magic, the number of glyphs as 4 bytes (lowest
// first), then for each glyph in increasing code-point order the gap to the code point before it
// (one less than the difference; the first glyph's is its code point) as 7 bits a byte, lowest
// first, each byte but the last with its top bit set, and its width (8 or 16) as one byte; then
// the glyphs' pixels in the same order: the 16 rows' left 8 pixels, top row first, the leftmost
// pixel in the top bit, and for a 16-pixel glyph then the rows' right 8 pixels. A third smaller
// than the .hex lines once compressed, as a web host sends it.
inline constexpr std::string_view kPackedFontMagic = "QMGLYPH1";

// Reads every well-formed line of a .hex file, a piece at a time; malformed lines are skipped and,
// of two lines for one code point, the later one counts. With `wanted`, only the code points it
// holds (wanted[c] is true) are kept. A file that begins with kPackedFontMagic is read in the
// packed form, whole or not at all. False (and `font` untouched) when the file cannot be read,
// is a packed file cut short or malformed, or holds no glyph that is kept.
bool LoadFont(const char* path, Font& font, const std::vector<bool>* wanted = nullptr);

// The code point's glyph, or null when the font has none.
const Glyph* FindGlyph(const Font& font, std::uint32_t codepoint);

}  // namespace kit
