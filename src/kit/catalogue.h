// A catalogue of translations as msgfmt writes it (a GNU .mo file), read without any gettext
// library: the Windows program, the browser's and the build's own tools read them alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

struct Catalogue {
  // Each message's original and its translation, in increasing order of the original (the
  // header, the translation of "", first).
  std::vector<std::pair<std::string, std::string>> messages;
};

// The largest catalogue file the kit reads: a few kilobytes make the game's.
inline constexpr std::size_t kCatalogueLimit = 1 << 20;

// Reads a .mo file of either byte order. False (and `catalogue` untouched) for anything that is
// not one as msgfmt writes it: a wrong magic number or revision, a table or string that lies
// outside the file, originals out of order or given twice, or a header that names a character set
// other than UTF-8 (or its ASCII part).
bool ReadCatalogue(const unsigned char* bytes, std::size_t size, Catalogue& catalogue);

// The translation of `original`, or null when the catalogue has none (or an empty one).
const std::string* FindTranslation(const Catalogue& catalogue, std::string_view original);

}  // namespace kit
