// The kit's random generator: xoshiro256** seeded through splitmix64, uniform without bias.
#pragma once

#include <cstdint>

namespace kit {

class Random {
 public:
  void Seed(std::uint64_t seed);
  std::uint64_t Next();
  // Uniform in 0..n inclusive; 0 for n <= 0.
  int UpTo(int n);

 private:
  std::uint64_t state_[4] = {1, 2, 3, 4};
};

}  // namespace kit
