// Why the game ends, drawn by the kit itself: the reason broken into lines in the kit's font.
#include "message_canvas.h"

#include "core.h"

namespace kit {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr int kCellWidth = 8;

// The glyph's own width decides, 8 pixels giving 1 cell and 16 giving 2; the ASCII test is only
// for characters the font lacks. Line breaking and drawing both measure through here, so a line
// that fits in cells also fits in pixels.
int CellsOf(char32_t codepoint, const Font& font) {
  if (const Glyph* glyph = FindGlyph(font, codepoint)) return glyph->width / kCellWidth;
  return codepoint < 0x80 ? 1 : 2;
}

int CellsOf(std::u32string_view text, const Font& font) {
  int cells = 0;
  for (const char32_t codepoint : text) cells += CellsOf(codepoint, font);
  return cells;
}

// A character without a glyph leaves a blank but still moves x on by its cells, so the rest of the
// line stays where BreakIntoLines counted it.
void DrawLine(Canvas& canvas, int y, std::u32string_view line, std::uint32_t colour,
              const Font& font) {
  long long x = kMessageMargin;
  for (const char32_t codepoint : line) {
    if (const Glyph* glyph = FindGlyph(font, codepoint)) {
      DrawGlyph(canvas, Blend{}, x, y, glyph->rows, glyph->width, colour);
    }
    x += CellsOf(codepoint, font) * kCellWidth;
  }
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string decoded;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    char32_t codepoint = 0;
    char32_t least = 0;  // the smallest code point a sequence of this length may carry
    if (lead < 0x80) {
      length = 1;
      codepoint = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codepoint = lead & 0x1F;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codepoint = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codepoint = lead & 0x07;
      least = 0x10000;
    }
    // A length of 0 means the byte cannot start a character. The size check comes before the loop,
    // which reads the following bytes without checking again.
    bool whole = length > 0 && at + length <= text.size();
    for (int i = 1; whole && i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      whole = (next & 0xC0) == 0x80;
      codepoint = codepoint << 6 | (next & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range: E0 80 AF would give
    // 0x2F, below the 0x800 that three bytes must reach.
    whole = whole && codepoint >= least && codepoint <= 0x10FFFF &&
            (codepoint < 0xD800 || codepoint > 0xDFFF);
    if (whole) {
      decoded += codepoint;
      at += length;
    } else {
      decoded += kReplacementCharacter;
      // Only one byte is skipped, so a good character right after a broken one survives: E3 41
      // gives U+FFFD and then "A".
      ++at;
    }
  }
  return decoded;
}

std::vector<std::u32string> BreakIntoLines(std::u32string_view text, int columns,
                                           const Font& font) {
  // Starting with one empty line keeps lines.back() valid and gives empty text its single line.
  std::vector<std::u32string> lines(1);
  int used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t wordStart = at;
    while (wordStart < text.size() && text[wordStart] == U' ') ++wordStart;
    std::size_t wordEnd = wordStart;
    while (wordEnd < text.size() && text[wordEnd] != U' ') ++wordEnd;
    const std::u32string_view gap = text.substr(at, wordStart - at);
    const std::u32string_view word = text.substr(wordStart, wordEnd - wordStart);
    at = wordEnd;
    if (word.empty()) break;  // spaces at the end
    // On an empty line the gap is dropped, which removes spaces at the start of the text and at a
    // break.
    if (used > 0) {
      const int gapCells = static_cast<int>(gap.size());
      // With 96 columns and 90 used, a one-space gap and a 5-cell word just fit; a 6-cell word
      // starts a new line.
      if (used + gapCells + CellsOf(word, font) > columns) {
        lines.emplace_back();
        used = 0;
      } else {
        lines.back() += gap;
        used += gapCells;
      }
    }
    for (const char32_t codepoint : word) {
      const int cells = CellsOf(codepoint, font);
      // Cuts only words wider than a whole line, since others were given room above. An empty line
      // takes its first character even if that is too wide, so no blank line is added.
      if (used > 0 && used + cells > columns) {
        lines.emplace_back();
        used = 0;
      }
      lines.back() += codepoint;
      used += cells;
    }
  }
  return lines;
}

Canvas DrawMessage(const char* reason) {
  const Font& font = core::TheFont();
  const std::vector<std::u32string> lines =
      BreakIntoLines(DecodeUtf8(reason), (kMessageWidth - 2 * kMessageMargin) / kCellWidth, font);
  const int count = static_cast<int>(lines.size());
  // The reason's lines, a blank one, and the line that says how to let the message go.
  const int height = 2 * kMessageMargin + (count + 1) * kMessageLineStep + kGlyphHeight;
  Canvas canvas = MakeCanvas(kMessageWidth, height);
  FillCanvas(canvas, 0);
  for (int i = 0; i < count; ++i) {
    DrawLine(canvas, kMessageMargin + i * kMessageLineStep, lines[i], kMessageColour, font);
  }
  // Skipping one step leaves the blank line: a single-line reason is drawn at y 16 and this at 56.
  DrawLine(canvas, kMessageMargin + (count + 1) * kMessageLineStep, DecodeUtf8(kDismissLine),
           kDismissColour, font);
  return canvas;
}

}  // namespace kit
