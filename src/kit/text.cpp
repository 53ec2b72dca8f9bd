// Text: the bitmap font, read at the first text and kept to the glyphs code page 932 can ask for.
#include <cstdio>
#include <string>
#include <vector>

#include "core.h"
#include "core_state.h"
#include "system.h"

namespace kit {
namespace {

// Text decodes to code points of the Basic Multilingual Plane; U+FFFD stands for what does not
// decode.
constexpr std::uint32_t kCodePoints = 0x10000;
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// Every code point a code page 932 text can decode to: its single bytes and its two-byte pairs
// (each followed by a line break, so that one that does not decode takes nothing else with it),
// decoded a lead byte at a time, and the U+FFFD that stands for what does not decode.
std::vector<bool> Cp932CodePoints() {
  std::vector<bool> reachable(kCodePoints, false);
  std::string text;
  const auto decode = [&] {
    for (const std::uint32_t codepoint : DecodeCp932(text.c_str())) {
      if (codepoint < kCodePoints) reachable[codepoint] = true;
    }
    text.clear();
  };
  for (int byte = 1; byte <= 0xFF; ++byte) text += {static_cast<char>(byte), '\n'};
  decode();
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      text += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
    }
    decode();
  }
  reachable[kReplacementCharacter] = true;
  return reachable;
}

}  // namespace

// The font is read at the first text, and only the glyphs a text can ask for are kept (of
// unifont's 57,000 some 7,500: a third of a megabyte instead of two).
const Font& core::TheFont() {
  Text& state = TheText();
  if (!state.fontTried) {
    state.fontTried = true;
    const std::vector<bool> wanted = Cp932CodePoints();
    if (!LoadFont(state.fontFile.c_str(), state.font, &wanted)) {
      std::fprintf(stderr, "quillmoss: cannot read the font %s; texts are not drawn\n",
                   state.fontFile.c_str());
    }
  }
  return state.font;
}

}  // namespace kit
