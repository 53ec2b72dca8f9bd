// Fuzz target for code page 932 text: kit::DecodeCp932 must split the bytes into characters as
// the code page lays them out (single bytes, half-width katakana, lead and trail pairs), give the
// known values of a table of pairs, and agree with kit::Cp932ToUtf8.
// The input is cut at its first NUL, as the game's strings are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/system.h"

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

// Characters whose values the code page fixes, among them the ones where it departs from plain
// Shift-JIS (a wave dash there, a full-width tilde here).
const struct {
  const char* bytes;
  std::uint32_t codepoint;
} kKnownPairs[] = {
    {"A", 0x41},          {"\xA1", 0xFF61},     {"\xB1", 0xFF71},     {"\xDF", 0xFF9F},
    {"\x81\x40", 0x3000}, {"\x81\x48", 0xFF1F}, {"\x81\x5B", 0x30FC}, {"\x81\x5F", 0xFF3C},
    {"\x81\x60", 0xFF5E}, {"\x81\x7C", 0xFF0D}, {"\x82\x4F", 0xFF10}, {"\x82\x60", 0xFF21},
    {"\x82\xA0", 0x3042}, {"\x83\x41", 0x30A2}, {"\x87\x40", 0x2460}, {"\x88\x9F", 0x4E9C},
    {"\x8F\x43", 0x4FEE}, {"\x97\xFB", 0x7DF4}, {"\xFA\x40", 0x2170},
};

void CheckKnownPairsOnce() {
  static const bool checked = [] {
    for (const auto& pair : kKnownPairs) {
      if (kit::DecodeCp932(pair.bytes) != std::vector<std::uint32_t>{pair.codepoint}) {
        Fail("a character of the table decoded to something else");
      }
    }
    return true;
  }();
  (void)checked;
}

bool IsLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrail(unsigned char b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Walks the bytes and the code points together, by the code page's layout: a byte below 0x80 is
// itself, 0xA1..0xDF the half-width katakana U+FF61.., and a lead byte with a trail byte one
// character above the single-byte ones, unless the pair is unassigned, when the lead alone
// becomes U+FFFD and the trail starts afresh. Any other byte is one character of its own.
bool MatchesLayout(const unsigned char* bytes, std::size_t length,
                   const std::vector<std::uint32_t>& codepoints) {
  std::size_t at = 0;
  for (std::uint32_t codepoint : codepoints) {
    if (at >= length) return false;
    const unsigned char b = bytes[at];
    if (b < 0x80) {
      // Some converters give the yen sign and the overline for these two.
      const bool remapped = (b == 0x5C && codepoint == 0xA5) || (b == 0x7E && codepoint == 0x203E);
      if (codepoint != b && !remapped) return false;
      at += 1;
    } else if (b >= 0xA1 && b <= 0xDF) {
      if (codepoint != 0xFF61u + (b - 0xA1u)) return false;
      at += 1;
    } else if (IsLead(b) && at + 1 < length && IsTrail(bytes[at + 1]) && codepoint != 0xFFFD) {
      if (codepoint < 0x80 || (codepoint >= 0xFF61 && codepoint <= 0xFF9F)) return false;
      at += 2;
    } else {
      if (codepoint != 0xFFFD && codepoint < 0x80) return false;
      at += 1;
    }
  }
  return at == length;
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
  CheckKnownPairsOnce();
  if (!MatchesLayout(reinterpret_cast<const unsigned char*>(cText), length, codepoints)) {
    Fail("the code points do not follow the code page's layout of the bytes");
  }

  const std::string utf8 = kit::Cp932ToUtf8(cText);
  std::vector<std::uint32_t> fromUtf8;
  if (!DecodeUtf8(utf8, fromUtf8)) Fail("Cp932ToUtf8 gave malformed UTF-8");
  if (fromUtf8 != codepoints) Fail("Cp932ToUtf8 and DecodeCp932 disagree");
  return 0;
}
