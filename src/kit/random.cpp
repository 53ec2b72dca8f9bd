// Random draws: xoshiro256** seeded through splitmix64 once at Start, uniform without bias.
#include "random.h"

#include <chrono>
#include <cstdint>
#include <limits>

#include "core.h"
#include "core_state.h"
#include "kit.h"
#include "seams.h"

namespace kit {

// The four words come from distinct counters through a mix that maps no two inputs to one output,
// so at most one is zero; an all-zero state would make Next return 0 forever.
void Random::Seed(std::uint64_t seed) {
  for (auto& word : state_) {
    seed += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = z ^ (z >> 31);
  }
}

std::uint64_t Random::Next() {
  const auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  // Taken before the xors below change state_[1]; their order matters, as each reads words already
  // updated.
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

int Random::UpTo(int n) {
  if (n <= 0) return 0;
  // Rejects the top partial range so every value in 0..n is equally likely.
  const std::uint64_t range = static_cast<std::uint64_t>(n) + 1;
  // The largest multiple of range that fits: for n = 5, range is 6 and the top four values are
  // redrawn.
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
  std::uint64_t value;
  do {
    value = Next();
  } while (value >= limit);
  return static_cast<int>(value % range);
}

void core::SeedAtStart() {
  std::uint64_t seed = 0;
  if (seam::ChosenSeed(seed)) {
    TheGenerator().Seed(seed);
  } else {
    // Without a chosen seed, starts in the same millisecond draw alike.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    TheGenerator().Seed(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
}

int RandomInt(int n) {
  int scripted = 0;
  // A scripted draw leaves the generator's state unmoved.
  if (seam::ScriptedDraw(n, scripted)) return scripted;
  return core::TheGenerator().UpTo(n);
}

}  // namespace kit
