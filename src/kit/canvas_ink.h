// How the canvas's draw primitives lay pixels down, shared by their files (canvas.cpp, the
// boxes and glyphs; canvas_stretch.cpp, the stretched images; canvas_rotate.cpp, the turned
// ones): the mix of a colour by its alpha, clipping, and the runs of image pixels a draw lays
// onto a canvas row, four or eight at a time where the processor can.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if !defined(QUILLMOSS_AVX2) && defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define QUILLMOSS_AVX2 1
#endif
#if QUILLMOSS_AVX2
#include <immintrin.h>
#endif

namespace kit::ink {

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
inline Span Drawable(const Canvas& canvas) {
  return {std::max(canvas.clip.x1, 0), std::max(canvas.clip.y1, 0),
          std::min(canvas.clip.x2, canvas.width), std::min(canvas.clip.y2, canvas.height)};
}

inline Span Clip(const Canvas& canvas, int x1, int y1, int x2, int y2) {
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
inline bool HasAvx2() {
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
__attribute__((target("avx2"))) inline int LayThrough8(std::uint32_t* row,
                                                       const std::uint32_t* source,
                                                       const int* columns, int count,
                                                       std::uint32_t flip) {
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

inline Scratch& ScratchFor(int count) {
  thread_local Scratch scratch;
  if (scratch.columns.size() < static_cast<std::size_t>(count)) {
    scratch.columns.resize(count);
    scratch.gathered.resize(count);
  }
  return scratch;
}

}  // namespace kit::ink
