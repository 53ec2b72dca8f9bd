// The software canvas and its draw primitives: every pixel the game shows is made here.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

namespace kit {

// The pixels x1 <= x < x2, y1 <= y < y2; empty when x1 >= x2 or y1 >= y2.
struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Empty() const { return x1 >= x2 || y1 >= y2; }
  long long Area() const {
    return Empty() ? 0 : (static_cast<long long>(x2) - x1) * (static_cast<long long>(y2) - y1);
  }
  bool operator==(const Rect&) const = default;
};

inline Rect Meet(Rect a, Rect b) {
  return {a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2,
          a.y2 < b.y2 ? a.y2 : b.y2};
}
inline bool Contains(Rect outer, Rect inner) {
  return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && inner.x2 <= outer.x2 &&
         inner.y2 <= outer.y2;
}

// Each canvas pixel is 0x00RRGGBB in a uint32_t: blue in the low byte, the top byte unused.
struct Canvas {
  int width = 0;
  int height = 0;
  int pitch = 0;  // pixels from one row to the next
  std::vector<std::uint32_t> pixels;
  // Draws touch only the pixels inside this as well: a part of a frame can be drawn again alone,
  // each pixel exactly as drawing everything makes it.
  Rect clip = {0, 0, INT_MAX, INT_MAX};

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

// Every pixel, whatever the clip.
void FillCanvas(Canvas& canvas, std::uint32_t colour);
void FillBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour);
void FrameBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour);
void StretchImage(Canvas& canvas, Blend blend, const Image& image, int x1, int y1, int x2, int y2,
                  bool transparent);
// The image resampled to width × height (both above 0) as StretchImage samples it: stretching the
// result over the same box draws the same pixels, reading its rows in place.
Image ResampleImage(const Image& image, int width, int height);
void RotateImage(Canvas& canvas, Blend blend, const Image& image, double cx, double cy,
                 double scale, double angle, bool transparent, bool mirror);
// The pixels RotateImage may touch with the same arguments (before the clip); empty when none.
Rect RotatedArea(const Canvas& canvas, const Image& image, double cx, double cy, double scale,
                 double angle);
// One glyph: `rows` holds 16 rows, the leftmost pixel in bit (width - 1). Its place may lie past
// an int's ends, as the later glyphs of a text that starts near them do.
void DrawGlyph(Canvas& canvas, Blend blend, long long x, long long y, const std::uint16_t* rows,
               int width, std::uint32_t colour);

// The alpha of an image without an alpha channel: its pure black is left out.
inline std::uint32_t KeyBlack(std::uint32_t rgb) {
  rgb &= 0xFFFFFFu;
  return rgb == 0 ? 0u : (0xFF000000u | rgb);
}

}  // namespace kit
