// What differs from one operating system to another, one small function each; a new system is
// a new file of these (system_posix.cpp is Linux's).
#pragma once

#include <string>

namespace kit::system {

// The running program's own file as an absolute path, or "" when the system cannot tell.
std::string ProgramFile();
// The root of the player's own data folders (on Linux $XDG_DATA_HOME, else ~/.local/share),
// or "" when the system knows of none.
std::string UserDataRoot();

}  // namespace kit::system
