// The draw primitives over the software canvas: exact edges, clipping and blending. Here the
// canvas, its fills, boxes and glyphs; images are stretched in canvas_stretch.cpp and turned in
// canvas_rotate.cpp, all of them laying their pixels as canvas_ink.h says.
#include "canvas.h"

#include <algorithm>

#include "canvas_ink.h"

namespace kit {

using namespace ink;

Canvas MakeCanvas(int width, int height) {
  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.pitch = width;
  canvas.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return canvas;
}

void FillCanvas(Canvas& canvas, std::uint32_t colour) {
  for (int y = 0; y < canvas.height; ++y) {
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch];
    std::fill(row, row + canvas.width, colour & 0xFFFFFFu);
  }
}

void FillBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  const Span span = Clip(canvas, x1, y1, x2, y2);
  if (span.Empty()) return;
  const Ink ink = InkOf(blend, colour, 255);
  if (ink.alpha == 0) return;
  std::uint32_t* row = canvas.pixels.data() + static_cast<std::size_t>(span.y1) * canvas.pitch;
  const int width = span.x2 - span.x1;
  if (ink.alpha == 255 && width == 1) {
    // A column, as a part of a frame drawn anew often is: one store a row.
    for (int y = span.y1; y < span.y2; ++y, row += canvas.pitch) row[span.x1] = ink.colour;
    return;
  }
  for (int y = span.y1; y < span.y2; ++y, row += canvas.pitch) {
    if (ink.alpha == 255) {
      std::fill_n(row + span.x1, width, ink.colour);
    } else {
      for (int x = span.x1; x < span.x2; ++x) Put(row[x], ink);
    }
  }
}

void FrameBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (x1 >= x2 || y1 >= y2) return;
  // Each pixel of the frame is drawn once, so a complementing blend does not undo itself.
  FillBox(canvas, blend, x1, y1, x2, y1 + 1, colour);
  if (y2 - 1 > y1) FillBox(canvas, blend, x1, y2 - 1, x2, y2, colour);
  FillBox(canvas, blend, x1, y1 + 1, x1 + 1, y2 - 1, colour);
  if (x2 - 1 > x1) FillBox(canvas, blend, x2 - 1, y1 + 1, x2, y2 - 1, colour);
}

void DrawGlyph(Canvas& canvas, Blend blend, long long x, long long y, const std::uint16_t* rows,
               int width, std::uint32_t colour) {
  const Ink ink = InkOf(blend, colour, 255);
  const Span drawable = Drawable(canvas);
  for (int r = 0; r < 16; ++r) {
    const long long py = y + r;
    if (py < drawable.y1 || py >= drawable.y2) continue;
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(py) * canvas.pitch];
    for (int column = 0; column < width; ++column) {
      const long long px = x + column;
      if (px < drawable.x1 || px >= drawable.x2) continue;
      if (rows[r] >> (width - 1 - column) & 1) Put(row[px], ink);
    }
  }
}

}  // namespace kit
