// The draw primitives over the software canvas: exact edges, clipping and blending.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// (value + 127) / 255 without a division, exact for every value 0..255 * 255.
inline std::uint32_t Div255(std::uint32_t value) {
  value += 128;
  return (value + (value >> 8)) >> 8;
}

// Mixes `source` over `destination` by `alpha` (0..255), channel by channel.
inline std::uint32_t Mix(std::uint32_t source, std::uint32_t destination, std::uint32_t alpha) {
  const std::uint32_t inverse = 255 - alpha;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t s = (source >> shift) & 0xFF;
    const std::uint32_t d = (destination >> shift) & 0xFF;
    out |= Div255(s * alpha + d * inverse) << shift;
  }
  return out;
}

// How one source colour lands on the canvas under a blend: the colour to mix (complemented in
// mode 10) and the alpha to mix it by.
struct Ink {
  std::uint32_t colour;
  std::uint32_t alpha;
};

inline Ink InkOf(Blend blend, std::uint32_t rgb, std::uint32_t alpha) {
  if (blend.mode == 10) rgb = ~rgb;
  const std::uint32_t parameter = static_cast<std::uint32_t>(std::clamp(blend.parameter, 0, 255));
  if (parameter != 255) alpha = Div255(alpha * parameter);
  return {rgb & 0xFFFFFFu, alpha};
}

inline void Put(std::uint32_t& pixel, Ink ink) {
  if (ink.alpha == 255) {
    pixel = ink.colour;
  } else if (ink.alpha != 0) {
    pixel = Mix(ink.colour, pixel, ink.alpha);
  }
}

// The source pixel of an image as it lands under a blend; transparency off ignores alpha.
inline Ink ImageInk(Blend blend, std::uint32_t argb, bool transparent) {
  return InkOf(blend, argb, transparent ? argb >> 24 : 255);
}

// A rectangle clipped to the canvas; empty when x1 >= x2 or y1 >= y2.
struct Span {
  int x1, y1, x2, y2;
  bool Empty() const { return x1 >= x2 || y1 >= y2; }
};

Span Clip(const Canvas& canvas, int x1, int y1, int x2, int y2) {
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, canvas.width),
          std::min(y2, canvas.height)};
}

// Nearest-neighbour sampling: destination pixel i of `length` takes source pixel
// floor((i + 0.5) * size / length), the source pixel under its centre.
inline int NearestIndex(int i, int size, int length) {
  return static_cast<int>((2LL * i + 1) * size / (2LL * length));
}

}  // namespace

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
  for (int y = span.y1; y < span.y2; ++y) {
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch];
    if (ink.alpha == 255) {
      std::fill(row + span.x1, row + span.x2, ink.colour);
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

void StretchImage(Canvas& canvas, Blend blend, const Image& image, int x1, int y1, int x2, int y2,
                  bool transparent) {
  const int width = x2 - x1;
  const int height = y2 - y1;
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return;
  const Span span = Clip(canvas, x1, y1, x2, y2);
  if (span.Empty()) return;

  std::vector<int> columns(span.x2 - span.x1);
  for (int x = span.x1; x < span.x2; ++x) {
    columns[x - span.x1] = NearestIndex(x - x1, image.width, width);
  }
  for (int y = span.y1; y < span.y2; ++y) {
    const std::uint32_t* source =
        &image.argb[static_cast<std::size_t>(NearestIndex(y - y1, image.height, height)) *
                    image.width];
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch];
    for (int x = span.x1; x < span.x2; ++x) {
      Put(row[x], ImageInk(blend, source[columns[x - span.x1]], transparent));
    }
  }
}

void RotateImage(Canvas& canvas, Blend blend, const Image& image, double cx, double cy,
                 double scale, double angle, bool transparent, bool mirror) {
  if (image.width <= 0 || image.height <= 0) return;
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(angle) || !std::isfinite(cx) ||
      !std::isfinite(cy)) {
    return;
  }
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double halfWidth = image.width * scale / 2;
  const double halfHeight = image.height * scale / 2;
  const double extentX = std::abs(halfWidth * c) + std::abs(halfHeight * s);
  const double extentY = std::abs(halfWidth * s) + std::abs(halfHeight * c);
  const auto toPixel = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const int left = toPixel(std::floor(cx - extentX) - 1, canvas.width);
  const int right = toPixel(std::ceil(cx + extentX) + 1, canvas.width);
  const int top = toPixel(std::floor(cy - extentY) - 1, canvas.height);
  const int bottom = toPixel(std::ceil(cy + extentY) + 1, canvas.height);

  // A canvas pixel takes the image pixel under its centre, found by turning the centre back
  // by the angle about (cx, cy) and undoing the scale.
  const double du = c / scale;
  const double dv = -s / scale;
  for (int y = top; y < bottom; ++y) {
    const double dy = y + 0.5 - cy;
    const double dx0 = left + 0.5 - cx;
    const double u0 = (dx0 * c + dy * s) / scale + image.width / 2.0;
    const double v0 = (dy * c - dx0 * s) / scale + image.height / 2.0;
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch];
    for (int x = left; x < right; ++x) {
      const double u = u0 + (x - left) * du;
      const double v = v0 + (x - left) * dv;
      if (!(u >= 0 && u < image.width && v >= 0 && v < image.height)) continue;
      int column = static_cast<int>(u);
      const int line = static_cast<int>(v);
      if (mirror) column = image.width - 1 - column;
      Put(row[x], ImageInk(blend, image.argb[static_cast<std::size_t>(line) * image.width + column],
                           transparent));
    }
  }
}

void DrawGlyph(Canvas& canvas, Blend blend, int x, int y, const std::uint16_t* rows, int width,
               std::uint32_t colour) {
  const Ink ink = InkOf(blend, colour, 255);
  for (int r = 0; r < 16; ++r) {
    const int py = y + r;
    if (py < 0 || py >= canvas.height) continue;
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(py) * canvas.pitch];
    for (int column = 0; column < width; ++column) {
      const int px = x + column;
      if (px < 0 || px >= canvas.width) continue;
      if (rows[r] >> (width - 1 - column) & 1) Put(row[px], ink);
    }
  }
}

}  // namespace kit
