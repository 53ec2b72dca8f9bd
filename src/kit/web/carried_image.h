// The game's images as the site carries them: decoded when the site is built, by the build
// machine's libpng through the Linux build's own decoder (tools/webimages), and kept as pixels.
//
// A carried image is kCarriedImageMagic, its width and its height, then its width × height pixels
// row by row from the top, each the straight-alpha ARGB value kit::DecodePng gives (black already
// keyed out of an image without alpha); every number a 32-bit little-endian word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "canvas.h"

namespace kit::web {

inline constexpr std::string_view kCarriedImageMagic = "QMPIXEL1";
inline constexpr std::size_t kCarriedImageHeader = 16;
// The Linux decoder's bounds: no side above 8192, at most 16 Mi pixels.
inline constexpr std::uint32_t kMaxCarriedSide = 8192;
inline constexpr std::uint64_t kMaxCarriedPixels = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxCarriedBytes = kCarriedImageHeader + 4 * kMaxCarriedPixels;

// The file the site carries for the image the game asks for: its name with ".argb" in place of
// ".png" ("img/heya.png" is carried as "img/heya.argb"); "" for a name that does not end in ".png".
std::string CarriedImagePath(const std::string& path);

// The image in a carried file's bytes. False, and `out` untouched, for anything that is not one
// whole carried image of sane size: another magic, a side of 0 or past the bounds, bytes missing
// or left over.
bool ReadCarriedImage(const unsigned char* data, std::size_t size, Image& out);

}  // namespace kit::web
