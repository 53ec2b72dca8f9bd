// The headless system's text, the least a system can do: code page 932's bytes below 0x80 are
// ASCII, and every other byte is one that does not decode; no font, so a game on it draws no
// text. The headless kit that tests use converts with the host system's instead.
#include <string>
#include <vector>

#include "kit/system.h"

namespace kit {
namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
constexpr const char* kReplacementInUtf8 = "\xEF\xBF\xBD";

}  // namespace

std::vector<std::uint32_t> DecodeCp932(const char* text) {
  std::vector<std::uint32_t> codepoints;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    codepoints.push_back(byte < 0x80 ? byte : kReplacementCharacter);
  }
  return codepoints;
}

std::string Cp932ToUtf8(const char* text) {
  std::string utf8;
  for (const char* c = text; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) < 0x80) {
      utf8 += *c;
    } else {
      utf8 += kReplacementInUtf8;
    }
  }
  return utf8;
}

std::string system::DefaultFontFile() {
  return {};
}

// No language asked for, as in the C locale: every text is the game's own.
std::vector<std::string> system::PlayerLanguages() {
  return {};
}

const char* const system::kCatalogueFolders[] = {nullptr};

bool system::BuiltInCatalogue(const std::string&, std::vector<unsigned char>&) {
  return false;
}

}  // namespace kit
