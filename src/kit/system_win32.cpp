// The operating system's part of the kit on Windows: a game there runs from the folder it was
// unpacked into, beside its img folder, so it knows of no installation and no data folder.
#include <string>

#include "system.h"

namespace kit::system {

std::string ProgramFile() {
  return {};
}

std::string UserDataRoot() {
  return {};
}

}  // namespace kit::system
