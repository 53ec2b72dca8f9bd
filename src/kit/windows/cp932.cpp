// Code page 932 text decoded by Windows itself, one character at a time, so that whatever does
// not decode is replaced instead of stopping.
#include "kit/system.h"
#include "win32.h"

namespace kit {
namespace {

constexpr UINT kCodePage = 932;
constexpr std::uint32_t kReplacement = 0xFFFD;

bool LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Single bytes that stand for a character of their own: ASCII and half-width katakana. Windows
// also maps 0x80, 0xA0 and 0xFD..0xFF (to private-use characters), but they are no part of the
// code page's characters and decode as nothing, as on every other system.
bool SingleByteCharacter(unsigned char byte) {
  return byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF);
}

// The character of one or two bytes, or kReplacement when Windows has none for them.
std::uint32_t Convert(const char* bytes, int length) {
  wchar_t wide[2];
  const int got = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  return got == 1 ? static_cast<std::uint32_t>(wide[0]) : kReplacement;
}

void AppendUtf8(std::string& out, std::uint32_t codepoint) {
  if (codepoint < 0x80) {
    out.push_back(static_cast<char>(codepoint));
  } else if (codepoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | codepoint >> 6));
    out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
  } else {
    // Code page 932 reaches only the Basic Multilingual Plane.
    out.push_back(static_cast<char>(0xE0 | codepoint >> 12));
    out.push_back(static_cast<char>(0x80 | (codepoint >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
  }
}

}  // namespace

std::vector<std::uint32_t> DecodeCp932(const char* text) {
  std::vector<std::uint32_t> codepoints;
  if (text == nullptr) return codepoints;
  for (const char* p = text; *p != '\0';) {
    const auto byte = static_cast<unsigned char>(*p);
    if (SingleByteCharacter(byte)) {
      codepoints.push_back(byte < 0x80 ? byte : Convert(p, 1));
      ++p;
      continue;
    }
    // A pair that does not decode costs only its lead byte: the byte after it may well start
    // a good character.
    const std::uint32_t pair = LeadByte(byte) && p[1] != '\0' ? Convert(p, 2) : kReplacement;
    codepoints.push_back(pair);
    p += pair == kReplacement ? 1 : 2;
  }
  return codepoints;
}

std::string Cp932ToUtf8(const char* text) {
  std::string utf8;
  for (std::uint32_t codepoint : DecodeCp932(text)) AppendUtf8(utf8, codepoint);
  return utf8;
}

}  // namespace kit
