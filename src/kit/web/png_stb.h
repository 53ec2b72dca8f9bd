// PNG decoding with stb_image under libpng's rules: the Linux build's refusals and its RGBA bytes.
#pragma once

#include <cstddef>

#include "kit/canvas.h"

namespace kit::web {

// As kit::DecodePng (system.h) on Linux: straight-alpha ARGB, black keyed out of an image
// without alpha; false (and `out` untouched) for what libpng refuses there.
bool DecodePngStb(const unsigned char* data, std::size_t size, Image& out);

}  // namespace kit::web
