// Fuzz target for the font reader: each line is judged by the .hex format as written out here (a
// code point of four to six hex digits, a colon, then 32 or 64 hex digits, two or four per row,
// the leftmost pixel in the highest bit), kit::ParseGlyphLine must accept exactly the lines that
// follow it with the rows they spell, and kit::LoadFont must read the same glyphs from a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "kit/font.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "font fuzz: %s\n", what);
  __builtin_trap();
}

void CheckGlyph(std::uint32_t codepoint, const kit::Glyph& glyph) {
  if (codepoint > 0x10FFFF) Fail("a code point beyond U+10FFFF was accepted");
  if (glyph.width != 8 && glyph.width != 16) Fail("a glyph is neither 8 nor 16 wide");
  for (std::uint16_t row : glyph.rows) {
    if (glyph.width == 8 && row > 0xFF) Fail("a half-width row has bits beyond its 8 pixels");
  }
}

bool SameGlyph(const kit::Glyph& a, const kit::Glyph& b) {
  if (a.width != b.width) return false;
  for (int r = 0; r < kit::kGlyphHeight; ++r) {
    if (a.rows[r] != b.rows[r]) return false;
  }
  return true;
}

// One file per process, rewritten for each input and removed at exit. Its name is kept in an
// array, which, unlike a string, is still there when the exit handlers run.
const char* FontFile() {
  static char path[] = "/tmp/quillmoss-fuzz-font-XXXXXX";
  static const bool made = [] {
    const int fd = mkstemp(path);
    if (fd < 0) Fail("no temporary file");
    close(fd);
    std::atexit([] { std::remove(path); });
    return true;
  }();
  (void)made;
  return path;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number the hex digits spell, or -1 when one is not a hex digit.
long long HexValue(std::string_view digits) {
  long long value = 0;
  for (char c : digits) {
    if (DigitValue(c) < 0) return -1;
    value = value * 16 + DigitValue(c);
  }
  return value;
}

// What the line holds by the format, or false when it does not follow it.
bool ReadByTheFormat(std::string_view line, std::uint32_t& codepoint, kit::Glyph& glyph) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon < 4 || colon > 6) return false;
  const long long code = HexValue(line.substr(0, colon));
  if (code < 0 || code > 0x10FFFF) return false;
  const std::string_view data = line.substr(colon + 1);
  if (data.size() != 32 && data.size() != 64) return false;
  const std::size_t perRow = data.size() / kit::kGlyphHeight;
  glyph.width = static_cast<int>(perRow * 4);
  for (int row = 0; row < kit::kGlyphHeight; ++row) {
    const long long bits = HexValue(data.substr(row * perRow, perRow));
    if (bits < 0) return false;
    glyph.rows[row] = static_cast<std::uint16_t>(bits);
  }
  codepoint = static_cast<std::uint32_t>(code);
  return true;
}

// Two glyphs of the real font, row by row: "A" and the hiragana "あ".
void CheckKnownGlyphsOnce() {
  static const bool checked = [] {
    const struct {
      const char* line;
      std::uint32_t codepoint;
      int width;
      std::uint16_t rows[kit::kGlyphHeight];
    } known[] = {
        {"0041:0000000018242442427E424242420000",
         0x41,
         8,
         {0, 0, 0, 0, 0x18, 0x24, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0}},
        {"3042:00000100010001601F800200022003F806240A421282210222041C0800300000",
         0x3042,
         16,
         {0x0000, 0x0100, 0x0100, 0x0160, 0x1F80, 0x0200, 0x0220, 0x03F8, 0x0624, 0x0A42, 0x1282,
          0x2102, 0x2204, 0x1C08, 0x0030, 0x0000}},
    };
    for (const auto& k : known) {
      std::uint32_t codepoint = 0;
      kit::Glyph glyph;
      if (!kit::ParseGlyphLine(k.line, codepoint, glyph) || codepoint != k.codepoint ||
          glyph.width != k.width) {
        Fail("a known glyph line was not read as it stands");
      }
      for (int r = 0; r < kit::kGlyphHeight; ++r) {
        if (glyph.rows[r] != k.rows[r]) Fail("a known glyph's row was read wrong");
      }
    }
    return true;
  }();
  (void)checked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckKnownGlyphsOnce();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Line by line, the last good line for a code point wins, as in a file.
  std::unordered_map<std::uint32_t, kit::Glyph> expected;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::uint32_t codepoint = 0xDEADBEEF;
    kit::Glyph glyph;
    glyph.width = -1;
    const std::string_view line = text.substr(start, end - start);
    std::uint32_t formatCodepoint = 0;
    kit::Glyph formatGlyph;
    const bool follows = ReadByTheFormat(line, formatCodepoint, formatGlyph);
    if (kit::ParseGlyphLine(line, codepoint, glyph)) {
      if (!follows) Fail("a line off the format was accepted");
      CheckGlyph(codepoint, glyph);
      if (codepoint != formatCodepoint || !SameGlyph(glyph, formatGlyph)) {
        Fail("a line was read as another code point or other rows than it spells");
      }
      expected.insert_or_assign(codepoint, glyph);
    } else if (follows) {
      Fail("a line that follows the format was refused");
    } else if (codepoint != 0xDEADBEEF || glyph.width != -1) {
      Fail("a refused line changed the outputs");
    }
    start = end + 1;
  }

  std::FILE* file = std::fopen(FontFile(), "wb");
  if (file == nullptr) Fail("the temporary file cannot be written");
  if (std::fwrite(data, 1, size, file) != size) Fail("the temporary file cannot be written");
  std::fclose(file);

  kit::Font font;
  const bool loaded = kit::LoadFont(FontFile(), font);
  if (loaded != !expected.empty()) Fail("LoadFont and the lines disagree on success");
  if (!loaded) {
    if (font.loaded || !font.glyphs.empty()) Fail("a failed load changed the font");
    return 0;
  }
  if (!font.loaded) Fail("a loaded font is not marked loaded");
  if (font.glyphs.size() != expected.size()) Fail("LoadFont and the lines disagree on the count");
  for (const auto& [codepoint, glyph] : expected) {
    const kit::Glyph* found = kit::FindGlyph(font, codepoint);
    if (found == nullptr || !SameGlyph(*found, glyph)) {
      Fail("LoadFont and the lines disagree on a glyph");
    }
  }
  return 0;
}
