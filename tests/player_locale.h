// The locale's variables a test sets for as long as it needs them (POSIX systems), put back as
// they were afterwards.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32

namespace testing_support {

class PlayerLocale {
 public:
  static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

  // Every variable of kVariables unset but those given (a null value unsets it too).
  explicit PlayerLocale(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      kept_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : values) {
      if (value != nullptr) setenv(name, value, 1);
    }
  }
  ~PlayerLocale() {
    for (const auto& [name, value] : kept_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  PlayerLocale(const PlayerLocale&) = delete;
  PlayerLocale& operator=(const PlayerLocale&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> kept_;
};

}  // namespace testing_support

#endif
