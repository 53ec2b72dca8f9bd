// The game's images as the site carries them: decoded when the site is built, by the build
// machine's libpng through the Linux build's own decoder (tools/webimages), and kept as pixels.
//
// A carried image is kCarriedImageMagic, its width and its height (32-bit little-endian words),
// then its pixels row by row from the top as runs of one value: each run a count (from 1 to the
// pixels still to come; 7 bits a byte, the lowest first, the top bit set on every byte but the
// last) and the straight-alpha ARGB value kit::DecodePng gives (black already keyed out of an
// image without alpha) as a 32-bit little-endian word. The runs end with the last pixel, and so
// does the file. As runs the game's images take a twelfth of the bytes of their pixels, and
// gzipped two thirds of what their pixels take gzipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "canvas.h"

namespace kit::web {

inline constexpr std::string_view kCarriedImageMagic = "QMRUNS01";
inline constexpr std::size_t kCarriedImageHeader = 16;
// The Linux decoder's bounds: no side above 8192, at most 16 Mi pixels.
inline constexpr std::uint32_t kMaxCarriedSide = 8192;
inline constexpr std::uint32_t kMaxCarriedPixels = 16u * 1024u * 1024u;
// The longest file those bounds allow: a run of one pixel each, five bytes a run.
inline constexpr std::size_t kMaxCarriedBytes = kCarriedImageHeader + 5 * kMaxCarriedPixels;

// The file the site carries for the image the game asks for: its name with ".argb" in place of
// ".png" ("img/heya.png" is carried as "img/heya.argb"); "" for a name that does not end in ".png".
std::string CarriedImagePath(const std::string& path);

// The image in a carried file's bytes. False, and `out` untouched, for anything that is not one
// whole carried image of sane size: another magic, a side of 0 or past the bounds, a run of none
// or past the last pixel, runs that stop short, bytes left over. The runs are all checked before
// the pixels are allocated.
bool ReadCarriedImage(const unsigned char* data, std::size_t size, Image& out);

}  // namespace kit::web
