// PNG decoding and encoding through libpng, hardened so that a hostile or broken file only fails.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kit/system.h"

namespace kit {
namespace {

// Far beyond anything the game draws, yet small enough that a lying header cannot make us
// allocate more than 64 MiB of pixels.
constexpr png_uint_32 kMaxSide = 8192;
constexpr std::uint64_t kMaxPixels = 16u * 1024u * 1024u;
constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
// Text and profile chunks are never used; this only bounds what a crafted one can cost.
constexpr png_alloc_size_t kMaxChunkBytes = 8u * 1024u * 1024u;

// libpng's stock handlers print to stderr; a bad file is an ordinary outcome here.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

struct MemoryReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
};

// Runs inside libpng and may leave by longjmp, so it must own nothing that needs destroying.
void ReadFromMemory(png_structp png, png_bytep destination, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->position) png_error(png, "truncated");
  std::memcpy(destination, reader->data + reader->position, length);
  reader->position += length;
}

struct Decoded {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool hasAlpha = false;
  // Each element first holds the R, G, B, A bytes libpng wrote, then the packed ARGB value.
  std::vector<std::uint32_t> pixels;
  std::vector<png_bytep> rows;
};

// libpng reports errors by longjmp back to the setjmp below, so this frame keeps only trivially
// destructible locals; everything with a destructor belongs to the caller.
bool DecodeInto(png_structp png, png_infop info, Decoded& out) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colourType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      std::uint64_t{width} * height > kMaxPixels) {
    return false;
  }
  const bool hasAlpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  // Everything arrives as 8-bit R, G, B, A whatever the file holds; no gamma is applied, so the
  // bytes are exactly the ones the artist saved.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) return false;

  out.pixels.resize(std::size_t{width} * height);
  out.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    out.rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + std::size_t{y} * width);
  }
  png_read_image(png, out.rows.data());
  // Reading on to IEND checks the rest of the file, so a cut-off file fails as a whole.
  png_read_end(png, nullptr);

  out.width = width;
  out.height = height;
  out.hasAlpha = hasAlpha;
  return true;
}

// Runs inside libpng and may leave by longjmp: the exception is over before png_error is called.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  bool full = false;
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (...) {
    full = true;
  }
  if (full) png_error(png, "out of memory");
}
void FlushNothing(png_structp) {}

// The same rule as DecodeInto: nothing with a destructor in this frame. `fillRow` writes row y
// into `row` and must not throw.
template <typename FillRow>
bool EncodeInto(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                int colourType, const FillRow& fillRow, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    fillRow(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

template <typename FillRow>
bool WritePng(const char* path, int width, int height, bool withAlpha, const FillRow& fillRow) {
  if (path == nullptr || width <= 0 || height <= 0) return false;
  const int channels = withAlpha ? 4 : 3;
  std::vector<unsigned char> encoded;
  std::vector<unsigned char> row;
  try {
    row.resize(std::size_t(width) * channels);
  } catch (const std::bad_alloc&) {
    return false;
  }

  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_set_write_fn(png, &encoded, WriteToVector, FlushNothing);
  const bool encodedOk =
      EncodeInto(png, info, png_uint_32(width), png_uint_32(height),
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, fillRow, row.data());
  png_destroy_write_struct(&png, &info);
  if (!encodedOk) return false;

  // Encoding to memory first means a libpng failure never leaves a half-written file behind.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path);
    return false;
  }
  return true;
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, Image& out) {
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;

  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  MemoryReader reader{data, size, 0};
  png_set_read_fn(png, &reader, ReadFromMemory);

  Decoded decoded;
  bool ok = false;
  try {
    ok = DecodeInto(png, info, decoded);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;

  bool anyTranslucent = false;
  for (std::uint32_t& pixel : decoded.pixels) {
    unsigned char rgba[4];
    std::memcpy(rgba, &pixel, sizeof rgba);
    const std::uint32_t rgb = std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
    if (decoded.hasAlpha) {
      pixel = std::uint32_t{rgba[3]} << 24 | rgb;
      anyTranslucent = anyTranslucent || (rgba[3] != 0 && rgba[3] != 255);
    } else {
      pixel = KeyBlack(rgb);
    }
  }

  out.width = int(decoded.width);
  out.height = int(decoded.height);
  out.argb = std::move(decoded.pixels);
  out.anyTranslucent = anyTranslucent;
  return true;
}

bool ReadPngFile(const char* path, Image& out) {
  std::vector<unsigned char> bytes;
  if (!system::ReadWholeFile(path, kMaxFileBytes, bytes)) return false;
  return DecodePng(bytes.data(), bytes.size(), out);
}

bool WriteCanvasPng(const char* path, const Canvas& canvas) {
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.pitch < canvas.width) return false;
  const std::size_t needed = std::size_t(canvas.height - 1) * canvas.pitch + canvas.width;
  if (canvas.pixels.size() < needed) return false;
  return WritePng(
      path, canvas.width, canvas.height, false, [&canvas](png_uint_32 y, unsigned char* row) {
        const std::uint32_t* source = canvas.pixels.data() + std::size_t(y) * canvas.pitch;
        for (int x = 0; x < canvas.width; ++x) {
          row[3 * x + 0] = static_cast<unsigned char>(source[x] >> 16);
          row[3 * x + 1] = static_cast<unsigned char>(source[x] >> 8);
          row[3 * x + 2] = static_cast<unsigned char>(source[x]);
        }
      });
}

bool WriteImagePng(const char* path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != std::size_t(image.width) * std::size_t(image.height)) {
    return false;
  }
  return WritePng(path, image.width, image.height, true,
                  [&image](png_uint_32 y, unsigned char* row) {
                    const std::uint32_t* source = image.argb.data() + std::size_t(y) * image.width;
                    for (int x = 0; x < image.width; ++x) {
                      row[4 * x + 0] = static_cast<unsigned char>(source[x] >> 16);
                      row[4 * x + 1] = static_cast<unsigned char>(source[x] >> 8);
                      row[4 * x + 2] = static_cast<unsigned char>(source[x]);
                      row[4 * x + 3] = static_cast<unsigned char>(source[x] >> 24);
                    }
                  });
}

}  // namespace kit
