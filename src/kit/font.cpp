// Parsing of unifont .hex files into the glyph table the text drawing looks characters up in.
#include "font.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "system.h"

namespace kit {
namespace {

// The full unifont .hex is under 10 MiB; anything far larger is not a font.
constexpr std::size_t kMaxFontBytes = 64u * 1024u * 1024u;
// Shortest line "XXXX:" plus 32 digits, used to size the table before filling it.
constexpr std::size_t kShortestLine = 4 + 1 + 32 + 1;

// A lookup table rather than range tests: turning digits into bits is most of the load time.
constexpr std::array<signed char, 256> kHexDigits = [] {
  std::array<signed char, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    table['A' + i] = static_cast<signed char>(10 + i);
    table['a' + i] = static_cast<signed char>(10 + i);
  }
  return table;
}();

int HexDigit(char c) {
  return kHexDigits[static_cast<unsigned char>(c)];
}

}  // namespace

bool ParseGlyphLine(std::string_view line, std::uint32_t& codepoint, Glyph& glyph) {
  // Files edited on Windows keep their CR; it is the only leniency the format gets.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon < 4 || colon > 6) return false;

  std::uint32_t code = 0;
  for (std::size_t i = 0; i < colon; ++i) {
    const int digit = HexDigit(line[i]);
    if (digit < 0) return false;
    code = code << 4 | std::uint32_t(digit);
  }
  if (code > 0x10FFFF) return false;

  const std::string_view data = line.substr(colon + 1);
  Glyph parsed;
  if (data.size() == 2 * kGlyphHeight) {
    parsed.width = 8;
  } else if (data.size() == 4 * kGlyphHeight) {
    parsed.width = 16;
  } else {
    return false;
  }
  const std::size_t digitsPerRow = std::size_t(parsed.width) / 4;
  // Bad digits are gathered into one flag and checked once, keeping the loop free of branches.
  int anyBad = 0;
  const char* digits = data.data();
  for (int row = 0; row < kGlyphHeight; ++row) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < digitsPerRow; ++k) {
      const int digit = HexDigit(*digits++);
      anyBad |= digit;
      bits = bits << 4 | unsigned(digit & 0xF);
    }
    parsed.rows[row] = static_cast<std::uint16_t>(bits);
  }
  if (anyBad < 0) return false;

  codepoint = code;
  glyph = parsed;
  return true;
}

bool LoadFont(const char* path, Font& font) {
  // The file is read in one go: the whole font is parsed at start-up and line-by-line stream
  // reading costs several times the parse itself.
  std::vector<unsigned char> bytes;
  if (!system::ReadWholeFile(path, kMaxFontBytes, bytes)) return false;
  const std::size_t size = bytes.size();

  Font loaded;
  try {
    loaded.glyphs.reserve(size / kShortestLine + 1);
    const char* cursor = reinterpret_cast<const char*>(bytes.data());
    const char* const end = cursor + size;
    while (cursor < end) {
      const char* newline =
          static_cast<const char*>(std::memchr(cursor, '\n', std::size_t(end - cursor)));
      const char* lineEnd = newline != nullptr ? newline : end;
      std::uint32_t codepoint = 0;
      Glyph glyph;
      if (ParseGlyphLine(std::string_view(cursor, std::size_t(lineEnd - cursor)), codepoint,
                         glyph)) {
        loaded.glyphs.insert_or_assign(codepoint, glyph);
      }
      if (newline == nullptr) break;
      cursor = newline + 1;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (loaded.glyphs.empty()) return false;

  loaded.loaded = true;
  font = std::move(loaded);
  return true;
}

}  // namespace kit
