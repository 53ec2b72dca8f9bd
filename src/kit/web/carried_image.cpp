// Reading the images the site carries as pixels: everything checked before anything is kept.
#include "carried_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace kit::web {
namespace {

constexpr std::string_view kPngEnding = ".png";
constexpr std::string_view kCarriedEnding = ".argb";

std::uint32_t Word(const unsigned char* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

}  // namespace

std::string CarriedImagePath(const std::string& path) {
  if (path.size() <= kPngEnding.size() ||
      path.compare(path.size() - kPngEnding.size(), kPngEnding.size(), kPngEnding) != 0) {
    return {};
  }
  return path.substr(0, path.size() - kPngEnding.size()) + std::string(kCarriedEnding);
}

bool ReadCarriedImage(const unsigned char* data, std::size_t size, Image& out) {
  if (data == nullptr || size < kCarriedImageHeader ||
      std::memcmp(data, kCarriedImageMagic.data(), kCarriedImageMagic.size()) != 0) {
    return false;
  }
  const std::uint32_t width = Word(data + 8);
  const std::uint32_t height = Word(data + 12);
  if (width == 0 || height == 0 || width > kMaxCarriedSide || height > kMaxCarriedSide) {
    return false;
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > kMaxCarriedPixels || size - kCarriedImageHeader != 4 * pixels) return false;

  std::vector<std::uint32_t> argb;
  try {
    argb.resize(static_cast<std::size_t>(pixels));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const unsigned char* words = data + kCarriedImageHeader;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(argb.data(), words, 4 * argb.size());
  } else {
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = Word(words + 4 * i);
  }
  const bool anyTranslucent = std::any_of(argb.begin(), argb.end(), [](std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    return alpha != 0 && alpha != 0xFF;
  });

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb = std::move(argb);
  out.anyTranslucent = anyTranslucent;
  return true;
}

}  // namespace kit::web
