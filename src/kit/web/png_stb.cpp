// PNG decoding in the browser with stb_image, to the very bytes the Linux build's libpng gives.
#include <cstdint>
#include <cstring>
#include <vector>

#include "png_io.h"
#include "system.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_ASSERT(x) ((void)0)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace kit {
namespace {

constexpr std::uint32_t kMaxSide = 8192;
constexpr std::uint64_t kMaxPixels = 16u * 1024u * 1024u;
constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, Image& out) {
  if (data == nullptr || size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
  if (size > kMaxFileBytes) return false;
  const unsigned char* ihdr = data + 8;
  if (Big32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
  const std::uint32_t width = Big32(ihdr + 8);
  const std::uint32_t height = Big32(ihdr + 12);
  const int colourType = ihdr[17];
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      std::uint64_t{width} * height > kMaxPixels) {
    return false;
  }
  bool trns = false;
  for (std::size_t at = 8; at + 12 <= size;) {
    const std::uint32_t length = Big32(data + at);
    if (std::memcmp(data + at + 4, "tRNS", 4) == 0) trns = true;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0 || length > size - at - 12) break;
    at += 12 + std::size_t{length};
  }
  const bool hasAlpha = (colourType & 4) != 0 || trns;
  int w = 0;
  int h = 0;
  int channels = 0;
  unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (rgba == nullptr) return false;
  Image image;
  image.width = w;
  image.height = h;
  image.argb.resize(std::size_t(w) * h);
  bool anyTranslucent = false;
  for (std::size_t i = 0; i < image.argb.size(); ++i) {
    const unsigned char* p = rgba + 4 * i;
    const std::uint32_t rgb = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    if (hasAlpha) {
      image.argb[i] = std::uint32_t{p[3]} << 24 | rgb;
      anyTranslucent = anyTranslucent || (p[3] != 0 && p[3] != 255);
    } else {
      image.argb[i] = KeyBlack(rgb);
    }
  }
  stbi_image_free(rgba);
  image.anyTranslucent = anyTranslucent;
  out = std::move(image);
  return true;
}

bool ReadPngFile(const char* path, Image& out) {
  std::vector<unsigned char> bytes;
  if (!system::ReadWholeFile(path, kMaxFileBytes, bytes)) return false;
  return DecodePng(bytes.data(), bytes.size(), out);
}

// The browser build writes no pictures: screenshots come from the Linux build.
bool WriteCanvasPng(const char*, const Canvas&) {
  return false;
}
bool WriteImagePng(const char*, const Image&) {
  return false;
}

}  // namespace kit
