// The draw primitives over the software canvas: exact edges, clipping and blending.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if !defined(QUILLMOSS_AVX2) && defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define QUILLMOSS_AVX2 1
#endif
#if QUILLMOSS_AVX2
#include <immintrin.h>
#endif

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

// The canvas's pixels that draws may touch: the whole canvas, within its clip.
Span Drawable(const Canvas& canvas) {
  return {std::max(canvas.clip.x1, 0), std::max(canvas.clip.y1, 0),
          std::min(canvas.clip.x2, canvas.width), std::min(canvas.clip.y2, canvas.height)};
}

Span Clip(const Canvas& canvas, int x1, int y1, int x2, int y2) {
  const Span drawable = Drawable(canvas);
  return {std::max(x1, drawable.x1), std::max(y1, drawable.y1), std::min(x2, drawable.x2),
          std::min(y2, drawable.y2)};
}

// Nearest-neighbour sampling: destination pixel i of `length` takes source pixel
// floor((i + 0.5) * size / length), the source pixel under its centre.
inline int NearestIndex(long long i, int size, long long length) {
  return static_cast<int>((2LL * i + 1) * size / (2LL * length));
}

#if defined(__SSE2__)
// Mix for four pixels at once, each mixed by its own top byte, with the very arithmetic of Mix:
// in 16-bit lanes s * a + d * (255 - a) + 128 stays below 65536, so nothing is lost. The top
// bytes come out 0, as Mix leaves them.
inline __m128i Mix4(__m128i source, __m128i destination) {
  const __m128i zero = _mm_setzero_si128();
  const auto half = [](__m128i s, __m128i d) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i value = _mm_add_epi16(_mm_mullo_epi16(s, alpha), _mm_mullo_epi16(d, inverse));
    value = _mm_add_epi16(value, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(value, _mm_srli_epi16(value, 8)), 8);
  };
  const __m128i low = half(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(destination, zero));
  const __m128i high = half(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(destination, zero));
  return _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0xFFFFFF));
}
#endif

#if QUILLMOSS_AVX2
// The build targets every x86-64 processor, so the loops that read pixels through indices, where
// AVX2's gathers pay most, are chosen when the program runs.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Mix4 for two pixels in each 128-bit lane's 16-bit halves, eight pixels in all.
__attribute__((target("avx2"))) inline __m256i MixWide(__m256i s, __m256i d) {
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
  __m256i value = _mm256_add_epi16(_mm256_mullo_epi16(s, alpha), _mm256_mullo_epi16(d, inverse));
  value = _mm256_add_epi16(value, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(value, _mm256_srli_epi16(value, 8)), 8);
}

__attribute__((target("avx2"))) inline __m256i Mix8(__m256i source, __m256i destination) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low =
      MixWide(_mm256_unpacklo_epi8(source, zero), _mm256_unpacklo_epi8(destination, zero));
  const __m256i high =
      MixWide(_mm256_unpackhi_epi8(source, zero), _mm256_unpackhi_epi8(destination, zero));
  return _mm256_and_si256(_mm256_packus_epi16(low, high), _mm256_set1_epi32(0xFFFFFF));
}

// Layer::Lay's plain, transparent case for pixels read through a table of columns, eight at a
// time; gives how many it did.
__attribute__((target("avx2"))) int LayThrough8(std::uint32_t* row, const std::uint32_t* source,
                                                const int* columns, int count, std::uint32_t flip) {
  const __m256i flipped = _mm256_set1_epi32(static_cast<int>(flip));
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF);
  const __m256i opaque = _mm256_set1_epi32(255);
  const __m256i clear = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
    const __m256i pixels =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(source), index, sizeof(*source));
    const __m256i alpha = _mm256_srli_epi32(pixels, 24);
    __m256i* const out = reinterpret_cast<__m256i*>(row + i);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
      _mm256_storeu_si256(out, _mm256_and_si256(_mm256_xor_si256(pixels, flipped), colour));
      continue;
    }
    const __m256i untouched = _mm256_cmpeq_epi32(alpha, clear);
    if (_mm256_movemask_epi8(untouched) == -1) continue;
    const __m256i under = _mm256_loadu_si256(out);
    const __m256i mixed = Mix8(_mm256_xor_si256(pixels, flipped), under);
    _mm256_storeu_si256(out, _mm256_or_si256(_mm256_and_si256(untouched, under),
                                             _mm256_andnot_si256(untouched, mixed)));
  }
  return i;
}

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

