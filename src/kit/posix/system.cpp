// The operating system's part of the kit on Linux: the program's own file, the player's folders,
// where the font is, and the player's languages and where their catalogues lie (files are read
// in shared_posix/reading.cpp).
#include "kit/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kit/kit.h"
#include "kit/language.h"

namespace kit::system {

std::string ProgramFile() {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : file.string();
}

std::string UserDataRoot() {
  // A relative XDG_DATA_HOME is to be ignored, as the base-directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/share";
}

const char* const kDataBesideProgram = "../share/quillmoss";

// The installation is the administrator's: the player's progress goes to the player's folder.
std::string SaveFolderFor(const std::string&, const std::string& dataRoot) {
  return dataRoot.empty() ? std::string() : dataRoot + "/quillmoss";
}

// TRANSLATORS: why the game has no save folder, after "cannot create its save folder ...:".
const UnnamedSaveFolder kUnnamedSaveFolder = {
    "$XDG_DATA_HOME/quillmoss", Translatable("neither XDG_DATA_HOME nor HOME is set")};

std::string DefaultFontFile() {
  return "/usr/share/unifont/unifont_jp.hex";
}

// As gettext reads them: the locale of messages is LC_ALL's, else LC_MESSAGES', else LANG's (the
// first set and not empty); in the C locale no language is asked for, LANGUAGE included; else
// LANGUAGE's list (languages parted by colons), when it names any, stands for that locale.
std::vector<std::string> PlayerLanguages() {
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr || IsCLocale(locale)) return {};
  const char* list = std::getenv("LANGUAGE");
  if (list == nullptr || list[0] == '\0') return {locale};
  std::vector<std::string> languages;
  std::string language;
  for (const char* p = list;; ++p) {
    if (*p == ':' || *p == '\0') {
      if (!language.empty()) languages.push_back(language);
      language.clear();
      if (*p == '\0') break;
    } else {
      language.push_back(*p);
    }
  }
  if (languages.empty()) languages.push_back(locale);
  return languages;
}

// An installation's share/locale beside share/quillmoss, then the catalogues a build makes beside
// the program it builds (as ./run.sh runs it).
const char* const kCatalogueFolders[] = {"../share/locale", "locale", nullptr};

// Linux reads its catalogues from files only.
bool BuiltInCatalogue(const std::string&, std::vector<unsigned char>&) {
  return false;
}

}  // namespace kit::system
