// Parsing of unifont .hex files (and of the web build's packed cut) into the glyph table the text
// drawing looks characters up in.
#include "font.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "system.h"

namespace kit {
namespace {

// The full unifont .hex is under 10 MiB; anything far larger is not a font.
constexpr std::size_t kMaxFontBytes = 64u * 1024u * 1024u;
// Shortest line "XXXX:" plus 32 digits, used to size the table before filling it; the longest
// "XXXXXX:" plus 64 digits and a CR: a line cut by a piece's end is kept up to this length, and
// anything longer is malformed anyway.
constexpr std::size_t kShortestLine = 4 + 1 + 32 + 1;
constexpr std::size_t kLongestLine = 6 + 1 + 64 + 1;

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

// The glyphs of a packed file (see kPackedFontMagic), in code-point order; false for a file cut
// short, a width other than 8 or 16, a code point past Unicode's, or bytes left over.
bool ParsePacked(std::string_view bytes, const std::vector<bool>* wanted,
                 std::vector<CodedGlyph>& glyphs) {
  std::size_t at = kPackedFontMagic.size();
  if (bytes.size() < at + 4) return false;
  std::uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(bytes[at + i]);
  at += 4;
  // Each glyph takes at least 2 bytes of heading and 16 of pixels.
  if (count > (bytes.size() - at) / 18) return false;

  struct Heading {
    std::uint32_t codepoint;
    int width;
  };
  std::vector<Heading> headings(count);
  std::int64_t previous = -1;
  for (Heading& heading : headings) {
    std::uint64_t gap = 0;
    for (int shift = 0;; shift += 7) {
      if (at == bytes.size() || shift > 21) return false;
      const unsigned byte = static_cast<unsigned char>(bytes[at++]);
      gap |= std::uint64_t(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    const std::int64_t codepoint = previous + 1 + std::int64_t(gap);
    if (codepoint > 0x10FFFF || at == bytes.size()) return false;
    const int width = static_cast<unsigned char>(bytes[at++]);
    if (width != 8 && width != 16) return false;
    heading = {static_cast<std::uint32_t>(codepoint), width};
    previous = codepoint;
  }

  glyphs.reserve(count);
  for (const Heading& heading : headings) {
    const std::size_t size = std::size_t(heading.width / 8) * kGlyphHeight;
    if (bytes.size() - at < size) return false;
    const auto* pixels = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    at += size;
    if (wanted != nullptr &&
        (heading.codepoint >= wanted->size() || !(*wanted)[heading.codepoint])) {
      continue;
    }
    CodedGlyph entry{heading.codepoint, Glyph{heading.width, {}}};
    for (int row = 0; row < kGlyphHeight; ++row) {
      entry.glyph.rows[row] =
          heading.width == 8
              ? pixels[row]
              : static_cast<std::uint16_t>(pixels[row] << 8 | pixels[kGlyphHeight + row]);
    }
    glyphs.push_back(entry);
  }
  return at == bytes.size();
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

bool LoadFont(const char* path, Font& font, const std::vector<bool>* wanted) {
  Font loaded;
  bool ordered = true;  // each code point above the one before, as unifont's files are
  std::string cut;      // a line begun at the end of one piece, for the next to finish
  bool cutTooLong = false;
  const auto takeLine = [&](std::string_view line) {
    std::uint32_t codepoint = 0;
    Glyph glyph;
    if (!ParseGlyphLine(line, codepoint, glyph)) return;
    if (wanted != nullptr && (codepoint >= wanted->size() || !(*wanted)[codepoint])) return;
    if (!loaded.glyphs.empty() && codepoint <= loaded.glyphs.back().codepoint) ordered = false;
    loaded.glyphs.push_back({codepoint, glyph});
  };
  std::size_t size = 0;
  bool firstPiece = true;
  bool packed = false;
  std::string packedBytes;  // a packed file, gathered whole
  try {
    const auto takePiece = [&](const char* bytes, std::size_t count) {
      if (firstPiece) {
        firstPiece = false;
        packed = std::string_view(bytes, count).starts_with(kPackedFontMagic);
      }
      if (packed) {
        packedBytes.append(bytes, count);
        return;
      }
      // Room for the whole file's lines, or for every code point wanted.
      if (loaded.glyphs.capacity() == 0) {
        std::size_t room = size / kShortestLine + 1;
        if (wanted != nullptr) {
          room = std::min(
              room, static_cast<std::size_t>(std::count(wanted->begin(), wanted->end(), true)));
        }
        loaded.glyphs.reserve(room);
      }
      const char* cursor = bytes;
      const char* const end = bytes + count;
      for (;;) {
        const char* newline =
            static_cast<const char*>(std::memchr(cursor, '\n', std::size_t(end - cursor)));
        const std::size_t length = std::size_t((newline != nullptr ? newline : end) - cursor);
        if (newline != nullptr && cut.empty() && !cutTooLong) {
          takeLine(std::string_view(cursor, length));
        } else {
          if (cut.size() + length > kLongestLine) cutTooLong = true;
          if (!cutTooLong) cut.append(cursor, length);
          if (newline == nullptr) break;
          if (!cutTooLong) takeLine(cut);
          cut.clear();
          cutTooLong = false;
        }
        cursor = newline + 1;
      }
    };
    if (!system::ReadFileInPieces(path, kMaxFontBytes, size, takePiece)) return false;
    if (packed) {
      if (!ParsePacked(packedBytes, wanted, loaded.glyphs)) return false;
    } else if (!cut.empty() && !cutTooLong) {
      takeLine(cut);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (loaded.glyphs.empty()) return false;

  if (!ordered) {
    // Of the lines for one code point the last counts: sorting keeps their order, and each run
    // of equal code points is left as its last entry.
    auto& glyphs = loaded.glyphs;
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const CodedGlyph& a, const CodedGlyph& b) {
      return a.codepoint < b.codepoint;
    });
    std::size_t kept = 0;
    for (const CodedGlyph& entry : glyphs) {
      if (kept > 0 && glyphs[kept - 1].codepoint == entry.codepoint) {
        glyphs[kept - 1] = entry;
      } else {
        glyphs[kept++] = entry;
      }
    }
    glyphs.resize(kept);
  }
  loaded.loaded = true;
  font = std::move(loaded);
  return true;
}

const Glyph* FindGlyph(const Font& font, std::uint32_t codepoint) {
  const auto found = std::lower_bound(
      font.glyphs.begin(), font.glyphs.end(), codepoint,
      [](const CodedGlyph& entry, std::uint32_t wanted) { return entry.codepoint < wanted; });
  if (found == font.glyphs.end() || found->codepoint != codepoint) return nullptr;
  return &found->glyph;
}

}  // namespace kit
