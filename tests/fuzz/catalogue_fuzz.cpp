// Fuzz target for the catalogue reader (a .mo file, which a player may put beside the Windows
// program): whatever the bytes, kit::ReadCatalogue reads only within them, and either refuses
// them, leaving the catalogue as it was, or gives messages in increasing order of their originals,
// none longer than the file, each of which kit::FindTranslation finds again (the first of an
// original given twice), an empty translation being none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/catalogue.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "catalogue fuzz: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A buffer of exactly the input's size, so that a read past its end is caught.
  const std::vector<unsigned char> bytes(data, data + size);
  kit::Catalogue catalogue;
  catalogue.messages = {{"\x01", "as it was"}};
  if (!kit::ReadCatalogue(bytes.data(), bytes.size(), catalogue)) {
    if (catalogue.messages.size() != 1 || catalogue.messages[0].second != "as it was") {
      Fail("a refused file changed the catalogue");
    }
    return 0;
  }
  const auto& messages = catalogue.messages;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& [original, translation] = messages[i];
    if (original.size() > size || translation.size() > size) Fail("a message longer than the file");
    if (i > 0 && messages[i - 1].first > original) Fail("the originals are out of order");
    const bool first = i == 0 || messages[i - 1].first != original;
    if (!first) continue;
    const std::string* found = kit::FindTranslation(catalogue, original);
    if (translation.empty()) {
      if (found != nullptr) Fail("an empty translation was found");
    } else if (found == nullptr || *found != translation) {
      Fail("a message is not found again");
    }
  }
  return 0;
}
