// The .mo reader: a header of seven 32-bit words in the writer's byte order, then two tables of
// (length, offset) pairs, the originals' in increasing order and their translations'.
#include "catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace kit {
namespace {

constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::uint32_t kMagicSwapped = 0xDE120495;

class Reader {
 public:
  Reader(const unsigned char* bytes, std::size_t size, bool bigEndian)
      : bytes_(bytes), size_(size), bigEndian_(bigEndian) {}

  // The word at `offset`, false when the file ends before it does.
  bool Word(std::uint64_t offset, std::uint32_t& word) const {
    if (offset > size_ || size_ - offset < 4) return false;
    const unsigned char* p = bytes_ + offset;
    word = bigEndian_ ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                            std::uint32_t(p[2]) << 8 | p[3]
                      : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[1]) << 8 | p[0];
    return true;
  }

  // String `index` of the table at `table`: its length and offset, the bytes within the file.
  bool String(std::uint32_t table, std::uint32_t index, std::string& text) const {
    std::uint32_t length = 0, offset = 0;
    const std::uint64_t entry = table + std::uint64_t(index) * 8;
    if (!Word(entry, length) || !Word(entry + 4, offset)) return false;
    if (offset > size_ || size_ - offset < length) return false;
    text.assign(reinterpret_cast<const char*>(bytes_) + offset, length);
    return true;
  }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
  bool bigEndian_;
};

// The header's "charset=" value, lower-cased; "" when it names none.
std::string Charset(const std::string& header) {
  const std::string key = "charset=";
  const std::size_t at = header.find(key);
  if (at == std::string::npos) return {};
  std::string charset;
  for (std::size_t i = at + key.size(); i < header.size(); ++i) {
    const char c = header[i];
    if (c == '\n' || c == ';' || c == ' ') break;
    charset.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return charset;
}

}  // namespace

bool ReadCatalogue(const unsigned char* bytes, std::size_t size, Catalogue& catalogue) {
  if (bytes == nullptr || size < 28) return false;
  const std::uint32_t magic = std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16 |
                              std::uint32_t(bytes[1]) << 8 | bytes[0];
  if (magic != kMagic && magic != kMagicSwapped) return false;
  const Reader reader(bytes, size, magic == kMagicSwapped);
  std::uint32_t revision = 0, count = 0, originals = 0, translations = 0;
  reader.Word(4, revision);
  reader.Word(8, count);
  reader.Word(12, originals);
  reader.Word(16, translations);
  // Major revisions 0 and 1 share the layout read here (1 adds system-dependent strings after
  // it, which msgfmt writes only for C's <inttypes.h> formats, and which the game has none of).
  if (revision >> 16 > 1) return false;

  Catalogue read;
  read.messages.reserve(std::min<std::uint64_t>(count, size / 16));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string original, translation;
    if (!reader.String(originals, i, original) || !reader.String(translations, i, translation)) {
      return false;
    }
    read.messages.emplace_back(std::move(original), std::move(translation));
  }
  // msgfmt writes the originals in order, which the lookup by halving needs.
  for (std::size_t i = 1; i < read.messages.size(); ++i) {
    if (!(read.messages[i - 1].first < read.messages[i].first)) return false;
  }
  if (const std::string* header = FindTranslation(read, ""); header != nullptr) {
    const std::string charset = Charset(*header);
    if (!charset.empty() && charset != "utf-8" && charset != "ascii" && charset != "us-ascii") {
      return false;
    }
  }
  catalogue = std::move(read);
  return true;
}

const std::string* FindTranslation(const Catalogue& catalogue, std::string_view original) {
  const auto found =
      std::lower_bound(catalogue.messages.begin(), catalogue.messages.end(), original,
                       [](const std::pair<std::string, std::string>& message,
                          std::string_view key) { return std::string_view(message.first) < key; });
  if (found == catalogue.messages.end() || found->first != original || found->second.empty()) {
    return nullptr;
  }
  return &found->second;
}

}  // namespace kit
