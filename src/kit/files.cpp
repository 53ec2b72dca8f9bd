// Reading a file's start as the system gives it, unless a test has refused the file.
#include "kit.h"

#include <cerrno>
#include <cstring>

#include "seams.h"
#include "system.h"

namespace kit {

FileReadResult ReadFileStart(const char* path, unsigned char* buffer, std::size_t capacity) {
  FileReadResult result = system::ReadFileStart(path, buffer, capacity);
  // A refused file is refused once it exists: one that is missing is still reported missing.
  if (result.status == FileRead::kRead && seam::ReadRefused(path)) {
    result = {FileRead::kUnreadable, 0, std::strerror(EACCES)};
  }
  return result;
}

}  // namespace kit
