// The player's language: the first catalogue of the languages they ask for, read at the first
// text, and the game's texts looked up in it. Where they ask for none (the C locale) no catalogue
// is read and every text is the game's own, byte for byte.
#include "language.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

#include "catalogue.h"
#include "kit.h"
#include "seams.h"
#include "system.h"

namespace kit {
namespace {

// The catalogues' file, FOLDER/NAME/LC_MESSAGES/quillmoss.mo, as gettext lays them out.
constexpr const char* kDomainFile = "quillmoss.mo";

struct Language {
  bool chosen = false;
  bool translating = false;
  std::string name;
  Catalogue catalogue;
  // The drawn texts' translations in code page 932, by the game's own text ("" for none).
  std::map<std::string, std::string, std::less<>> drawn;
};

Language& State() {
  static Language state;
  return state;
}

// The folders the catalogues lie in as files, in order: the one a test names, else those the
// system keeps beside the program (an installation's share/locale, a build's own locale).
std::vector<std::string> CatalogueFolders() {
  std::string named;
  if (seam::CatalogueFolder(named)) return {named};
  std::vector<std::string> folders;
  const std::string program = system::ProgramFile();
  const std::size_t slash = program.find_last_of("/\\");
  if (slash == std::string::npos) return folders;
  for (const char* const* relative = system::kCatalogueFolders; *relative != nullptr; ++relative) {
    folders.push_back(program.substr(0, slash + 1) + *relative);
  }
  return folders;
}

// The catalogue `name` as a file, else (unless a test named the folder) as the system carries it.
bool ReadCatalogueBytes(const std::string& name, std::vector<unsigned char>& bytes) {
  for (const std::string& folder : CatalogueFolders()) {
    const std::string file = folder + "/" + name + "/LC_MESSAGES/" + kDomainFile;
    if (system::ReadWholeFile(file.c_str(), kCatalogueLimit, bytes)) return true;
  }
  std::string named;
  return !seam::CatalogueFolder(named) && system::BuiltInCatalogue(name, bytes);
}

Language& Chosen() {
  Language& state = State();
  if (state.chosen) return state;
  state.chosen = true;
  std::vector<std::string> languages;
  if (!seam::Languages(languages)) languages = system::PlayerLanguages();
  for (const std::string& name : CatalogueNames(languages)) {
    std::vector<unsigned char> bytes;
    if (!ReadCatalogueBytes(name, bytes)) continue;
    if (!ReadCatalogue(bytes.data(), bytes.size(), state.catalogue)) {
      std::fprintf(stderr, "quillmoss: the catalogue %s is damaged; it is left out\n",
                   name.c_str());
      continue;
    }
    state.translating = true;
    state.name = name;
    break;
  }
  return state;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The next code point of UTF-8 text from `at`, U+FFFD for a byte that starts none.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (more < 0 || lead >= 0xF5) return 0xFFFD;
  std::uint32_t codepoint = lead & (0x3F >> more);
  for (; more > 0; --more) {
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
    codepoint = codepoint << 6 | (byte(at++) & 0x3F);
  }
  return codepoint;
}

// A character of code page 932 and its code: one byte, or a lead byte and a trail byte as
// lead << 8 | trail.
using Cp932Code = std::pair<std::uint32_t, std::uint16_t>;

// Each character code page 932 holds, with its code, in increasing order of the characters: every
// pair decoded a lead byte at a time, each followed by a line break so that one that does not
// decode takes nothing else with it. The first of two codes for one character (NEC's and IBM's
// copies) is kept, as Windows writes it.
const std::vector<Cp932Code>& Cp932Codes() {
  static const std::vector<Cp932Code> codes = [] {
    std::vector<Cp932Code> found;
    std::vector<std::uint16_t> tried;
    std::string text;
    const auto decode = [&] {
      std::size_t next = 0;
      std::vector<std::uint32_t> one;
      for (const std::uint32_t codepoint : DecodeCp932(text.c_str())) {
        if (codepoint != '\n') {
          one.push_back(codepoint);
          continue;
        }
        if (one.size() == 1 && one[0] != 0xFFFD) found.emplace_back(one[0], tried[next]);
        one.clear();
        ++next;
      }
      tried.clear();
      text.clear();
    };
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      tried.push_back(static_cast<std::uint16_t>(byte));
      text += {static_cast<char>(byte), '\n'};
    }
    decode();
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        tried.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
        text += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
      }
      decode();
    }
    // In order of the characters, the first code of each kept.
    std::stable_sort(found.begin(), found.end(),
                     [](const Cp932Code& a, const Cp932Code& b) { return a.first < b.first; });
    found.erase(
        std::unique(found.begin(), found.end(),
                    [](const Cp932Code& a, const Cp932Code& b) { return a.first == b.first; }),
        found.end());
    return found;
  }();
  return codes;
}

