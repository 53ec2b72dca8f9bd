// Fuzz target for the font reader: kit::ParseGlyphLine line by line and kit::LoadFont must agree.
// The input is split into lines for the one and written to a temporary file for the other.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    if (kit::ParseGlyphLine(text.substr(start, end - start), codepoint, glyph)) {
      CheckGlyph(codepoint, glyph);
      expected.insert_or_assign(codepoint, glyph);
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
  for (const auto& [codepoint, glyph] : font.glyphs) {
    const auto found = expected.find(codepoint);
    if (found == expected.end() || !SameGlyph(found->second, glyph)) {
      Fail("LoadFont and the lines disagree on a glyph");
    }
  }
  return 0;
}
