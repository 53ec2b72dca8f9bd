// Keeping a second copy of the game out of the working folder, the same on every system.
#include <cstdio>

#include "backend.h"
#include "system.h"

namespace kit {
namespace {

bool& Refused() {
  static bool refused = false;
  return refused;
}

}  // namespace

bool SecondCopyRefused() {
  return Refused();
}

bool LockAgainstASecondCopy() {
  std::string reason;
  const FolderLock lock = LockWorkingFolder(reason);
  Refused() = lock == FolderLock::kTaken;
  switch (lock) {
    case FolderLock::kHeld:
      return true;
    case FolderLock::kTaken:
      return false;
    case FolderLock::kUnavailable:
      std::fprintf(stderr,
                   "quillmoss: cannot lock this folder against a second copy (%s); running "
                   "without the lock\n",
                   reason.c_str());
      return true;
  }
  return true;
}

}  // namespace kit
