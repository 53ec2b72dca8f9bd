// The picture the game's own window must show when it tells why it ends without a message box,
// glyph for glyph from the font file: raw 8-bit RGB rows, 800 pixels wide, black, each line's
// first glyph 16 pixels in from the left, the reason's lines 20 pixels apart from 16 down in
// white, a blank line, then "Click or press a key to close this message." in grey (a0a0a0), and
// 16 pixels below it. Usage: message_frame FONT OUT LINE... (each LINE one line of the reason, in
// ASCII). Exits 2 on bad arguments, a font without one of the characters or an unwritable file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/font.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: message_frame FONT OUT LINE...\n");
    return 2;
  }
  kit::Font font;
  if (!kit::LoadFont(argv[1], font)) {
    std::fprintf(stderr, "message_frame: cannot read the font %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> lines(argv + 3, argv + argc);
  const int reasonLines = static_cast<int>(lines.size());
  lines.push_back("");
  lines.push_back("Click or press a key to close this message.");
  const int width = 800;
  const int height = 16 + 20 * (reasonLines + 1) + 16 + 16;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const std::uint32_t colour = i < reasonLines ? 0xFFFFFF : 0xA0A0A0;
    const int top = 16 + 20 * i;
    for (std::size_t c = 0; c < lines[i].size(); ++c) {
      const kit::Glyph* glyph = kit::FindGlyph(font, static_cast<unsigned char>(lines[i][c]));
      if (glyph == nullptr || glyph->width != 8 || 16 + 8 * (static_cast<int>(c) + 1) > width) {
        std::fprintf(stderr, "message_frame: no 8-pixel glyph for '%c' in line %d\n", lines[i][c],
                     i + 1);
        return 2;
      }
      for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 8; ++column) {
          if ((glyph->rows[row] >> (7 - column) & 1) != 0) {
            pixels[static_cast<std::size_t>(top + row) * width + 16 + 8 * c + column] = colour;
          }
        }
      }
    }
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 2;
  for (const std::uint32_t pixel : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                  static_cast<unsigned char>(pixel >> 8),
                                  static_cast<unsigned char>(pixel)};
    std::fwrite(rgb, 1, 3, out);
  }
  return std::fclose(out) == 0 ? 0 : 2;
}
