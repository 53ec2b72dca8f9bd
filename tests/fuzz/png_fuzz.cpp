// Fuzz target for the image loader: arbitrary bytes through kit::DecodePng, then drawn, the
// draws checked pixel by pixel against the decoded image.
// Each input is decoded as it is and, when its chunk checksums are wrong, once more with them made
// right, so that mutations reach past libpng's checksum test into the chunks themselves.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/canvas.h"
#include "kit/system.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "png fuzz: %s\n", what);
  __builtin_trap();
}

std::uint32_t BigEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The same bytes with the checksum of every whole chunk after the signature recomputed; false
// when none needed it.
bool WithChecksumsMadeRight(const std::uint8_t* data, std::size_t size,
                            std::vector<std::uint8_t>& out) {
  out.assign(data, data + size);
  bool changed = false;
  std::size_t at = 8;
  while (size >= 12 && at <= size - 12) {
    const std::uint32_t length = BigEndian(&out[at]);
    if (length > size - 12 - at) break;
    std::uint8_t* typeAndData = &out[at + 4];
    const auto checksum = static_cast<std::uint32_t>(crc32(0, typeAndData, length + 4));
    std::uint8_t* stored = typeAndData + 4 + length;
    if (BigEndian(stored) != checksum) {
      changed = true;
      for (int k = 0; k < 4; ++k) stored[k] = static_cast<std::uint8_t>(checksum >> (24 - 8 * k));
    }
    at += 12 + length;
  }
  return changed;
}

// (s * a + d * (255 - a) + 127) / 255 in each channel.
std::uint32_t Mixed(std::uint32_t source, std::uint32_t under, std::uint32_t alpha) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t s = source >> shift & 0xFF, d = under >> shift & 0xFF;
    out |= (s * alpha + d * (255 - alpha) + 127) / 255 << shift;
  }
  return out;
}

// The top-left of the image drawn at its own size and at twice its size, plain, over a grey and
// complemented, each pixel as the image's own pixel says; and turned half a turn about its centre,
// each pixel from the opposite corner.
void CheckDraws(const kit::Image& image) {
  constexpr std::uint32_t kGrey = 0x6A7B8C;
  const int width = std::min(image.width, 24), height = std::min(image.height, 24);
  const auto at = [&image](int x, int y) { return image.argb[std::size_t(y) * image.width + x]; };
  const struct {
    kit::Blend blend;
    bool transparent;
    int scale;
    bool halfTurn;
  } draws[] = {{{0, 255}, false, 1, false},
               {{0, 255}, true, 1, false},
               {{10, 255}, true, 1, false},
               {{0, 255}, true, 2, false},
               {{10, 255}, true, 1, true}};
  for (const auto& d : draws) {
    kit::Canvas canvas = kit::MakeCanvas(width, height);
    kit::FillCanvas(canvas, kGrey);
    if (d.halfTurn) {
      kit::RotateImage(canvas, d.blend, image, image.width / 2.0, image.height / 2.0, 1,
                       3.14159265358979, d.transparent, false);
    } else {
      kit::StretchImage(canvas, d.blend, image, 0, 0, image.width * d.scale, image.height * d.scale,
                        d.transparent);
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = d.halfTurn ? at(image.width - 1 - x, image.height - 1 - y)
                                               : at(x / d.scale, y / d.scale);
        const std::uint32_t colour = (d.blend.mode == 10 ? ~pixel : pixel) & 0xFFFFFFu;
        const std::uint32_t want = Mixed(colour, kGrey, d.transparent ? pixel >> 24 : 255);
        if (canvas.At(x, y) != want) Fail("a drawn pixel is not the image's pixel as blended");
      }
    }
  }
}

void DecodeAndDraw(const std::uint8_t* data, std::size_t size) {
  kit::Image image;
  image.width = -7;  // a refused file must leave the image as it was
  if (!kit::DecodePng(data, size, image)) {
    if (image.width != -7 || !image.argb.empty()) Fail("a refused file changed the image");
    return;
  }
  if (image.width <= 0 || image.height <= 0 || image.width > 8192 || image.height > 8192) {
    Fail("a decoded image has a side outside 1..8192");
  }
  if (image.argb.size() != static_cast<std::size_t>(image.width) * image.height) {
    Fail("a decoded image does not hold width x height pixels");
  }
  bool translucent = false;
  for (std::uint32_t pixel : image.argb) {
    const std::uint32_t alpha = pixel >> 24;
    translucent = translucent || (alpha != 0 && alpha != 255);
  }
  if (translucent != image.anyTranslucent) Fail("anyTranslucent does not match the pixels");

  CheckDraws(image);

  // Whatever loads is drawn as the game draws images: stretched and turned, clipped at the edges.
  kit::Canvas canvas = kit::MakeCanvas(48, 40);
  const kit::Blend blends[] = {{0, 255}, {10, 128}};
  for (const kit::Blend& blend : blends) {
    kit::StretchImage(canvas, blend, image, -5, -3, 30, 50, true);
    kit::StretchImage(canvas, blend, image, 40, 30, 41, 31, false);
    kit::RotateImage(canvas, blend, image, 24, 20, 0.7, -0.13, true, false);
    kit::RotateImage(canvas, blend, image, 47, 0, 3.0, 2.5, false, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeAndDraw(data, size);
  std::vector<std::uint8_t> repaired;
  if (WithChecksumsMadeRight(data, size, repaired)) DecodeAndDraw(repaired.data(), repaired.size());
  return 0;
}
