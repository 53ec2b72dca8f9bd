// Cuts the web build's data on the build machine: the code page 932 table (from the C library's
// converter, as the Linux build decodes) and the font's glyphs that a code page 932 text can reach.
//
//   webdata UNIFONT_HEX TABLE_OUT GLYPHS_OUT
//
// TABLE_OUT is C++ defining kSingleByte[256] (what each byte alone decodes to) and
// kDoubleByte[128][256] (what a byte from 0x80 up followed by another decodes to as one
// character; 0 where the two do not make one). GLYPHS_OUT holds the font's glyphs of every code
// point those give, in the packed form the kit's font reader knows (font.h).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kit/font.h"
#include "kit/system.h"

namespace {

constexpr int kHighBytes = 128;
constexpr std::uint32_t kReplacement = 0xFFFD;

// The code point of a .hex line, or -1 when the line starts with none.
long CodePointOf(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon < 4 || colon > 6) return -1;
  try {
    return std::stol(line.substr(0, colon), nullptr, 16);
  } catch (...) {
    return -1;
  }
}

// The pixels of a .hex line, as the packed form keeps them (font.h): the rows' left bytes, then
// for a full-width glyph their right bytes. Empty when the line holds no glyph.
std::string PackedPixels(const std::string& line) {
  const std::string digits = line.substr(line.find(':') + 1);
  const std::size_t perRow = digits.size() / kit::kGlyphHeight / 2;
  if (digits.size() != perRow * 2 * kit::kGlyphHeight || (perRow != 1 && perRow != 2)) return {};
  std::string pixels(perRow * kit::kGlyphHeight, '\0');
  try {
    for (int row = 0; row < kit::kGlyphHeight; ++row) {
      for (std::size_t half = 0; half < perRow; ++half) {
        const std::size_t digit = (row * perRow + half) * 2;
        std::size_t used = 0;
        const int byte = std::stoi(digits.substr(digit, 2), &used, 16);
        if (used != 2) return {};
        pixels[half * kit::kGlyphHeight + row] = static_cast<char>(byte);
      }
    }
  } catch (...) {
    return {};
  }
  return pixels;
}

void PutGap(std::string& out, std::uint32_t gap) {
  while (gap >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (gap & 0x7F)));
    gap >>= 7;
  }
  out.push_back(static_cast<char>(gap));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: webdata UNIFONT_HEX TABLE_OUT GLYPHS_OUT\n");
    return 2;
  }
  std::vector<bool> reachable(0x110000, false);
  reachable[kReplacement] = true;
  std::vector<std::uint32_t> single(256, 0);
  for (int byte = 1; byte < 256; ++byte) {
    const char text[2] = {static_cast<char>(byte), '\0'};
    const std::vector<std::uint32_t> decoded = kit::DecodeCp932(text);
    if (decoded.size() != 1) {
      std::fprintf(stderr, "webdata: byte %02X alone decodes to %zu characters\n", byte,
                   decoded.size());
      return 1;
    }
    single[byte] = decoded[0];
    reachable[decoded[0]] = true;
  }
  std::vector<std::uint32_t> pairs(kHighBytes * 256, 0);
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 1; trail < 256; ++trail) {
      const char text[3] = {static_cast<char>(lead), static_cast<char>(trail), '\0'};
      const std::vector<std::uint32_t> decoded = kit::DecodeCp932(text);
      if (decoded.size() == 1) {
        if (decoded[0] > 0xFFFF) {
          std::fprintf(stderr, "webdata: %02X %02X decodes beyond 16 bits\n", lead, trail);
          return 1;
        }
        pairs[(lead - 0x80) * 256 + trail] = decoded[0];
        reachable[decoded[0]] = true;
      } else if (decoded.size() != 2 || decoded[0] != single[lead] || decoded[1] != single[trail]) {
        // The table decodes a pair that makes no character as its two bytes alone.
        std::fprintf(stderr, "webdata: %02X %02X decodes otherwise than its bytes alone\n", lead,
                     trail);
        return 1;
      }
    }
  }

  std::ofstream table(argv[2], std::ios::trunc);
  table << "// Made by tools/webdata from the C library's code page 932 converter.\n"
        << "constexpr std::uint16_t kSingleByte[256] = {";
  for (int byte = 0; byte < 256; ++byte)
    table << (byte % 16 == 0 ? "\n" : " ") << single[byte] << ",";
  table << "};\nconstexpr std::uint16_t kDoubleByte[" << kHighBytes << "][256] = {";
  for (int lead = 0; lead < kHighBytes; ++lead) {
    table << "\n{";
    for (int trail = 0; trail < 256; ++trail) table << pairs[lead * 256 + trail] << ",";
    table << "},";
  }
  table << "};\n";
  if (!table.flush()) {
    std::fprintf(stderr, "webdata: cannot write %s\n", argv[2]);
    return 1;
  }

  std::ifstream font(argv[1]);
  if (!font) {
    std::fprintf(stderr, "webdata: cannot read %s\n", argv[1]);
    return 1;
  }
  // The font's glyphs by code point: of two lines for one, the later counts, as for the reader.
  std::map<long, std::string> pixels;
  for (std::string line; std::getline(font, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const long codepoint = CodePointOf(line);
    if (codepoint < 0 || codepoint >= static_cast<long>(reachable.size()) ||
        !reachable[codepoint]) {
      continue;
    }
    std::string packed = PackedPixels(line);
    if (!packed.empty()) pixels[codepoint] = std::move(packed);
  }
  std::string headings, bodies;
  std::uint32_t kept = 0;
  long previous = -1;
  for (const auto& [codepoint, glyph] : pixels) {
    PutGap(headings, static_cast<std::uint32_t>(codepoint - previous - 1));
    headings.push_back(static_cast<char>(glyph.size() / kit::kGlyphHeight * 8));
    bodies += glyph;
    previous = codepoint;
    ++kept;
  }
  std::ofstream glyphs(argv[3], std::ios::binary | std::ios::trunc);
  glyphs << kit::kPackedFontMagic;
  for (int shift = 0; shift < 32; shift += 8) glyphs.put(static_cast<char>(kept >> shift));
  glyphs << headings << bodies;
  if (!glyphs.flush() || kept == 0) {
    std::fprintf(stderr, "webdata: cannot write %s (%u glyphs)\n", argv[3], kept);
    return 1;
  }
  return 0;
}
