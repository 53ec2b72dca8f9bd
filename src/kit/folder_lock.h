// The lock that keeps a second copy of the game out of a working folder, for the backends.
#pragma once

#include <string>

#include "kit.h"

namespace kit {

enum class FolderLock {
  kHeld,         // this process holds the folder until UnlockWorkingFolder or its end
  kTaken,        // another process holds it
  kUnavailable,  // locking cannot be done here; `reason` says why, in the system's words
};

// Locks the working folder without waiting. The lock goes with the process, so nothing is
// left behind by a crash.
FolderLock LockWorkingFolder(std::string& reason);
void UnlockWorkingFolder();

// What a window backend does first: false when another copy holds the folder. Where no lock can
// be had at all, the game runs without one rather than refuse to start, and says so once.
bool LockAgainstASecondCopy();
// Whether the last LockAgainstASecondCopy found another copy holding the folder.
bool SecondCopyRefused();

// What the player is told when another copy holds the folder (a Sentence).
inline constexpr const char* kSecondCopyReason =
    Translatable("Another copy of Quillmoss is already running in this folder.");

}  // namespace kit
