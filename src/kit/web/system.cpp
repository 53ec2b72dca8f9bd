// The browser's part of the kit's system functions: no installation and no player's folders, the
// game's data read from the files packaged with the program (as POSIX reads files, in
// shared_posix/reading.cpp).
#include "kit/system.h"

#include <string>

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

const UnnamedSaveFolder kUnnamedSaveFolder = {"the page's storage",
                                              "a page keeps its save in the browser"};

// The glyphs a code page 932 text can reach, cut from unifont and packed when the site is built.
std::string DefaultFontFile() {
  return "/font/glyphs";
}

}  // namespace kit::system
