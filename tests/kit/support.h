// What the kit's tests share: a temporary folder per test, a working folder for a while,
// whole-canvas comparisons, and cases that print by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "kit/canvas.h"
#include "temp_folder.h"

namespace kittest {

// A fresh folder per test, removed afterwards, so fixtures never land in the repository.
class TempDir {
 public:
  TempDir() { path_ = testing_support::MakeTempFolder("quillmoss-kit-"); }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a folder the working folder for as long as it lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

inline std::string Hex(std::uint32_t pixel) {
  std::ostringstream out;
  out << "0x" << std::hex << pixel;
  return out.str();
}

// Compares every pixel of the canvas, naming the first few that differ as `describe` tells.
inline testing::AssertionResult CanvasIs(
    const kit::Canvas& canvas, const std::function<std::uint32_t(int, int)>& want,
    const std::function<std::string(std::uint32_t)>& describe) {
  std::ostringstream wrongPixels;
  int wrong = 0;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const std::uint32_t got = canvas.At(x, y);
      const std::uint32_t expected = want(x, y);
      if (got != expected && ++wrong <= 8) {
        wrongPixels << "\n  (" << x << ", " << y << ") is " << describe(got) << ", want "
                    << describe(expected);
      }
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << " pixels differ:" << wrongPixels.str();
}

// Cases print as their names in test output.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace kittest
