// Decodes one of the game's images for the web build on the build machine, with its libpng
// through the Linux build's own decoder, and writes the pixels in the form the site carries
// (web/carried_image.h), so that the browser shows what the Linux build shows.
//
//   webimages IMAGE_PNG CARRIED_OUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "png_io.h"
#include "web/carried_image.h"

namespace {

void PutWord(std::string& out, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(word >> shift));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: webimages IMAGE_PNG CARRIED_OUT\n");
    return 2;
  }
  kit::Image image;
  if (!kit::ReadPngFile(argv[1], image)) {
    std::fprintf(stderr, "webimages: cannot decode %s\n", argv[1]);
    return 1;
  }
  std::string carried(kit::web::kCarriedImageMagic);
  PutWord(carried, static_cast<std::uint32_t>(image.width));
  PutWord(carried, static_cast<std::uint32_t>(image.height));
  carried.reserve(kit::web::kCarriedImageHeader + 4 * image.argb.size());
  for (const std::uint32_t pixel : image.argb) PutWord(carried, pixel);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out.write(carried.data(), static_cast<std::streamsize>(carried.size())) || !out.flush()) {
    std::fprintf(stderr, "webimages: cannot write %s\n", argv[2]);
    out.close();
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
