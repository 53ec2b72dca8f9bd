// Fuzz target for code page 932 text: kit::DecodeCp932 and kit::Cp932ToUtf8 must agree.
// The input is cut at its first NUL, as the game's strings are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/cp932.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "cp932 fuzz: %s\n", what);
  __builtin_trap();
}

bool IsScalarValue(std::uint32_t codepoint) {
  return codepoint <= 0x10FFFF && (codepoint < 0xD800 || codepoint > 0xDFFF);
}

// Strict UTF-8 decoding: false for anything but shortest-form scalar values.
bool DecodeUtf8(const std::string& text, std::vector<std::uint32_t>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t codepoint = 0;
    if (lead < 0x80) {
      codepoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      codepoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      codepoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      codepoint = lead & 0x07;
    } else {
      return false;
    }
    if (text.size() - i <= static_cast<std::size_t>(extra)) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      codepoint = codepoint << 6 | (next & 0x3F);
    }
    const std::uint32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (codepoint < shortest[extra] || !IsScalarValue(codepoint)) return false;
    out.push_back(codepoint);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The game's strings end at their first NUL; the input is cut there too.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* cText = text.c_str();
  const std::size_t length = std::strlen(cText);

  const std::vector<std::uint32_t> codepoints = kit::DecodeCp932(cText);
  if (codepoints.size() > length) Fail("more code points than bytes");
  if (length > 0 && codepoints.empty()) Fail("a non-empty text decoded to nothing");
  for (std::uint32_t codepoint : codepoints) {
    if (!IsScalarValue(codepoint)) Fail("a decoded value is not a Unicode scalar value");
    if (codepoint == 0) Fail("a NUL came out of a NUL-terminated text");
  }
  // Bytes below 0x80 other than the two the code page remaps stand for themselves.
  if (length == 1 && static_cast<unsigned char>(cText[0]) < 0x80 && cText[0] != '\\' &&
      cText[0] != '~' && codepoints != std::vector<std::uint32_t>{std::uint32_t(cText[0])}) {
    Fail("a lone ASCII byte did not decode to itself");
  }

  const std::string utf8 = kit::Cp932ToUtf8(cText);
  std::vector<std::uint32_t> fromUtf8;
  if (!DecodeUtf8(utf8, fromUtf8)) Fail("Cp932ToUtf8 gave malformed UTF-8");
  if (fromUtf8 != codepoints) Fail("Cp932ToUtf8 and DecodeCp932 disagree");
  return 0;
}
