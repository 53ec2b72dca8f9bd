// The browser's part of the kit's system functions: no installation and no player's folders, the
// game's data read from the files packaged with the program (as POSIX reads files, in
// shared_posix/reading.cpp).
#include "kit/system.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "kit/kit.h"

// The languages the page hands the program (Module.languages: the one its own lines speak),
// parted by colons; none when it hands none.
EM_JS(void, quillmoss_languages, (char* out, int size), {
  const list = Module["languages"];
  const names = Array.isArray(list) ? list.filter(function(name) {
    return typeof name == "string" && name.length > 0 && name.indexOf(":") < 0;
  })
                                    : [];
  stringToUTF8(names.join(":"), out, size);
});

namespace kit::system {

// A page is never an installed game: it reads its images from its own package and keeps its
// save in the page's storage, both named from the working folder.
std::string ProgramFile() {
  return {};
}

std::string UserDataRoot() {
  return {};
}

const char* const kDataBesideProgram = ".";

std::string SaveFolderFor(const std::string&, const std::string&) {
  return {};
}

// TRANSLATORS: where a page keeps its save, and why it has no folder for it, in "Quillmoss cannot
// create its save folder ...: ...".
const UnnamedSaveFolder kUnnamedSaveFolder = {Translatable("the page's storage"),
                                              Translatable("a page keeps its save in the browser")};

// The glyphs a code page 932 text can reach, cut from unifont and packed when the site is built.
std::string DefaultFontFile() {
  return "/font/glyphs";
}

// The page chooses among the languages the browser asks for (navigator.languages), so that its
// own lines speak the game's language; a page that hands none is the C locale.
std::vector<std::string> PlayerLanguages() {
  char names[512] = {};
  quillmoss_languages(names, sizeof names);
  std::vector<std::string> languages;
  std::string name;
  for (const char* p = names;; ++p) {
    if (*p == ':' || *p == '\0') {
      if (!name.empty()) languages.push_back(name);
      name.clear();
      if (*p == '\0') break;
    } else {
      name.push_back(*p);
    }
  }
  return languages;
}

// The catalogues are built into the program (built_in_catalogues.cpp).
const char* const kCatalogueFolders[] = {nullptr};

}  // namespace kit::system
