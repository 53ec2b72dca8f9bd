// The software canvas and its draw primitives: every pixel the game shows is made here.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Each canvas pixel is 0x00RRGGBB in a uint32_t: blue in the low byte, the top byte unused.
struct Canvas {
  int width = 0;
  int height = 0;
  int pitch = 0;  // pixels from one row to the next
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[y * pitch + x]; }
};

Canvas MakeCanvas(int width, int height);

// Each image pixel is 0xAARRGGBB with straight (not premultiplied) alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  bool anyTranslucent = false;  // some pixel has 0 < alpha < 255
};

// The blend in force for a draw: mode 0 draws the source, mode 10 its complement; in both the
// source is mixed over the canvas by its alpha × parameter / 255.
struct Blend {
  int mode = 0;
  int parameter = 255;
};

void FillCanvas(Canvas& canvas, std::uint32_t colour);
void FillBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour);
void FrameBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour);
void StretchImage(Canvas& canvas, Blend blend, const Image& image, int x1, int y1, int x2, int y2,
                  bool transparent);
void RotateImage(Canvas& canvas, Blend blend, const Image& image, double cx, double cy,
                 double scale, double angle, bool transparent, bool mirror);
// One glyph: `rows` holds 16 rows, the leftmost pixel in bit (width - 1).
void DrawGlyph(Canvas& canvas, Blend blend, int x, int y, const std::uint16_t* rows, int width,
               std::uint32_t colour);

// The alpha of an image without an alpha channel: its pure black is left out.
inline std::uint32_t KeyBlack(std::uint32_t rgb) {
  rgb &= 0xFFFFFFu;
  return rgb == 0 ? 0u : (0xFF000000u | rgb);
}

}  // namespace kit
