// Decodes one of the game's images for the web build on the build machine, with its libpng
// through the Linux build's own decoder, and writes its pixels in the form the site carries (runs
// of one value, web/carried_image.h), so that the browser shows what the Linux build shows.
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

void PutCount(std::string& out, std::uint32_t count) {
  while (count >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (count & 0x7F)));
    count >>= 7;
  }
  out.push_back(static_cast<char>(count));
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
  for (std::size_t start = 0; start < image.argb.size();) {
    std::size_t end = start + 1;
    while (end < image.argb.size() && image.argb[end] == image.argb[start]) ++end;
    PutCount(carried, static_cast<std::uint32_t>(end - start));
    PutWord(carried, image.argb[start]);
    start = end;
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out.write(carried.data(), static_cast<std::streamsize>(carried.size())) || !out.flush()) {
    std::fprintf(stderr, "webimages: cannot write %s\n", argv[2]);
    out.close();
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
