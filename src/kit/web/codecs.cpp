// The kit's PNG and code page 932 entry points in the browser, given to this folder's decoders.
#include <vector>

#include "cp932_table.h"
#include "kit/system.h"
#include "png_stb.h"

namespace kit {
namespace {

constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, Image& out) {
  return web::DecodePngStb(data, size, out);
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

std::vector<std::uint32_t> DecodeCp932(const char* text) {
  return web::DecodeCp932Table(text);
}

std::string Cp932ToUtf8(const char* text) {
  return web::Cp932ToUtf8Table(text);
}

}  // namespace kit
