// Writes the manual page in a catalogue's language: the English page with the short description
// of its NAME line ("quillmoss \- DESCRIPTION") put in the catalogue's words, for whatis and
// apropos; the rest of the page stays as it is.
//
//   manual_page PAGE CATALOGUE.mo OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: manual_page PAGE CATALOGUE.mo OUTPUT\n");
    return 2;
  }
  std::ifstream pageFile(argv[1], std::ios::binary);
  std::ifstream catalogueFile(argv[2], std::ios::binary);
  if (!pageFile || !catalogueFile) {
    std::fprintf(stderr, "manual_page: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(catalogueFile),
                                         std::istreambuf_iterator<char>()};
  kit::Catalogue catalogue;
  if (!kit::ReadCatalogue(bytes.data(), bytes.size(), catalogue)) {
    std::fprintf(stderr, "manual_page: %s is no catalogue\n", argv[2]);
    return 1;
  }
  const std::string kName = "quillmoss \\- ";
  std::ostringstream out;
  std::string line;
  bool named = false;
  while (std::getline(pageFile, line)) {
    if (!named && line.rfind(kName, 0) == 0) {
      const std::string description = line.substr(kName.size());
      const std::string* translation = kit::FindTranslation(catalogue, description);
      if (translation == nullptr) {
        std::fprintf(stderr, "manual_page: %s has no translation of \"%s\"\n", argv[2],
                     description.c_str());
        return 1;
      }
      line = kName + *translation;
      named = true;
    }
    out << line << '\n';
  }
  if (!named) {
    std::fprintf(stderr, "manual_page: %s has no NAME line \"%s...\"\n", argv[1], kName.c_str());
    return 1;
  }
  std::ofstream output(argv[3], std::ios::binary);
  output << out.str();
  return output.good() ? 0 : 1;
}
