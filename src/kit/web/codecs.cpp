// The kit's image and code page 932 entry points in the browser. The site carries the game's
// images already decoded (carried_image.h), so the browser decodes no PNG.
#include <string>
#include <vector>

#include "carried_image.h"
#include "cp932.h"
#include "cp932_table.h"
#include "png_io.h"
#include "system.h"

namespace kit {

// The image the game asks for by its PNG file's name, read from the pixels the site carries.
bool ReadPngFile(const char* path, Image& out) {
  if (path == nullptr) return false;
  const std::string carried = web::CarriedImagePath(path);
  std::vector<unsigned char> bytes;
  if (carried.empty() || !system::ReadWholeFile(carried.c_str(), web::kMaxCarriedBytes, bytes)) {
    return false;
  }
  return web::ReadCarriedImage(bytes.data(), bytes.size(), out);
}

// The browser build writes no pictures: screenshots come from the Linux build.
bool WriteCanvasPng(const char*, const Canvas&) {
  return false;
}
bool WriteImagePng(const char*, const Image&) {
  return false;
}

std::vector<std::uint32_t> DecodeCp932(const char* text) {
  return web::DecodeCp932Table(text);
}

std::string Cp932ToUtf8(const char* text) {
  return web::Cp932ToUtf8Table(text);
}

}  // namespace kit