// The image pixels under i = first, first + 1, ... of a turned row, four at a time, each by
// the very operations of the formula in RotateImage; gives the first i it did not do.
__attribute__((target("avx2"))) int GatherTurned4(std::uint32_t* out, const Image& image,
                                                  bool mirror, double u0, double du, double v0,
                                                  double dv, int first, int last) {
  const __m256d uStart = _mm256_set1_pd(u0), uStep = _mm256_set1_pd(du);
  const __m256d vStart = _mm256_set1_pd(v0), vStep = _mm256_set1_pd(dv);
  const __m128i width = _mm_set1_epi32(image.width);
  const __m128i lastColumn = _mm_set1_epi32(image.width - 1);
  const int* const pixels = reinterpret_cast<const int*>(image.argb.data());
  __m256d at = _mm256_setr_pd(first, first + 1.0, first + 2.0, first + 3.0);
  int i = first;
  for (; i + 4 <= last; i += 4, at = _mm256_add_pd(at, _mm256_set1_pd(4))) {
    __m128i column = _mm256_cvttpd_epi32(_mm256_add_pd(uStart, _mm256_mul_pd(at, uStep)));
    const __m128i line = _mm256_cvttpd_epi32(_mm256_add_pd(vStart, _mm256_mul_pd(at, vStep)));
    if (mirror) column = _mm_sub_epi32(lastColumn, column);
    const __m128i index = _mm_add_epi32(_mm_mullo_epi32(line, width), column);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_i32gather_epi32(pixels, index, sizeof(std::uint32_t)));
  }
  return i;
}
#endif

// Where pixel i of a run comes from in its source row: in place, or through a table of columns.
struct InPlace {
  int operator()(int i) const { return i; }
};
struct Through {
  const int* columns;
  int operator()(int i) const { return columns[i]; }
};

// A run of image pixels as one draw lays them onto a canvas row. Nearly every pixel of the game's
// images is either opaque or fully transparent, in long runs, so those are handled a group at a
// time and only groups with translucent edges go through the mix.
struct Layer {
  Blend blend;
  bool transparent;
  std::uint32_t flip;  // XORed into the colour: the complement of mode 10
  bool plain;          // the parameter leaves alpha as it is

  Layer(Blend b, bool t)
      : blend(b),
        transparent(t),
        flip(b.mode == 10 ? 0xFFFFFFu : 0u),
        plain(std::clamp(b.parameter, 0, 255) == 255) {}

  template <typename Index>
  void Lay(std::uint32_t* row, const std::uint32_t* source, Index index, int count) const {
    if (!plain) {
      for (int i = 0; i < count; ++i) Put(row[i], ImageInk(blend, source[index(i)], transparent));
      return;
    }
    if (!transparent) {
      for (int i = 0; i < count; ++i) row[i] = (source[index(i)] ^ flip) & 0xFFFFFFu;
      return;
    }
    const auto put = [&](int i) {
      const std::uint32_t pixel = source[index(i)];
      Put(row[i], {(pixel ^ flip) & 0xFFFFFFu, pixel >> 24});
    };
    int i = 0;
#if QUILLMOSS_AVX2
    if constexpr (std::is_same_v<Index, Through>) {
      if (count >= 8 && HasAvx2()) i = LayThrough8(row, source, index.columns, count, flip);
    }
#endif
#if defined(__SSE2__)
    const __m128i flipped = _mm_set1_epi32(static_cast<int>(flip));
    const __m128i colour = _mm_set1_epi32(0xFFFFFF);
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i clear = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
      __m128i pixels;
      if constexpr (std::is_same_v<Index, InPlace>) {
        pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
      } else {
        pixels = _mm_set_epi32(
            static_cast<int>(source[index(i + 3)]), static_cast<int>(source[index(i + 2)]),
            static_cast<int>(source[index(i + 1)]), static_cast<int>(source[index(i)]));
      }
      const __m128i alpha = _mm_srli_epi32(pixels, 24);
      __m128i* const out = reinterpret_cast<__m128i*>(row + i);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xFFFF) {
        _mm_storeu_si128(out, _mm_and_si128(_mm_xor_si128(pixels, flipped), colour));
        continue;
      }
      const __m128i untouched = _mm_cmpeq_epi32(alpha, clear);
      if (_mm_movemask_epi8(untouched) == 0xFFFF) continue;
      // Alpha 255 mixes to the colour itself and alpha 0 to the canvas, but a pixel under
      // alpha 0 keeps its top byte too, so those are kept whole.
      const __m128i under = _mm_loadu_si128(out);
      const __m128i mixed = Mix4(_mm_xor_si128(pixels, flipped), under);
      _mm_storeu_si128(
          out, _mm_or_si128(_mm_and_si128(untouched, under), _mm_andnot_si128(untouched, mixed)));
    }
