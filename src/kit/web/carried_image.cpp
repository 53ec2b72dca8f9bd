// Reading the images the site carries as runs of pixels: everything checked before anything is
// allocated or kept.
#include "carried_image.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace kit::web {
namespace {

constexpr std::string_view kPngEnding = ".png";
constexpr std::string_view kCarriedEnding = ".argb";
// A count below 2^28 takes at most four bytes; kMaxCarriedPixels is below it.
constexpr int kMostCountBytes = 4;

std::uint32_t Word(const unsigned char* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

struct Run {
  std::uint32_t count;
  std::uint32_t argb;
};

// The run at `at`, moving `at` past it: false where the bytes end within it, its count takes
// more than four bytes, or is 0 or more than `left`.
bool NextRun(const unsigned char*& at, const unsigned char* end, std::uint32_t left, Run& run) {
  std::uint32_t count = 0;
  for (int byte = 0;; ++byte) {
    if (at == end || byte == kMostCountBytes) return false;
    const unsigned char next = *at++;
    count |= std::uint32_t{next & 0x7Fu} << (7 * byte);
    if ((next & 0x80) == 0) break;
  }
  if (count == 0 || count > left || end - at < 4) return false;
  run.count = count;
  run.argb = Word(at);
  at += 4;
  return true;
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
  if (width == 0 || height == 0 || width > kMaxCarriedSide || height > kMaxCarriedSide ||
      std::uint64_t{width} * height > kMaxCarriedPixels) {
    return false;
  }
  const std::uint32_t pixels = width * height;
  const unsigned char* const runs = data + kCarriedImageHeader;
  const unsigned char* const end = data + size;

  // First the runs alone: they must cover the pixels exactly and end with the file.
  bool anyTranslucent = false;
  const unsigned char* at = runs;
  Run run{};
  for (std::uint32_t left = pixels; left > 0; left -= run.count) {
    if (!NextRun(at, end, left, run)) return false;
    const std::uint32_t alpha = run.argb >> 24;
    anyTranslucent = anyTranslucent || (alpha != 0 && alpha != 0xFF);
  }
  if (at != end) return false;

  std::vector<std::uint32_t> argb;
  try {
    argb.reserve(pixels);
  } catch (const std::bad_alloc&) {
    return false;
  }
  at = runs;
  for (std::uint32_t left = pixels; left > 0; left -= run.count) {
    NextRun(at, end, left, run);
    argb.insert(argb.end(), run.count, run.argb);
  }

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb = std::move(argb);
  out.anyTranslucent = anyTranslucent;
  return true;
}

}  // namespace kit::web
