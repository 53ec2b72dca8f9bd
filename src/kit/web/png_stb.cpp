// PNG decoding with stb_image, to the very bytes the Linux build's libpng gives. libpng's rules
// for the chunks are kept here (their order, lengths and checksums, what is refused and what is
// only ignored), the image data is inflated as libpng reads it with zlib (idat_inflate.cpp), and
// stb_image unfilters the rows and lays out the passes. Palettes, transparent colours and 16-bit
// samples are turned into 8-bit RGBA here as libpng turns them.
#include "png_stb.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "idat_inflate.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace kit::web {
namespace {

// The limits the Linux decoder sets libpng.
constexpr std::uint32_t kMaxSide = 8192;
constexpr std::uint64_t kMaxPixels = 16u * 1024u * 1024u;
constexpr std::uint32_t kMaxChunkBytes = 8u * 1024u * 1024u;
constexpr std::uint32_t kMaxUint31 = 0x7FFFFFFFu;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kPaletteEntries = 256;

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
unsigned Big16(const unsigned char* p) {
  return unsigned{p[0]} << 8 | p[1];
}

std::uint32_t Crc(const unsigned char* data, std::size_t size) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool ValidDepth(int colourType, int depth) {
  switch (colourType) {
    case kGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgbAlpha:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

int Channels(int colourType) {
  return colourType == kRgb ? 3 : colourType == kGreyAlpha ? 2 : colourType == kRgbAlpha ? 4 : 1;
}

// Adam7: where each pass starts and how far apart its pixels lie.
constexpr std::uint32_t kPassX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kPassY[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kPassStepX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kPassStepY[7] = {8, 8, 8, 4, 4, 2, 2};

// What the chunks say, once libpng's rules have been applied to them.
struct Chunks {
  std::uint32_t width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  std::vector<unsigned char> palette;  // RGB triples, at most 2^depth of them
  bool havePalette = false;
  std::vector<unsigned char> paletteAlpha;  // tRNS of a palette image
  bool haveTransparent = false;             // tRNS of a grey or RGB image
  unsigned transparent[3] = {0, 0, 0};      // its grey, or its red, green and blue
  std::vector<unsigned char> data;          // the IDAT chunks' bytes in order
  std::vector<std::size_t> dataChunks;      // each one\'s length
};

// Walks the chunks as libpng reads them up to IEND; false where libpng fails the file.
bool ReadChunks(const unsigned char* data, std::size_t size, Chunks& chunks) {
  bool haveIhdr = false, haveIdat = false, afterIdat = false, haveTrns = false;
  std::size_t at = 8;
  for (;;) {
    if (size - at < 8) return false;  // cut off before IEND
    const std::uint32_t length = Big32(data + at);
    const unsigned char* type = data + at + 4;
    if (length > kMaxUint31) return false;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = type[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    std::uint64_t limit = kMaxChunkBytes;
    if (isIdat && haveIhdr) {
      // libpng lets image data run to what the image could take compressed, at the least.
      const std::uint64_t channels = chunks.colourType == kRgb         ? 3
                                     : chunks.colourType == kGreyAlpha ? 2
                                     : chunks.colourType == kRgbAlpha  ? 4
                                                                       : 1;
      std::uint64_t rowFactor =
          std::uint64_t{chunks.width} * channels * (chunks.depth > 8 ? 2 : 1) + 1 +
          (chunks.interlace != 0 ? 6 : 0);
      std::uint64_t idatLimit = std::uint64_t{chunks.height} * rowFactor;
      if (rowFactor > 32566) rowFactor = 32566;
      idatLimit += 6 + 5 * (idatLimit / rowFactor + 1);
      if (idatLimit > kMaxUint31) idatLimit = kMaxUint31;
      if (idatLimit > limit) limit = idatLimit;
    }
    if (length > limit) return false;
    if (size - at - 8 < std::uint64_t{length} + 4) return false;  // cut off inside the chunk
    const unsigned char* body = data + at + 8;
    const bool critical = (type[0] & 0x20) == 0;
    const bool crcOk = Crc(type, std::size_t{length} + 4) == Big32(body + length);
    at += 12 + std::size_t{length};
    if (!crcOk) {
      if (critical) return false;
      continue;  // an ancillary chunk with a bad checksum is let go
    }
    const bool isIhdr = std::memcmp(type, "IHDR", 4) == 0;
    if (!haveIhdr && !isIhdr) return false;
    if (isIhdr) {
      if (haveIhdr || length != 13) return false;
      haveIhdr = true;
      chunks.width = Big32(body);
      chunks.height = Big32(body + 4);
      chunks.depth = body[8];
      chunks.colourType = body[9];
      chunks.interlace = body[12];
      if (chunks.width == 0 || chunks.height == 0 || chunks.width > kMaxSide ||
          chunks.height > kMaxSide || !ValidDepth(chunks.colourType, chunks.depth) ||
          body[10] != 0 || body[11] != 0 || chunks.interlace > 1) {
        return false;
      }
      continue;
    }
    if (isIdat) {
      if (chunks.colourType == kPalette && !chunks.havePalette) return false;
      // Image data after other chunks that followed it is more than the image needs: libpng
      // lets it go.
      if (!afterIdat) {
        chunks.data.insert(chunks.data.end(), body, body + length);
        chunks.dataChunks.push_back(length);
      }
      haveIdat = true;
      continue;
    }
    if (haveIdat) afterIdat = true;
    if (std::memcmp(type, "IEND", 4) == 0) return haveIdat;
    if (std::memcmp(type, "PLTE", 4) == 0) {
      if (chunks.havePalette || haveIdat) return false;
      const bool colour = (chunks.colourType & 2) != 0;
      if (!colour) continue;  // a palette in a grey image is let go
      if (length > 3 * kPaletteEntries || length % 3 != 0) {
        if (chunks.colourType == kPalette) return false;
        continue;
      }
      if (length == 0) return false;
      std::size_t entries = length / 3;
      if (chunks.colourType == kPalette && entries > (std::size_t{1} << chunks.depth)) {
        entries = std::size_t{1} << chunks.depth;
      }
      chunks.palette.assign(body, body + 3 * entries);
      chunks.havePalette = true;
      continue;
    }
    if (std::memcmp(type, "tRNS", 4) == 0) {
      if (haveIdat || haveTrns) continue;
      switch (chunks.colourType) {
        case kGrey:
          if (length != 2) continue;
          chunks.transparent[0] = Big16(body);
          break;
        case kRgb:
          if (length != 6) continue;
          for (int i = 0; i < 3; ++i) chunks.transparent[i] = Big16(body + 2 * i);
          break;
        case kPalette:
          if (!chunks.havePalette || length == 0 || length > chunks.palette.size() / 3) continue;
          chunks.paletteAlpha.assign(body, body + length);
          break;
        default:
          continue;  // an image with its own alpha takes no other
      }
      haveTrns = true;
      chunks.haveTransparent = chunks.colourType != kPalette;
      continue;
    }
    if (critical) return false;  // a critical chunk libpng does not know
  }
}

// libpng's 16-bit to 8-bit scaling (png_set_scale_16): the nearest of V * 255 / 65535.
// Undoes the rows' filters in place: 8 bits a sample, `pixel` bytes a pixel, each row its filter
// byte and then its bytes, the row above the first all zeros. False, with nothing changed, where
// a filter byte is none of the five (stb_image then refuses it, as libpng does).
bool UnfilterInPlace(std::vector<unsigned char>& rows, std::size_t width, std::size_t height,
                     std::size_t pixel) {
  const std::size_t stride = width * pixel, step = stride + 1;
  if (rows.size() != height * step) return false;
  for (std::size_t y = 0; y < height; ++y) {
    if (rows[y * step] > 4) return false;
  }
  for (std::size_t y = 0; y < height; ++y) {
    unsigned char* const row = rows.data() + y * step + 1;
    const unsigned char* const up = y > 0 ? row - step : nullptr;
    const auto add = [row](std::size_t i, unsigned value) {
      row[i] = static_cast<unsigned char>(row[i] + value);
    };
    // Each filter's first pixel apart, so that the loops over the rest test nothing.
    switch (row[-1]) {
      case 1:  // the byte a pixel to the left
        for (std::size_t i = pixel; i < stride; ++i) add(i, row[i - pixel]);
        break;
      case 2:  // the byte above
        if (up != nullptr) {
          for (std::size_t i = 0; i < stride; ++i) add(i, up[i]);
        }
        break;
      case 3:  // their mean, rounded down
        if (up != nullptr) {
          for (std::size_t i = 0; i < pixel && i < stride; ++i) add(i, up[i] >> 1);
          for (std::size_t i = pixel; i < stride; ++i) add(i, (row[i - pixel] + up[i]) >> 1);
        } else {
          for (std::size_t i = pixel; i < stride; ++i) add(i, row[i - pixel] >> 1);
        }
        break;
      case 4:  // of the left, above and above-left bytes, the nearest to left + above - corner
        if (up != nullptr) {
          for (std::size_t i = 0; i < pixel && i < stride; ++i) add(i, up[i]);
          for (std::size_t i = pixel; i < stride; ++i) {
            const int a = row[i - pixel], b = up[i], c = up[i - pixel];
            const int pa = b > c ? b - c : c - b, pb = a > c ? a - c : c - a;
            const int pc = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
            add(i, static_cast<unsigned>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
          }
        } else {
          for (std::size_t i = pixel; i < stride; ++i) add(i, row[i - pixel]);
        }
        break;
      default:  // none
        break;
    }
  }
  return true;
}

unsigned char Scale16(unsigned v) {
  int t = static_cast<int>(v >> 8);
  t += ((static_cast<int>(v & 0xFF) - t + 128) * 65535) >> 24;
  return static_cast<unsigned char>(t);
}

}  // namespace

bool DecodePngStb(const unsigned char* data, std::size_t size, Image& out) {
  if (data == nullptr || size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  Chunks chunks;
  if (!ReadChunks(data, size, chunks)) return false;
  if (std::uint64_t{chunks.width} * chunks.height > kMaxPixels) return false;
  // The rows as libpng reads them, pass after pass, and the image data inflated as it does.
  std::vector<std::size_t> rows;
  const std::uint64_t bitsPerPixel =
      static_cast<std::uint64_t>(Channels(chunks.colourType)) * chunks.depth;
  for (int pass = 0; pass < (chunks.interlace != 0 ? 7 : 1); ++pass) {
    const std::uint32_t x0 = chunks.interlace != 0 ? kPassX[pass] : 0;
    const std::uint32_t y0 = chunks.interlace != 0 ? kPassY[pass] : 0;
    const std::uint32_t dx = chunks.interlace != 0 ? kPassStepX[pass] : 1;
    const std::uint32_t dy = chunks.interlace != 0 ? kPassStepY[pass] : 1;
    if (chunks.width <= x0 || chunks.height <= y0) continue;
    const std::uint64_t columns = (chunks.width - x0 + dx - 1) / dx;
    const std::uint64_t lines = (chunks.height - y0 + dy - 1) / dy;
    rows.insert(rows.end(), lines, 1 + static_cast<std::size_t>((columns * bitsPerPixel + 7) / 8));
  }
  std::vector<unsigned char> raw;
  if (!InflateImageData(chunks.data, chunks.dataChunks, rows, raw)) return false;

  const bool wide = chunks.depth == 16;
  const int channels = chunks.colourType == kPalette ? 1 : Channels(chunks.colourType);
  const int w = static_cast<int>(chunks.width), h = static_cast<int>(chunks.height);
  // The samples, a row every `rowStep` bytes. Most images (8 bits a sample, not interlaced) are
  // unfiltered where they were inflated; stb_image unfilters the others and lays out their
  // passes, one sample a channel (grey widened to 8 bits, palette indices as they are, 16-bit
  // samples in the machine's order).
  const unsigned char* samples = nullptr;
  std::size_t rowStep = 0;
  stbi__png png{};
  stbi__context context{};
  if (chunks.depth == 8 && chunks.interlace == 0 &&
      UnfilterInPlace(raw, chunks.width, chunks.height, static_cast<std::size_t>(channels))) {
    samples = raw.data() + 1;
    rowStep = std::size_t(w) * std::size_t(channels) + 1;
  } else {
    context.img_x = chunks.width;
    context.img_y = chunks.height;
    context.img_n = channels;
    png.s = &context;
    png.depth = chunks.depth;
    if (raw.size() > UINT32_MAX ||
        !stbi__create_png_image(&png, raw.data(), static_cast<stbi__uint32>(raw.size()), channels,
                                chunks.depth, chunks.colourType, chunks.interlace)) {
      STBI_FREE(png.out);
      return false;
    }
    std::vector<unsigned char>().swap(raw);
    samples = png.out;
    rowStep = std::size_t(w) * std::size_t(channels) * (wide ? 2 : 1);
  }

  // The palette as libpng expands it: an index past its end is black, and opaque past the
  // alpha it was given.
  std::uint32_t palette[kPaletteEntries] = {};
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    const std::size_t at = 3 * i;
    const std::uint32_t rgb = at < chunks.palette.size()
                                  ? std::uint32_t{chunks.palette[at]} << 16 |
                                        std::uint32_t{chunks.palette[at + 1]} << 8 |
                                        chunks.palette[at + 2]
                                  : 0;
    const std::uint32_t alpha = i < chunks.paletteAlpha.size() ? chunks.paletteAlpha[i] : 255;
    palette[i] = alpha << 24 | rgb;
  }

  const bool hasAlpha =
      (chunks.colourType & 4) != 0 || chunks.haveTransparent || !chunks.paletteAlpha.empty();
  const bool grey = (chunks.colourType & 2) == 0;
  // A grey image's transparent value as its samples come out of stb_image, widened as libpng
  // widens them (only the sample's own bits count).
  unsigned key[3] = {chunks.transparent[0], chunks.transparent[1], chunks.transparent[2]};
  if (!wide) {
    if (grey && chunks.depth < 8) {
      const unsigned mask = (1u << chunks.depth) - 1;
      const unsigned scale = 255 / mask;
      key[0] = (key[0] & mask) * scale;
    } else {
      for (unsigned& k : key) k &= 0xFF;
    }
  }
  if (grey) key[1] = key[2] = key[0];

  Image image;
  image.width = w;
  image.height = h;
  image.argb.resize(std::size_t(w) * std::size_t(h));
  bool anyTranslucent = false;
  const int colourChannels = grey ? 1 : 3;
  const bool ownAlpha = (chunks.colourType & 4) != 0;
  // One pixel's red, green, blue and alpha from its samples, by the image's kind (each kind a
  // loop of its own: the branches are taken once an image, not once a pixel).
  const auto convert = [&](auto pixelOf) {
    std::uint32_t* to = image.argb.data();
    unsigned translucent = 0;
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = samples + std::size_t(y) * rowStep;
      if (hasAlpha) {
        for (int x = 0; x < w; ++x) {
          const std::uint32_t argb = pixelOf(row, x);
          *to++ = argb;
          translucent |= (argb >> 24) - 1 < 254 ? 1u : 0u;  // neither 0 nor 255
        }
      } else {
        for (int x = 0; x < w; ++x) *to++ = KeyBlack(pixelOf(row, x) & 0xFFFFFF);
      }
    }
    anyTranslucent = translucent != 0;
  };
  const auto rgba = [](unsigned r, unsigned g, unsigned b, unsigned a) {
    return std::uint32_t{a} << 24 | r << 16 | g << 8 | b;
  };
  if (chunks.colourType == kPalette) {
    convert([&](const unsigned char* row, int x) { return palette[row[x]]; });
  } else if (wide) {
    convert([&](const unsigned char* row, int x) {
      const auto* p = reinterpret_cast<const std::uint16_t*>(row) + channels * x;
      const unsigned v[3] = {p[0], p[colourChannels == 3 ? 1 : 0], p[colourChannels == 3 ? 2 : 0]};
      const bool keyed =
          chunks.haveTransparent && v[0] == key[0] && v[1] == key[1] && v[2] == key[2];
      return rgba(Scale16(v[0]), Scale16(v[1]), Scale16(v[2]),
                  keyed      ? 0
                  : ownAlpha ? Scale16(p[colourChannels])
                             : 255);
    });
  } else if (chunks.colourType == kRgbAlpha) {
    convert([&](const unsigned char* row, int x) {
      const unsigned char* p = row + 4 * x;
      return rgba(p[0], p[1], p[2], p[3]);
    });
  } else if (chunks.colourType == kRgb) {
    convert([&](const unsigned char* row, int x) {
      const unsigned char* p = row + 3 * x;
      const bool keyed =
          chunks.haveTransparent && p[0] == key[0] && p[1] == key[1] && p[2] == key[2];
      return rgba(p[0], p[1], p[2], keyed ? 0 : 255);
    });
  } else {  // grey, with or without its own alpha
    convert([&](const unsigned char* row, int x) {
      const unsigned char* p = row + channels * x;
      const bool keyed = chunks.haveTransparent && p[0] == key[0];
      return rgba(p[0], p[0], p[0], keyed ? 0 : ownAlpha ? p[1] : 255);
    });
  }
  STBI_FREE(png.out);
  image.anyTranslucent = anyTranslucent;
  out = std::move(image);
  return true;
}

}  // namespace kit::web
