// The operating system's part of the kit on Linux: the program's own file, the player's folders
// and where the font is (files are read in shared_posix/reading.cpp).
#include "kit/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

const UnnamedSaveFolder kUnnamedSaveFolder = {"$XDG_DATA_HOME/quillmoss",
                                              "neither XDG_DATA_HOME nor HOME is set"};

std::string DefaultFontFile() {
  return "/usr/share/unifont/unifont_jp.hex";
}

}  // namespace kit::system
