// Files read on POSIX systems and in the browser's file system (reading.cpp), besides the kit's
// system functions: the start of a regular file, for each system's ReadFileStart.
#pragma once

#include <cstddef>

#include "kit/system.h"

namespace kit::posix {

// Up to `capacity` bytes from the start of the regular file at `path`: missing, unreadable (a
// folder, a FIFO or another file that is not regular, with the reason) or read.
FileReadResult ReadRegularFileStart(const char* path, unsigned char* buffer, std::size_t capacity);

}  // namespace kit::posix