#endif
    for (; i < count; ++i) put(i);
  }

  void Row(std::uint32_t* row, const std::uint32_t* source, int count) const {
    Lay(row, source, InPlace{}, count);
  }
  void Row(std::uint32_t* row, const std::uint32_t* line, const int* columns, int count) const {
    Lay(row, line, Through{columns}, count);
  }
};

// The tables a draw works through, one canvas row long, kept from draw to draw: a frame draws
// dozens of images and would otherwise allocate and free them every time.
struct Scratch {
  std::vector<int> columns;
  std::vector<std::uint32_t> gathered;
};

Scratch& ScratchFor(int count) {
  thread_local Scratch scratch;
  if (scratch.columns.size() < static_cast<std::size_t>(count)) {
    scratch.columns.resize(count);
    scratch.gathered.resize(count);
  }
  return scratch;
}

// The indices i in [0, count) where 0 <= start + i * step < high, the sum rounded exactly as
// the per-pixel formula rounds it. As i grows the rounded value never turns back, so each bound
// holds on a prefix or a suffix and both together on one interval.
struct Interval {
  int first, last;  // first <= i < last
};

// The first i in [0, count] where a condition that stays true once it is holds. The search
// starts from the unrounded estimate, which rounding leaves a step or so off at most.
template <typename Holds>
int FirstHolding(int count, double estimate, Holds holds) {
  int i = !(estimate > 0) ? 0 : estimate >= count ? count : static_cast<int>(estimate);
  while (i > 0 && holds(i - 1)) --i;
  while (i < count && !holds(i)) ++i;
  return i;
}

Interval Within(double start, double step, double high, int count) {
  const auto at = [start, step](int i) { return start + i * step; };
  if (step == 0) {
    const bool inside = at(0) >= 0 && at(0) < high;
    return {0, inside ? count : 0};
  }
  int first, last;
  if (step > 0) {
    first = FirstHolding(count, -start / step, [&](int i) { return at(i) >= 0; });
    last = FirstHolding(count, (high - start) / step, [&](int i) { return !(at(i) < high); });
  } else {
    first = FirstHolding(count, (high - start) / step, [&](int i) { return at(i) < high; });
    last = FirstHolding(count, -start / step, [&](int i) { return !(at(i) >= 0); });
  }
  return {first, std::max(first, last)};
}

Interval Meet(Interval a, Interval b) {
  const int first = std::max(a.first, b.first);
  return {first, std::max(first, std::min(a.last, b.last))};
}

// The turned draw pixel by pixel, for scales so small that a step along a row overflows: there
// the spans RotateImage works out cannot be trusted.
void RotateEachPixel(Canvas& canvas, const Layer& layer, const Image& image, int left, int right,
                     int top, int bottom, double cx, double cy, double scale, double c, double s,
                     bool mirror) {
  const double du = c / scale;
  const double dv = -s / scale;
  const Span drawable = Drawable(canvas);
  for (int y = std::max(top, drawable.y1); y < std::min(bottom, drawable.y2); ++y) {
    const double dy = y + 0.5 - cy;
    const double dx0 = left + 0.5 - cx;
    const double u0 = (dx0 * c + dy * s) / scale + image.width / 2.0;
    const double v0 = (dy * c - dx0 * s) / scale + image.height / 2.0;
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch];
    for (int x = std::max(left, drawable.x1); x < std::min(right, drawable.x2); ++x) {
      const double u = u0 + (x - left) * du;
      const double v = v0 + (x - left) * dv;
      if (!(u >= 0 && u < image.width && v >= 0 && v < image.height)) continue;
      int column = static_cast<int>(u);
      const int line = static_cast<int>(v);
      if (mirror) column = image.width - 1 - column;
      layer.Row(row + x, &image.argb[static_cast<std::size_t>(line) * image.width + column], 1);
    }
  }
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

namespace {
constexpr int kNarrowDraw = 16;  // pixels a row at most
constexpr int kRowsAhead = 8;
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

Rect RotatedArea(const Canvas& canvas, const Image& image, double cx, double cy, double scale,
                 double angle) {
  if (image.width <= 0 || image.height <= 0) return {};
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(angle) || !std::isfinite(cx) ||
      !std::isfinite(cy)) {
    return {};
  }
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double halfWidth = image.width * scale / 2;
  const double halfHeight = image.height * scale / 2;
  // A half side too large for a double is infinite; times a sine or cosine of 0 it still adds
  // nothing (where the product would be NaN).
  const auto along = [](double half, double factor) {
    return factor == 0 ? 0.0 : std::abs(half * factor);
  };
  const double extentX = along(halfWidth, c) + along(halfHeight, s);
  const double extentY = along(halfWidth, s) + along(halfHeight, c);
  const auto toPixel = [](double v, int limit) {
    return !(v > 0) ? 0 : v < limit ? static_cast<int>(v) : limit;
  };
  return {toPixel(std::floor(cx - extentX) - 1, canvas.width),
          toPixel(std::floor(cy - extentY) - 1, canvas.height),
          toPixel(std::ceil(cx + extentX) + 1, canvas.width),
          toPixel(std::ceil(cy + extentY) + 1, canvas.height)};
}

