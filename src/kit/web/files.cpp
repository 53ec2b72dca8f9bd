// Files and the second-copy lock in a browser: the working folder's files live in the page's
// localStorage, the game's data is read from the files packaged with the program.
#include <emscripten.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "kit/seams.h"
#include "kit/shared_posix/reading.h"
#include "kit/system.h"

// A stored file is the localStorage item kItemPrefix + its name, its bytes one character each
// (U+0000 to U+00FF): localStorage keeps strings, and each item is written whole or not at all.
// A character past U+00FF is no byte this game wrote; the file reads as ending before it.
//
// Whatever the browser refuses (site data blocked, a private window that throws, a full
// quota) is kept as Module.storageRefusal {name, message, write} and handed to the page with the
// game's end (backend.js), so that when the game ends on it the page can say why.

// The bytes read (up to `capacity`), -1 when there is no such item, -2 when the storage cannot
// be read (the browser's words in `reason`).
EM_JS(int, quillmoss_storage_read,
      (const char* key, unsigned char* buffer, int capacity, char* reason, int reasonSize), {
        try {
          var value = window.localStorage.getItem(UTF8ToString(key));
          if (value == null) return -1;
          var count = 0;
          while (count < capacity && count < value.length) {
            var code = value.charCodeAt(count);
            if (code > 255) break;
            HEAPU8[buffer + count] = code;
            count++;
          }
          return count;
        } catch (error) {
          var refusal = {
            name : String(error && error.name || "Error"),
            message : String(error && error.message || error),
            write : false
          };
          Module["storageRefusal"] = refusal;
          stringToUTF8(refusal.name + ": " + refusal.message, reason, reasonSize);
          return -2;
        }
      });

// 1 once the item holds exactly these bytes, 0 (the old item as it was) when the browser
// refuses.
EM_JS(int, quillmoss_storage_write, (const char* key, const unsigned char* bytes, int size), {
  var value = "";
  for (var i = 0; i < size; i++) value += String.fromCharCode(HEAPU8[bytes + i]);
  try {
    window.localStorage.setItem(UTF8ToString(key), value);
    return 1;
  } catch (error) {
    Module["storageRefusal"] = {
      name : String(error && error.name || "Error"),
      message : String(error && error.message || error),
      write : true
    };
    return 0;
  }
});

// The page takes the Web Locks API's lock before it starts the program (the API answers only
// later, the kit asks at once) and says how it went in Module.lockState: "held", "taken", or why
// no lock can be had. 1 held, 0 taken, -1 unavailable with the reason.
EM_JS(int, quillmoss_lock_state, (char* reason, int reasonSize), {
  var state = Module["lockState"];
  if (state == "held") return 1;
  if (state == "taken") return 0;
  stringToUTF8(String(state || "the page took no lock"), reason, reasonSize);
  return -1;
});

EM_JS(void, quillmoss_lock_release, (), {
  if (typeof Module["releaseLock"] == "function") Module["releaseLock"]();
});

namespace kit {
namespace {

constexpr int kReasonBytes = 256;
// What a stored file's item name begins with: the game's items apart from anything else the
// site's origin keeps.
constexpr const char* kItemPrefix = "quillmoss/";

// The working folder's files are the stored ones: a name with no folder in it ("save.txt",
// "./save.txt"); every other path names the packaged data. The item that keeps the file, or ""
// when `path` is packaged data.
std::string StoredItem(const char* path) {
  std::string name = path;
  while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
  if (name.empty() || name.find('/') != std::string::npos) return {};
  return kItemPrefix + name;
}

}  // namespace

FileReadResult system::ReadFileStart(const char* path, unsigned char* buffer,
                                     std::size_t capacity) {
  const std::string item = StoredItem(path);
  if (item.empty()) return posix::ReadRegularFileStart(path, buffer, capacity);
  FileReadResult result;
  char reason[kReasonBytes] = {};
  const int got = quillmoss_storage_read(item.c_str(), buffer, static_cast<int>(capacity), reason,
                                         kReasonBytes);
  if (got == -1) {
    result.status = FileRead::kMissing;
    result.reason = std::strerror(ENOENT);
  } else if (got < 0) {
    result.status = FileRead::kUnreadable;
    result.reason = reason;
  } else {
    result.status = FileRead::kRead;
    result.bytes = static_cast<std::size_t>(got);
  }
  return result;
}

// One setItem is the whole replacement: it lands whole or not at all, so there is no new file
// beside the old one to write first, and a step that fails fails it all.
bool ReplaceFile(const char* path, const unsigned char* bytes, std::size_t size) {
  const ReplaceStep failAt = seam::ReplaceFailure();
  const std::string item = StoredItem(path);
  // The packaged data is the program's own and stays as it came.
  if (item.empty() || failAt != ReplaceStep::kNone) return false;
  return quillmoss_storage_write(item.c_str(), bytes, static_cast<int>(size)) == 1;
}

FolderLock LockWorkingFolder(std::string& reason) {
  char why[kReasonBytes] = {};
  switch (quillmoss_lock_state(why, kReasonBytes)) {
    case 1:
      return FolderLock::kHeld;
    case 0:
      return FolderLock::kTaken;
    default:
      reason = why;
      return FolderLock::kUnavailable;
  }
}

void UnlockWorkingFolder() {
  quillmoss_lock_release();
}

}  // namespace kit
