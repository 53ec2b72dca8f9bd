// A new, empty folder of the test's own under the system's temporary folder, on every system.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace testing_support {

// create_directory makes the folder only when nothing has that name yet, so two tests never
// share one.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::random_device entropy;
  std::mt19937_64 names(entropy());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = base / (prefix + std::to_string(names()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

}  // namespace testing_support
