// Code page 932 text decoded by a table the build cut from the C library's converter, so that the
// browser reads every text as the Linux build does: a byte that starts no character stands as
// U+FFFD alone, and decoding goes on after it. Plain C++: the Linux tests build it too.
#include "cp932_table.h"

#include <cstdint>

namespace kit::web {
namespace {

#include "cp932_table.inc"

constexpr unsigned kFirstHighByte = 0x80;

// Appends the code points of `text` to `out` through `put`.
template <typename Put>
void Decode(const char* text, const Put& put) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; bytes[i] != 0;) {
    const unsigned byte = bytes[i];
    if (byte >= kFirstHighByte && bytes[i + 1] != 0) {
      const std::uint16_t pair = kDoubleByte[byte - kFirstHighByte][bytes[i + 1]];
      if (pair != 0) {
        put(pair);
        i += 2;
        continue;
      }
    }
    put(kSingleByte[byte]);
    ++i;
  }
}

void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::vector<std::uint32_t> DecodeCp932Table(const char* text) {
  std::vector<std::uint32_t> codepoints;
  if (text == nullptr) return codepoints;
  Decode(text, [&](std::uint32_t c) { codepoints.push_back(c); });
  return codepoints;
}

std::string Cp932ToUtf8Table(const char* text) {
  std::string utf8;
  if (text == nullptr) return utf8;
  Decode(text, [&](std::uint32_t c) { AppendUtf8(c, utf8); });
  return utf8;
}

}  // namespace kit::web