// `format` with "%s" standing for the next of `fill`, "%N$s" for the Nth, "%%" for "%".
std::string Fill(std::string_view format, std::initializer_list<std::string_view> fill) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    if (format[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t at = i + 1;
    std::size_t index = next;
    std::size_t number = 0;
    while (at < format.size() && std::isdigit(static_cast<unsigned char>(format[at]))) {
      number = number * 10 + static_cast<std::size_t>(format[at++] - '0');
    }
    const bool positional = at > i + 1 && at < format.size() && format[at] == '$';
    if (positional) {
      index = number - 1;
      ++at;
    } else {
      at = i + 1;
    }
    if (at >= format.size() || format[at] != 's' || (positional && number == 0)) {
      out.push_back('%');
      continue;
    }
    if (index < fill.size()) out.append(fill.begin()[index]);
    if (!positional) ++next;
    i = at;
  }
  return out;
}

}  // namespace

bool IsCLocale(std::string_view locale) {
  return locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
}

std::vector<std::string> CatalogueNames(const std::vector<std::string>& languages) {
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  bool asked = false;
  for (const std::string& language : languages) {
    if (language.empty()) continue;
    if (IsCLocale(language)) return names;
    std::string name = language;
    std::replace(name.begin(), name.end(), '-', '_');
    std::string modifier;
    if (const std::size_t at = name.find('@'); at != std::string::npos) {
      modifier = name.substr(at);
      name.resize(at);
    }
    if (const std::size_t at = name.find('.'); at != std::string::npos) name.resize(at);
    const std::size_t underscore = name.find('_');
    const std::string ll = Lower(name.substr(0, underscore));
    if (ll.empty()) continue;
    asked = true;
    if (underscore != std::string::npos && underscore + 1 < name.size()) {
      std::string country = name.substr(underscore + 1);
      if (country.size() == 2) country = Upper(country);
      add(ll + "_" + country + modifier);
      add(ll + "_" + country);
    }
    if (!modifier.empty()) add(ll + modifier);
    add(ll);
  }
  if (asked) add("en");
  return names;
}

std::string EncodeCp932(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::uint32_t codepoint = NextCodePoint(utf8, at);
    if (codepoint < 0x80) {
      out.push_back(static_cast<char>(codepoint));
      continue;
    }
    const std::vector<Cp932Code>& codes = Cp932Codes();
    const auto found = std::lower_bound(
        codes.begin(), codes.end(), codepoint,
        [](const Cp932Code& code, std::uint32_t character) { return code.first < character; });
    if (found == codes.end() || found->first != codepoint) {
      out.push_back('?');
    } else if (found->second > 0xFF) {
      out += {static_cast<char>(found->second >> 8), static_cast<char>(found->second & 0xFF)};
    } else {
      out.push_back(static_cast<char>(found->second));
    }
  }
  return out;
}

const std::string& CatalogueInUse() {
  return Chosen().name;
}

void ForgetLanguage() {
  State() = Language{};
}

const char* Translated(const char* text) {
  if (text == nullptr) return text;
  Language& state = Chosen();
  if (!state.translating) return text;
  auto entry = state.drawn.find(std::string_view(text));
  if (entry == state.drawn.end()) {
    const std::string* translation = FindTranslation(state.catalogue, Cp932ToUtf8(text));
    entry =
        state.drawn.emplace(text, translation != nullptr ? EncodeCp932(*translation) : "").first;
  }
  return entry->second.empty() ? text : entry->second.c_str();
}

std::string Sentence(const char* sentence, std::initializer_list<std::string_view> fill) {
  if (sentence == nullptr) return {};
  const Language& state = Chosen();
  const std::string* translation =
      state.translating ? FindTranslation(state.catalogue, sentence) : nullptr;
  return Fill(translation != nullptr ? std::string_view(*translation) : sentence, fill);
}

}  // namespace kit
