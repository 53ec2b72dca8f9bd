// Writes what the kit's system pieces make of their inputs, so that the answers of two builds
// (Linux and Windows) can be compared byte for byte:
//   kit_dump png OUT FOLDER...  every file in the folders decoded: size, translucency, pixels
//   kit_dump cp932 OUT FILE...  every one- and two-byte text, then each file's text, decoded
//   kit_dump replace PATH HEX   the file at PATH made to hold the bytes HEX gives ("0402"), as
//                               the game replaces its save; exits 1 when it cannot be
//   kit_dump lock               locks the working folder against a second copy as the game
//                               does, says "held", "taken" or "unavailable: REASON" on stdout,
//                               and when held keeps the lock until stdin ends
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/kit.h"
#include "kit/system.h"

namespace {

void DumpImage(std::FILE* out, const char* path) {
  kit::Image image;
  if (!kit::ReadPngFile(path, image)) {
    std::fprintf(out, "%s: refused\n", path);
    return;
  }
  std::fprintf(out, "%s: %dx%d translucent %d\n", path, image.width, image.height,
               image.anyTranslucent ? 1 : 0);
  for (std::uint32_t pixel : image.argb) std::fprintf(out, "%08x", static_cast<unsigned>(pixel));
  std::fputc('\n', out);
}

void DumpText(std::FILE* out, const std::string& label, const std::string& text) {
  std::fprintf(out, "%s:", label.c_str());
  for (std::uint32_t codepoint : kit::DecodeCp932(text.c_str())) {
    std::fprintf(out, " %x", static_cast<unsigned>(codepoint));
  }
  std::fprintf(out, " |%s\n", kit::Cp932ToUtf8(text.c_str()).c_str());
}

std::string FileText(const char* path) {
  std::string text;
  if (std::FILE* file = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);
  }
  // Text reaches the kit as a C string: it ends at the first NUL.
  return text.substr(0, std::strlen(text.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "lock") == 0) {
    std::string reason;
    const kit::FolderLock lock = kit::LockWorkingFolder(reason);
    if (lock == kit::FolderLock::kUnavailable) std::printf("unavailable: %s\n", reason.c_str());
    if (lock == kit::FolderLock::kTaken) std::printf("taken\n");
    if (lock != kit::FolderLock::kHeld) return 0;
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    kit::UnlockWorkingFolder();
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "replace") == 0) {
    std::vector<unsigned char> bytes;
    for (const char* hex = argv[3]; hex[0] != '\0' && hex[1] != '\0'; hex += 2) {
      bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(hex, 2), nullptr, 16)));
    }
    return kit::ReplaceFile(argv[2], bytes.data(), bytes.size()) ? 0 : 1;
  }
  if (argc < 3 || (std::strcmp(argv[1], "png") != 0 && std::strcmp(argv[1], "cp932") != 0)) {
    std::fprintf(
        stderr,
        "usage: kit_dump png|cp932 OUT FILE... | kit_dump replace PATH HEX | kit_dump lock\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "kit_dump: cannot write %s\n", argv[2]);
    return 1;
  }
  if (std::strcmp(argv[1], "png") == 0) {
    // File names are listed by the program itself, so that none passes through the command
    // line's code page.
    for (int i = 3; i < argc; ++i) {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
      }
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) DumpImage(out, (argv[i] + ("/" + name)).c_str());
    }
  } else {
    for (int first = 1; first < 256; ++first) {
      DumpText(out, std::to_string(first), std::string(1, static_cast<char>(first)));
      if (first < 0x80) continue;
      for (int second = 1; second < 256; ++second) {
        DumpText(out, std::to_string(first) + "," + std::to_string(second),
                 std::string{static_cast<char>(first), static_cast<char>(second)});
      }
    }
    for (int i = 3; i < argc; ++i) DumpText(out, argv[i], FileText(argv[i]));
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
