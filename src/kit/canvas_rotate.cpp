// Images turned and scaled onto the canvas, each canvas pixel taking the image pixel under its
// centre.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "canvas.h"
#include "canvas_ink.h"

namespace kit {

using namespace ink;

namespace {

#if QUILLMOSS_AVX2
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

}  // namespace kit