void RotateImage(Canvas& canvas, Blend blend, const Image& image, double cx, double cy,
                 double scale, double angle, bool transparent, bool mirror) {
  // The area is that of the whole canvas whatever the clip, since every sample position is
  // worked out from its left edge: the clip only leaves pixels out.
  const Rect area = RotatedArea(canvas, image, cx, cy, scale, angle);
  if (area.Empty()) return;
  const int left = area.x1, right = area.x2, top = area.y1, bottom = area.y2;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Span drawable = Drawable(canvas);
  if (drawable.Empty()) return;
  const Interval clipped{std::max(0, drawable.x1 - left), std::min(right, drawable.x2) - left};

  const Layer layer(blend, transparent);
  // A canvas pixel takes the image pixel under its centre, found by turning the centre back
  // by the angle about (cx, cy) and undoing the scale: u = u0 + i * du, v = v0 + i * dv along
  // a row, exactly as written here, so that the spans below pick the very same pixels.
  const double du = c / scale;
  const double dv = -s / scale;
  const double dx0 = left + 0.5 - cx;
  const int count = right - left;
  if (!std::isfinite(du) || !std::isfinite(dv)) {
    RotateEachPixel(canvas, layer, image, left, right, top, bottom, cx, cy, scale, c, s, mirror);
    return;
  }

  Scratch& scratch = ScratchFor(count);
  int* columns = scratch.columns.data();
  std::uint32_t* gathered = scratch.gathered.data();
  // Upright, u0 is the same on every row and v the same along each: one table of columns
  // serves the whole draw. Rebuilt whenever u0 says otherwise.
  double tableStart = std::nan("");
  Interval along{0, 0};
  for (int y = std::max(top, drawable.y1); y < std::min(bottom, drawable.y2); ++y) {
    const double dy = y + 0.5 - cy;
    const double u0 = (dx0 * c + dy * s) / scale + image.width / 2.0;
    const double v0 = (dy * c - dx0 * s) / scale + image.height / 2.0;
    if (!std::isfinite(u0) || !std::isfinite(v0)) continue;  // nowhere near the image
    std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch] + left;

    if (dv == 0) {
      // v0 + i * dv is v0 all along the row (but for the sign of a zero): one image line.
      if (!(v0 >= 0 && v0 < image.height)) continue;
      if (!(u0 == tableStart)) {
        // Only the columns inside the clip are ever read.
        along = Meet(Within(u0, du, image.width, count), clipped);
        for (int i = along.first; i < along.last; ++i) {
          int column = static_cast<int>(u0 + i * du);
          if (mirror) column = image.width - 1 - column;
          columns[i] = column;
        }
        tableStart = u0;
      }
      const Interval shown = Meet(along, clipped);
      if (shown.first >= shown.last) continue;
      layer.Row(row + shown.first,
                &image.argb[static_cast<std::size_t>(static_cast<int>(v0)) * image.width],
                columns + shown.first, shown.last - shown.first);
      continue;
    }

    const Interval inside = Meet(
        Meet(Within(u0, du, image.width, count), Within(v0, dv, image.height, count)), clipped);
    if (inside.first >= inside.last) continue;
    const std::uint32_t* const pixels = image.argb.data();
    const std::size_t width = image.width;
    int i = inside.first;
#if QUILLMOSS_AVX2
    // Its indices are ints: images past 2^31 pixels, which nothing loads, keep to the loop below.
    if (HasAvx2() && image.argb.size() < (std::size_t{1} << 31)) {
      i = GatherTurned4(gathered, image, mirror, u0, du, v0, dv, inside.first, inside.last);
    }
#endif
    for (; i < inside.last; ++i) {
      const double u = u0 + i * du;
      const double v = v0 + i * dv;
      int column = static_cast<int>(u);
      const int line = static_cast<int>(v);
      if (mirror) column = image.width - 1 - column;
      gathered[i] = pixels[line * width + column];
    }
    layer.Row(row + inside.first, gathered + inside.first, inside.last - inside.first);
  }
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
