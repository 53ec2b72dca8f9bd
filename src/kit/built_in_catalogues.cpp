// The catalogues the program carries inside it, where none is installed (Windows, the browser):
// the build's own, written into built_in_catalogues.inc as arrays.
#include <cstddef>
#include <string>
#include <vector>

#include "system.h"

namespace kit::system {
namespace {

struct BuiltIn {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
};

#include "built_in_catalogues.inc"

}  // namespace

bool BuiltInCatalogue(const std::string& name, std::vector<unsigned char>& bytes) {
  for (const BuiltIn* catalogue = kBuiltIns; catalogue->name != nullptr; ++catalogue) {
    if (name == catalogue->name) {
      bytes.assign(catalogue->bytes, catalogue->bytes + catalogue->size);
      return true;
    }
  }
  return false;
}

}  // namespace kit::system
