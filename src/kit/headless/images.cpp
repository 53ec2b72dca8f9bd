// The headless system's images, the least a system can do: it decodes and writes none, so a game
// on it draws no image. The headless kit that tests use decodes with the host system's instead.
#include "kit/system.h"

namespace kit {

bool DecodePng(const unsigned char*, std::size_t, Image&) {
  return false;
}
bool ReadPngFile(const char*, Image&) {
  return false;
}
bool WriteCanvasPng(const char*, const Canvas&) {
  return false;
}
bool WriteImagePng(const char*, const Image&) {
  return false;
}

}  // namespace kit
