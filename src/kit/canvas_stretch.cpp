// Images stretched onto the canvas without filtering, and resampled copies of them at a size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas.h"
#include "canvas_ink.h"

namespace kit {

using namespace ink;

namespace {

constexpr int kNarrowDraw = 16;  // pixels a row at most
constexpr int kRowsAhead = 8;

#if QUILLMOSS_AVX2
// source[columns[i]] into row[i], eight at a time; gives how many it did.
__attribute__((target("avx2"))) int Gather8(std::uint32_t* row, const std::uint32_t* source,
                                            const int* columns, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(row + i),
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(source), index, sizeof(*source)));
  }
  return i;
}

#endif

}  // namespace

void StretchImage(Canvas& canvas, Blend blend, const Image& image, int x1, int y1, int x2, int y2,
                  bool transparent) {
  // Far-off corners do not fit an int's difference; the clipped span always does.
  const long long width = static_cast<long long>(x2) - x1;
  const long long height = static_cast<long long>(y2) - y1;
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return;
  const Span span = Clip(canvas, x1, y1, x2, y2);
  if (span.Empty()) return;

  const Layer layer(blend, transparent);
  const int count = span.x2 - span.x1;
  // At its own width the image's columns run on one by one and are read in place.
  const bool sameWidth = width == image.width;
  int* columns = ScratchFor(count).columns.data();
  if (!sameWidth) {
    for (int x = span.x1; x < span.x2; ++x) {
      columns[x - span.x1] = NearestIndex(static_cast<long long>(x) - x1, image.width, width);
    }
  }
  // A narrow draw (the room beside a turning tile) touches a few pixels of each row, its rows a
  // whole image and canvas apart: the processor does not fetch those ahead by itself, so each row
  // asks for the one kRowsAhead below.
  const bool narrow = count <= kNarrowDraw;
  const std::size_t first = static_cast<std::size_t>(sameWidth ? span.x1 - x1 : columns[0]);
  for (int y = span.y1; y < span.y2; ++y) {
    const int line = NearestIndex(static_cast<long long>(y) - y1, image.height, height);
    const std::uint32_t* source = &image.argb[static_cast<std::size_t>(line) * image.width];
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch] + span.x1;
    if (narrow && y + kRowsAhead < span.y2) {
      const int ahead =
          NearestIndex(static_cast<long long>(y) + kRowsAhead - y1, image.height, height);
      __builtin_prefetch(&image.argb[static_cast<std::size_t>(ahead) * image.width + first]);
      __builtin_prefetch(row + static_cast<std::ptrdiff_t>(kRowsAhead) * canvas.pitch, 1);
    }
    if (sameWidth) {
      layer.Row(row, source + (static_cast<long long>(span.x1) - x1), count);
    } else {
      layer.Row(row, source, columns, count);
    }
  }
}

Image ResampleImage(const Image& image, int width, int height) {
  Image out;
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return out;
  out.width = width;
  out.height = height;
  out.argb.resize(static_cast<std::size_t>(width) * height);
  std::vector<int> columns(width);
  for (int x = 0; x < width; ++x) columns[x] = NearestIndex(x, image.width, width);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* source =
        &image.argb[static_cast<std::size_t>(NearestIndex(y, image.height, height)) * image.width];
    std::uint32_t* row = &out.argb[static_cast<std::size_t>(y) * width];
    int x = 0;
#if QUILLMOSS_AVX2
    if (HasAvx2()) x = Gather8(row, source, columns.data(), width);
#endif
    for (; x < width; ++x) row[x] = source[columns[x]];
    // A copy of pixels of an image without translucent pixels has none either.
    if (!image.anyTranslucent) continue;
    for (x = 0; x < width; ++x) out.anyTranslucent |= (row[x] >> 24) - 1 < 254;
  }
  return out;
}

}  // namespace kit
