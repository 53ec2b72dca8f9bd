// Choosing the window's whole-factor scale from what the desktop publishes.
#include "scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {
namespace {

constexpr const char* kDpiResource = "Xft.dpi:";

// A whole number in 1..kMaxDesktopScale spelled out alone (spaces around allowed), else 0.
int WholeScale(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || value < 1) return 0;
  return value > kMaxDesktopScale ? kMaxDesktopScale : static_cast<int>(value);
}

// Xft.dpi's value from a resource string ("name:\tvalue" lines), or 0 without one.
double ResourceDpi(const char* resources) {
  if (resources == nullptr) return 0;
  const std::size_t length = std::strlen(kDpiResource);
  for (const char* line = resources; *line != '\0';) {
    if (std::strncmp(line, kDpiResource, length) == 0) {
      char* end = nullptr;
      const double dpi = std::strtod(line + length, &end);
      return end == line + length || !std::isfinite(dpi) ? 0 : dpi;
    }
    const char* next = std::strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return 0;
}

}  // namespace

int DesktopScale(const char* gdkScale, const char* xResources) {
  if (const int scale = WholeScale(gdkScale)) return scale;
  const double factor = std::floor(ResourceDpi(xResources) / static_cast<double>(kBaseDpi));
  if (factor < 1) return 1;
  return factor > kMaxDesktopScale ? kMaxDesktopScale : static_cast<int>(factor);
}

int ChooseScale(int desktopScale, int width, int height, int usableWidth, int usableHeight) {
  int factor = desktopScale > kMaxDesktopScale ? kMaxDesktopScale : desktopScale;
  while (factor > 1 && (width * factor > usableWidth || height * factor > usableHeight)) --factor;
  return factor < 1 ? 1 : factor;
}

int ToGamePixel(int windowCoordinate, int factor) {
  if (factor <= 1) return windowCoordinate;
  // Rounded down on both sides of 0, so every block has exactly factor×factor window pixels.
  return windowCoordinate >= 0 ? windowCoordinate / factor
                               : -((-windowCoordinate + factor - 1) / factor);
}

void CopyEnlarged(const std::uint32_t* from, int fromPitch, std::uint32_t* to, int toPitch,
                  int width, int height, int factor) {
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = to + static_cast<std::ptrdiff_t>(y) * factor * toPitch;
    const std::uint32_t* source = from + static_cast<std::ptrdiff_t>(y) * fromPitch;
    if (factor <= 1) {
      std::copy_n(source, width, row);
      continue;
    }
    if (factor == 2) {
      // The 200 % desktop: each pixel twice along both rows of its block, four at a time.
      std::uint32_t* below = row + toPitch;
      int x = 0;
#if defined(__SSE2__)
      for (; x + 4 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i left = _mm_unpacklo_epi32(four, four);
        const __m128i right = _mm_unpackhi_epi32(four, four);
        for (std::uint32_t* out : {row + 2 * x, below + 2 * x}) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), left);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), right);
        }
      }
#endif
      for (; x < width; ++x) {
        row[2 * x] = row[2 * x + 1] = below[2 * x] = below[2 * x + 1] = source[x];
      }
      continue;
    }
    for (int x = 0; x < width; ++x) std::fill_n(row + x * factor, factor, source[x]);
    // The block's other rows repeat its first.
    for (int dy = 1; dy < factor; ++dy) {
      std::copy_n(row, width * factor, row + static_cast<std::ptrdiff_t>(dy) * toPitch);
    }
  }
}

}  // namespace kit
