// PNG files in and out: defensive decoding into images, and encoding of canvases and images.
#pragma once

#include <cstddef>

#include "canvas.h"

namespace kit {

// Decodes PNG bytes into straight-alpha ARGB. False (and `out` untouched) for anything that is
// not a whole, valid PNG of sane size; never crashes, never hangs. The browser build has none:
// the site carries its images decoded, and its ReadPngFile reads those.
bool DecodePng(const unsigned char* data, std::size_t size, Image& out);
// Reads a file (path in the file system's encoding) and decodes it.
bool ReadPngFile(const char* path, Image& out);

// Writes an opaque RGB PNG of the canvas.
bool WriteCanvasPng(const char* path, const Canvas& canvas);
// Writes an RGBA PNG of the image.
bool WriteImagePng(const char* path, const Image& image);

}  // namespace kit
